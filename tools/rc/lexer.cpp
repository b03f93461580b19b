// The lexer's scanning of numbers, strings, comments and directive lines.
#include "lexer.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zt::rc {

// Turns one file's text into tokens on demand. Each call of next() skips blanks and comments, then
// picks a scanner by the first character; the scanners share the read position and leave it just
// past what they consumed. A flag raised by a newline between tokens decides whether '#' may begin
// a directive. Bad input ends in fail() with the place where the token or comment began, and
// describe() words a token for the parser's messages.
std::string describe(const Token& t) {
  switch (t.kind) {
    case Kind::End:
      return "the end of the file";
    case Kind::Ident:
      return "'" + t.text + "'";
    case Kind::Number:
      return "the number " + std::to_string(t.value);
    case Kind::String:
      return "the string \"" + t.text + "\"";
    case Kind::Punct:
      return "'" + t.text + "'";
    case Kind::Directive:
      return "a directive";
  }
  return "?";
}

Lexer::Lexer(std::string text, std::string fileName, bool headerMode)
    : text_(std::move(text)), file_(std::move(fileName)), header_(headerMode) {
  // Skipped so that its bytes are not taken for unexpected characters. lineStart_ stays true, so a
  // directive may still open the file.
  if (text_.rfind("\xEF\xBB\xBF", 0) == 0) pos_ = 3;  // a UTF-8 byte order mark
}

Token Lexer::next() {
  for (;;) {
    skipSpaceAndComments();
    Token t;
    t.at = {file_, line_};
    // The token is still as constructed, which is how the end is reported. Calling again gives the
    // same answer, since pos_ no longer moves.
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    if (c == '#' && lineStart_) {
      t.kind = Kind::Directive;
      t.text = directiveLine();
      return t;
    }
    // Cleared before the header test as well, so a '#' in the middle of a header line is skipped
    // and not read as a directive.
    lineStart_ = false;
    if (header_) {
      skipHeaderToken();
      continue;
    }
    if (identStart(c)) {
      t.kind = Kind::Ident;
      while (pos_ < text_.size() && identChar(text_[pos_])) t.text.push_back(text_[pos_++]);
      return t;
    }
    // A sign is never part of the number: '-' comes out as punctuation and the parser negates.
    if (std::isdigit(static_cast<unsigned char>(c))) return number(t);
    if (c == '"') return string(t);
    if (std::string_view(",|()+-~{}").find(c) != std::string_view::npos) {
      t.kind = Kind::Punct;
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
    fail(t.at, std::string("unexpected character '") + c + "'");
  }
}

void Lexer::skipSpaceAndComments() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
      lineStart_ = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (c == '/' && peek(1) == '/') {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else if (c == '/' && peek(1) == '*') {
      // line_ moves on inside the comment, so the start is kept for the message. lineStart_ is
      // left alone, and a directive may follow a comment on the same line.
      const int startLine = line_;
      pos_ += 2;
      while (pos_ < text_.size() && !(text_[pos_] == '*' && peek(1) == '/')) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= text_.size()) fail({file_, startLine}, "comment not closed");
      pos_ += 2;
    } else {
      return;
    }
  }
}

// Gives '\0' past the end, so tests for pairs such as "//" need no bounds check of their own.
char Lexer::peek(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

// The rest of a directive line after '#', continuation lines joined and
// comments removed.
std::string Lexer::directiveLine() {
  // Steps over the '#'. The loop stops before the newline, leaving it for skipSpaceAndComments to
  // count and to raise lineStart_ again.
  ++pos_;
  std::string line;
  while (pos_ < text_.size() && text_[pos_] != '\n') {
    if (text_[pos_] == '\\' && peek(1) == '\n') {
      pos_ += 2;
      ++line_;
      // The blank keeps words apart: "A\" with "B" on the next line becomes "A B".
      line.push_back(' ');
    } else if (text_[pos_] == '/' && peek(1) == '/') {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else if (text_[pos_] == '/' && peek(1) == '*') {
      pos_ += 2;
      while (pos_ < text_.size() && !(text_[pos_] == '*' && peek(1) == '/')) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      // When the comment is not closed, pos_ is already at the end; the clamp keeps it from
      // passing the end.
      pos_ = std::min(pos_ + 2, text_.size());
      line.push_back(' ');
    } else if (text_[pos_] == '"') {
      // Keep strings whole so that "//" inside them is no comment.
      line.push_back(text_[pos_++]);
      while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) line.push_back(text_[pos_++]);
        line.push_back(text_[pos_++]);
      }
      if (pos_ < text_.size() && text_[pos_] == '"') line.push_back(text_[pos_++]);
    } else {
      line.push_back(text_[pos_++]);
    }
  }
  return line;
}

void Lexer::skipHeaderToken() {
  const char c = text_[pos_];
  if (c == '"' || c == '\'') {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != c && text_[pos_] != '\n') {
      if (text_[pos_] == '\\') ++pos_;
      ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == c) ++pos_;
  } else if (identChar(c)) {
    while (pos_ < text_.size() && identChar(text_[pos_])) ++pos_;
  } else {
    ++pos_;
  }
}

Token Lexer::number(Token& t) {
  t.kind = Kind::Number;
  const std::size_t start = pos_;
  // Only 0x changes the base. A plain leading zero does not mean octal: 010 is ten.
  int base = 10;
  if (text_[pos_] == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
    base = 16;
    pos_ += 2;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  while (pos_ < text_.size()) {
    const char d = text_[pos_];
    int v;
    if (std::isdigit(static_cast<unsigned char>(d)))
      v = d - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(d)))
      v = std::tolower(d) - 'a' + 10;
    else
      break;
    value = value * base + static_cast<std::uint64_t>(v);
    // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow 64 bits.
    if (value > 0xFFFFFFFFull) fail(t.at, "number too large: " + text_.substr(start, pos_ + 1 - start));
    ++digits;
    ++pos_;
  }
  while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u'))
    ++pos_;
  // Catches "0x" without digits and words such as 12ab. The rest of the word is consumed first so
  // that the message shows it whole.
  if (digits == 0 || (pos_ < text_.size() && identChar(text_[pos_]))) {
    while (pos_ < text_.size() && identChar(text_[pos_])) ++pos_;
    fail(t.at, "bad number '" + text_.substr(start, pos_ - start) + "'");
  }
  t.value = static_cast<std::int64_t>(value);
  t.text = text_.substr(start, pos_ - start);
  return t;
}

Token Lexer::string(Token& t) {
  t.kind = Kind::String;
  ++pos_;
  for (;;) {
    if (pos_ >= text_.size() || text_[pos_] == '\n') fail(t.at, "string not closed");
    char c = text_[pos_++];
    if (c == '"') break;
    if (c != '\\') {
      t.text.push_back(c);
      continue;
    }
    if (pos_ >= text_.size()) fail(t.at, "string not closed");
    c = text_[pos_++];
    switch (c) {
      case 'n':
        t.text.push_back('\n');
        break;
      case 't':
        t.text.push_back('\t');
        break;
      case 'r':
        t.text.push_back('\r');
        break;
      case 'a':
        t.text.push_back('\a');
        break;
      case '0':
        // Takes just the one digit: "\012" is a zero byte followed by the characters 1 and 2.
        t.text.push_back('\0');
        break;
      case '\\':
        t.text.push_back('\\');
        break;
      case '"':
        t.text.push_back('"');
        break;
      case '\'':
        t.text.push_back('\'');
        break;
      case 'x': {
        int v = 0, n = 0;
        // Stops after two digits, unlike C++: "\x414" is 'A' followed by '4'.
        while (n < 2 && pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
          const char d = static_cast<char>(std::tolower(text_[pos_++]));
          v = v * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10);
          ++n;
        }
        if (n == 0) fail(t.at, "\\x needs hexadecimal digits");
        t.text.push_back(static_cast<char>(v));
        break;
      }
      default:
        fail(t.at, std::string("unknown escape '\\") + c + "' in string");
    }
  }
  return t;
}

}  // namespace zt::rc
