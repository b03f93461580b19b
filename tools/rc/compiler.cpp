// The resource compiler: lexer, #define/#include handling, the statement
// parser, and the blob and source writers.
#include "compiler.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "modules/resource_codec.h"

namespace zt::rc {
namespace {

namespace fs = std::filesystem;
namespace codec = pm::res::codec;
using pm::res::AccelEntry;
using pm::res::DialogItem;
using pm::res::DialogTemplate;
using pm::res::HelpSubtableEntry;
using pm::res::HelpTableEntry;
using pm::res::MenuItem;
using pm::res::MenuTemplate;

struct Location {
  std::string file;
  int line = 0;
  std::string text() const { return file + ":" + std::to_string(line); }
};

struct CompileError {
  std::string message;
};

[[noreturn]] void fail(const Location& at, const std::string& message) {
  throw CompileError{at.text() + ": " + message};
}

// ---- tokens -----------------------------------------------------------------

enum class Kind { End, Ident, Number, String, Punct, Directive };

struct Token {
  Kind kind = Kind::End;
  std::string text;        // identifier, string contents, punctuation, directive line
  std::int64_t value = 0;  // numbers
  Location at;
};

std::string describe(const Token& t) {
  switch (t.kind) {
    case Kind::End: return "the end of the file";
    case Kind::Ident: return "'" + t.text + "'";
    case Kind::Number: return "the number " + std::to_string(t.value);
    case Kind::String: return "the string \"" + t.text + "\"";
    case Kind::Punct: return "'" + t.text + "'";
    case Kind::Directive: return "a directive";
  }
  return "?";
}

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits one file's text into tokens. In header mode (C/C++ headers shared
// with the code) only the directives count: everything else is skipped.
class Lexer {
 public:
  Lexer(std::string text, std::string fileName, bool headerMode)
      : text_(std::move(text)), file_(std::move(fileName)), header_(headerMode) {
    if (text_.rfind("\xEF\xBB\xBF", 0) == 0) pos_ = 3;  // a UTF-8 byte order mark
  }

  const std::string& fileName() const { return file_; }

  Token next() {
    for (;;) {
      skipSpaceAndComments();
      Token t;
      t.at = {file_, line_};
      if (pos_ >= text_.size()) return t;
      const char c = text_[pos_];
      if (c == '#' && lineStart_) {
        t.kind = Kind::Directive;
        t.text = directiveLine();
        return t;
      }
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

 private:
  void skipSpaceAndComments() {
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

  char peek(std::size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  // The rest of a directive line after '#', continuation lines joined and
  // comments removed.
  std::string directiveLine() {
    ++pos_;
    std::string line;
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      if (text_[pos_] == '\\' && peek(1) == '\n') {
        pos_ += 2;
        ++line_;
        line.push_back(' ');
      } else if (text_[pos_] == '/' && peek(1) == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_[pos_] == '/' && peek(1) == '*') {
        pos_ += 2;
        while (pos_ < text_.size() && !(text_[pos_] == '*' && peek(1) == '/')) {
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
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

  void skipHeaderToken() {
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

  Token number(Token& t) {
    t.kind = Kind::Number;
    const std::size_t start = pos_;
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
      if (std::isdigit(static_cast<unsigned char>(d))) v = d - '0';
      else if (base == 16 && std::isxdigit(static_cast<unsigned char>(d))) v = std::tolower(d) - 'a' + 10;
      else break;
      value = value * base + static_cast<std::uint64_t>(v);
      if (value > 0xFFFFFFFFull) fail(t.at, "number too large: " + text_.substr(start, pos_ + 1 - start));
      ++digits;
      ++pos_;
    }
    while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u'))
      ++pos_;
    if (digits == 0 || (pos_ < text_.size() && identChar(text_[pos_]))) {
      while (pos_ < text_.size() && identChar(text_[pos_])) ++pos_;
      fail(t.at, "bad number '" + text_.substr(start, pos_ - start) + "'");
    }
    t.value = static_cast<std::int64_t>(value);
    t.text = text_.substr(start, pos_ - start);
    return t;
  }

  Token string(Token& t) {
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
        case 'n': t.text.push_back('\n'); break;
        case 't': t.text.push_back('\t'); break;
        case 'r': t.text.push_back('\r'); break;
        case 'a': t.text.push_back('\a'); break;
        case '0': t.text.push_back('\0'); break;
        case '\\': t.text.push_back('\\'); break;
        case '"': t.text.push_back('"'); break;
        case '\'': t.text.push_back('\''); break;
        case 'x': {
          int v = 0, n = 0;
          while (n < 2 && pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            const char d = static_cast<char>(std::tolower(text_[pos_++]));
            v = v * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10);
            ++n;
          }
          if (n == 0) fail(t.at, "\\x needs hexadecimal digits");
          t.text.push_back(static_cast<char>(v));
          break;
        }
        default: fail(t.at, std::string("unknown escape '\\") + c + "' in string");
      }
    }
    return t;
  }

  std::string text_;
  std::string file_;
  bool header_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

// ---- files ------------------------------------------------------------------

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool isHeaderName(const fs::path& p) {
  auto ext = p.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".h" || ext == ".hpp" || ext == ".hh" || ext == ".hxx";
}

// ---- token stream with #define and #include ---------------------------------

struct Macro {
  std::vector<Token> body;
  std::string problem;  // why a use of the macro cannot be compiled, if it cannot
};

constexpr int kMaxIncludeDepth = 32;
constexpr std::size_t kMaxExpansion = 64;
constexpr std::size_t kMaxExpandedTokens = 1 << 20;

class TokenStream {
 public:
  TokenStream(const Options& options, std::vector<fs::path>& inputs) : options_(options), inputs_(inputs) {}

  void pushText(std::string text, const fs::path& file) {
    files_.push_back({std::make_unique<Lexer>(std::move(text), file.string(), false), file.parent_path()});
  }

  const Token& peek() {
    if (!lookahead_) lookahead_ = fetch();
    return *lookahead_;
  }

  Token take() {
    Token t = peek();
    lookahead_.reset();
    return t;
  }

  // The folder of the file being read, for relative file names.
  fs::path currentFolder() const { return files_.empty() ? fs::path() : files_.back().folder; }

  // A file named in a script: absolute, beside the script, or in a search folder.
  std::optional<fs::path> resolve(const std::string& name, const fs::path& folder) const {
    const fs::path p(name);
    std::error_code ec;
    if (p.is_absolute()) return fs::is_regular_file(p, ec) ? std::optional(p) : std::nullopt;
    if (fs::is_regular_file(folder / p, ec)) return folder / p;
    for (const auto& dir : options_.searchDirs)
      if (fs::is_regular_file(dir / p, ec)) return dir / p;
    return std::nullopt;
  }

  std::string readNamedFile(const Token& nameToken, const fs::path& folder) {
    auto path = resolve(nameToken.text, folder);
    if (!path) fail(nameToken.at, "cannot find file \"" + nameToken.text + "\"");
    auto bytes = readFile(*path);
    if (!bytes) fail(nameToken.at, "cannot read file \"" + path->string() + "\"");
    inputs_.push_back(*path);
    return *bytes;
  }

 private:
  struct OpenFile {
    std::unique_ptr<Lexer> lexer;
    fs::path folder;
  };

  Token fetch() {
    for (;;) {
      if (!pending_.empty()) {
        Token t = std::move(pending_.front());
        pending_.pop_front();
        return t;
      }
      if (files_.empty()) return Token{};
      Token t = files_.back().lexer->next();
      if (t.kind == Kind::End) {
        if (files_.size() == 1) return t;
        files_.pop_back();
        continue;
      }
      if (t.kind == Kind::Directive) {
        directive(t, false);
        continue;
      }
      if (t.kind == Kind::Ident && macros_.count(t.text)) {
        expand(t);
        continue;
      }
      return t;
    }
  }

  // Replaces a macro's name by its tokens, expanded in turn; a macro never
  // expands inside its own replacement.
  void expand(const Token& use) {
    const Macro& m = macros_.at(use.text);
    if (!m.problem.empty()) fail(use.at, "macro '" + use.text + "' " + m.problem);
    if (expanding_.size() > kMaxExpansion) fail(use.at, "macros nest too deeply");
    expanding_.insert(use.text);
    for (Token b : m.body) {
      b.at = use.at;
      if (b.kind == Kind::Ident && macros_.count(b.text) && !expanding_.count(b.text)) {
        expand(b);
      } else {
        pending_.push_back(std::move(b));
        if (pending_.size() > kMaxExpandedTokens) fail(use.at, "macro '" + use.text + "' expands to too many tokens");
      }
    }
    expanding_.erase(use.text);
  }

  void directive(const Token& t, bool inHeader) {
    std::string_view line = t.text;
    auto skipSpace = [&] {
      while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    };
    skipSpace();
    std::string word;
    while (!line.empty() && identChar(line.front())) {
      word.push_back(line.front());
      line.remove_prefix(1);
    }
    skipSpace();
    if (word.empty() && line.empty()) return;  // a lone '#'
    if (word == "define") return define(t, line);
    if (word == "undef") {
      std::string name;
      while (!line.empty() && identChar(line.front())) {
        name.push_back(line.front());
        line.remove_prefix(1);
      }
      macros_.erase(name);
      return;
    }
    if (word == "include") return include(t, line, inHeader);
    if (word == "pragma") return;
    if (inHeader && (word == "if" || word == "ifdef" || word == "ifndef" || word == "else" || word == "elif" ||
                     word == "endif" || word == "error" || word == "warning" || word == "line"))
      return;  // headers are read for their #defines only
    fail(t.at, "unsupported directive '#" + word + "'");
  }

  void define(const Token& t, std::string_view rest) {
    std::string name;
    while (!rest.empty() && identChar(rest.front())) {
      name.push_back(rest.front());
      rest.remove_prefix(1);
    }
    if (name.empty() || !identStart(name.front())) fail(t.at, "#define needs a name");
    Macro m;
    if (!rest.empty() && rest.front() == '(') {
      m.problem = "takes arguments, which scripts do not support";
    } else {
      Lexer lexer(std::string(rest), t.at.file, false);
      try {
        for (Token b = lexer.next(); b.kind != Kind::End; b = lexer.next()) {
          b.at = t.at;
          m.body.push_back(std::move(b));
        }
      } catch (const CompileError&) {
        // A value scripts cannot read (a character, a C++ expression): only
        // using the name is an error.
        m.body.clear();
        m.problem = "has a value that scripts cannot read";
      }
    }
    macros_[name] = std::move(m);
  }

  void include(const Token& t, std::string_view rest, bool inHeader) {
    if (rest.size() < 2 || !((rest.front() == '"' && rest.find('"', 1) != std::string_view::npos) ||
                             (rest.front() == '<' && rest.find('>', 1) != std::string_view::npos)))
      fail(t.at, "#include needs a file name in quotes");
    const char close = rest.front() == '"' ? '"' : '>';
    const std::string name(rest.substr(1, rest.find(close, 1) - 1));
    if (files_.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) fail(t.at, "#include nests too deeply");
    Token nameToken = t;
    nameToken.text = name;
    const fs::path folder = currentFolder();
    auto path = resolve(name, folder);
    // A header's own includes (<cstdint>, the platform's headers) are its
    // compiler's business: those not found here are passed over.
    if (!path && inHeader) return;
    if (!path) fail(t.at, "cannot find include file \"" + name + "\"");
    auto text = readFile(*path);
    if (!text) fail(t.at, "cannot read include file \"" + path->string() + "\"");
    inputs_.push_back(*path);
    if (isHeaderName(*path)) {
      readHeader(std::move(*text), *path, 1);
    } else {
      files_.push_back({std::make_unique<Lexer>(std::move(*text), path->string(), false), path->parent_path()});
    }
  }

  // A C/C++ header: only its #defines (and nested #includes) count.
  void readHeader(std::string text, const fs::path& path, int depth) {
    if (depth > kMaxIncludeDepth) fail({path.string(), 1}, "#include nests too deeply");
    files_.push_back({std::make_unique<Lexer>(std::move(text), path.string(), true), path.parent_path()});
    const std::size_t level = files_.size();
    while (files_.size() >= level) {
      Token t = files_.back().lexer->next();
      if (t.kind == Kind::End) {
        files_.pop_back();
      } else if (t.kind == Kind::Directive) {
        directive(t, true);
      }
    }
  }

  const Options& options_;
  std::vector<fs::path>& inputs_;
  std::vector<OpenFile> files_;
  std::map<std::string, Macro> macros_;
  std::deque<Token> pending_;
  std::set<std::string> expanding_;
  std::optional<Token> lookahead_;
};

// ---- parser -----------------------------------------------------------------

struct Compiled {
  codec::BlobEntry entry;
  Location at;
};

const char* typeName(ULONG type) {
  switch (type) {
    case RT_POINTER: return "POINTER";
    case RT_BITMAP: return "BITMAP";
    case RT_MENU: return "MENU";
    case RT_DIALOG: return "DIALOG";
    case RT_STRING: return "string";
    case RT_ACCELTABLE: return "ACCELTABLE";
    case RT_RCDATA: return "RCDATA";
    case RT_HELPTABLE: return "HELPTABLE";
    case RT_HELPSUBTABLE: return "HELPSUBTABLE";
    case RT_ICON: return "ICON";
  }
  return "resource";
}

class Parser {
 public:
  Parser(TokenStream& in, std::map<std::pair<ULONG, ULONG>, Compiled>& out) : in_(in), out_(out) {}

  void script() {
    while (in_.peek().kind != Kind::End) statement();
  }

 private:
  // ---- small helpers --------------------------------------------------------

  bool isPunct(const Token& t, char c) const { return t.kind == Kind::Punct && t.text.size() == 1 && t.text[0] == c; }
  bool isWord(const Token& t, std::string_view w) const { return t.kind == Kind::Ident && t.text == w; }

  bool acceptPunct(char c) {
    if (!isPunct(in_.peek(), c)) return false;
    in_.take();
    return true;
  }
  void expectPunct(char c, std::string_view after) {
    if (!acceptPunct(c))
      fail(in_.peek().at, std::string("expected '") + c + "' after " + std::string(after) + ", found " +
                              describe(in_.peek()));
  }
  bool acceptWord(std::string_view w) {
    if (!isWord(in_.peek(), w)) return false;
    in_.take();
    return true;
  }

  // BEGIN or '{'; returns where the block began.
  Location blockOpen(std::string_view what) {
    const Token& t = in_.peek();
    if (!isWord(t, "BEGIN") && !isPunct(t, '{'))
      fail(t.at, "expected BEGIN after " + std::string(what) + ", found " + describe(t));
    return in_.take().at;
  }
  // True (and consumed) at END or '}'; fails at the end of the input.
  bool blockClose(std::string_view what, const Location& begun) {
    const Token& t = in_.peek();
    if (t.kind == Kind::End) fail(t.at, "missing END of " + std::string(what) + " begun at line " + std::to_string(begun.line));
    if (isWord(t, "END") || isPunct(t, '}')) {
      in_.take();
      return true;
    }
    return false;
  }

  // ---- expressions ------------------------------------------------------------

  std::int64_t primary() {
    Token t = in_.take();
    if (t.kind == Kind::Number) return t.value;
    if (isPunct(t, '(')) {
      const std::int64_t v = expression();
      expectPunct(')', "an expression");
      return v;
    }
    if (isPunct(t, '-')) return -primary();
    if (isPunct(t, '~')) return static_cast<std::int64_t>(~static_cast<std::uint32_t>(primary()));
    if (t.kind == Kind::Ident) fail(t.at, "undefined symbol '" + t.text + "'");
    fail(t.at, "expected a number, found " + describe(t));
  }

  std::int64_t sum() {
    std::int64_t v = primary();
    for (;;) {
      if (acceptPunct('+')) v += primary();
      else if (acceptPunct('-')) v -= primary();
      else return v;
    }
  }

  std::int64_t expression() {
    std::int64_t v = sum();
    while (acceptPunct('|')) v = static_cast<std::int64_t>(static_cast<std::uint32_t>(v) | static_cast<std::uint32_t>(sum()));
    return v;
  }

  std::int64_t ranged(std::int64_t lo, std::int64_t hi, std::string_view what) {
    const Location at = in_.peek().at;
    const std::int64_t v = expression();
    if (v < lo || v > hi)
      fail(at, std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                   std::to_string(v));
    return v;
  }

  ULONG resourceId(std::string_view what) {
    return static_cast<ULONG>(ranged(1, 0xFFFF, std::string(what) + " id"));
  }
  USHORT itemId(std::string_view what) {
    // -1 is the usual id of items nobody refers to.
    return static_cast<USHORT>(ranged(-1, 0xFFFF, what) & 0xFFFF);
  }
  USHORT word16(std::string_view what) { return static_cast<USHORT>(ranged(0, 0xFFFF, what)); }
  SHORT coordinate(std::string_view what) { return static_cast<SHORT>(ranged(-32768, 32767, what)); }
  SHORT extent(std::string_view what) { return static_cast<SHORT>(ranged(0, 32767, what)); }

  std::string text(std::string_view what) {
    const Token& t = in_.peek();
    if (t.kind != Kind::String) fail(t.at, "expected " + std::string(what) + " in quotes, found " + describe(t));
    const Location at = t.at;
    std::string s = in_.take().text;
    while (in_.peek().kind == Kind::String) s += in_.take().text;  // "abc" "def" joins
    if (s.size() > codec::kMaxText) fail(at, std::string(what) + " is longer than 65535 bytes");
    return s;
  }

  // Style names and numbers joined by '|': a name that no #define gives a
  // value stays a name; numbers and defined names add up to the bits.
  void styleTerms(std::vector<std::string>& names, std::uint32_t& bits, bool namesOnly, std::string_view what) {
    do {
      const Token& t = in_.peek();
      if (t.kind == Kind::Ident) {
        names.push_back(in_.take().text);
      } else if (isPunct(t, '(')) {
        in_.take();
        styleTerms(names, bits, namesOnly, what);
        expectPunct(')', what);
      } else if (namesOnly) {
        fail(t.at, std::string(what) + " must be names, found " + describe(t));
      } else {
        bits |= static_cast<std::uint32_t>(sum());
      }
    } while (acceptPunct('|'));
  }

  // ---- statements -------------------------------------------------------------

  void add(ULONG type, ULONG id, std::vector<std::byte> bytes, const Location& at) {
    auto key = std::pair{type, id};
    if (auto it = out_.find(key); it != out_.end())
      fail(at, std::string("duplicate ") + typeName(type) + " id " + std::to_string(id) + " (first defined at " +
                   it->second.at.text() + ")");
    out_[key] = Compiled{codec::BlobEntry{type, id, std::move(bytes)}, at};
  }

  void statement() {
    const Token t = in_.take();
    if (t.kind != Kind::Ident) fail(t.at, "expected a statement, found " + describe(t));
    if (t.text == "DIALOG") return dialog(t.at);
    if (t.text == "STRINGTABLE") return stringTable();
    if (t.text == "MENU") return menu(t.at);
    if (t.text == "ACCELTABLE") return accelTable(t.at);
    if (t.text == "RCDATA") return rcdata(t.at);
    if (t.text == "HELPTABLE") return helpTable(t.at);
    if (t.text == "HELPSUBTABLE") return helpSubtable(t.at);
    if (t.text == "BITMAP") return image(RT_BITMAP, t.at);
    if (t.text == "ICON") return image(RT_ICON, t.at);
    if (t.text == "POINTER") return image(RT_POINTER, t.at);
    fail(t.at, "unknown statement '" + t.text + "'");
  }

  // FONT, PRESPARAM and (for the dialog itself) CLASS lines after an item.
  void itemAttributes(DialogItem& item, bool isDialog) {
    for (;;) {
      if (acceptWord("FONT")) {
        item.presParams.push_back({"FONTNAMESIZE", text("a font such as \"8.Helv\"")});
      } else if (acceptWord("PRESPARAM")) {
        const Token& n = in_.peek();
        std::string name;
        if (n.kind == Kind::Ident) {
          name = in_.take().text;
          if (name.rfind("PP_", 0) == 0) name = name.substr(3);
        } else {
          name = text("a presentation parameter name");
        }
        expectPunct(',', "the presentation parameter name");
        std::string value;
        if (in_.peek().kind == Kind::String) {
          value = text("a presentation parameter value");
        } else if (in_.peek().kind == Kind::Ident) {
          value = in_.take().text;  // a name such as CLR_PALEGRAY, for the window system
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(static_cast<std::uint32_t>(expression())));
          value = buf;
        }
        item.presParams.push_back({std::move(name), std::move(value)});
      } else if (isDialog && acceptWord("CLASS")) {
        item.windowClass = text("a window class");
      } else {
        return;
      }
    }
  }

  void controls(std::vector<DialogItem>& into, std::string_view owner) {
    const Location begun = blockOpen(owner);
    while (!blockClose(owner, begun)) {
      const Token t = in_.take();
      if (!isWord(t, "CONTROL")) fail(t.at, "expected CONTROL or END in " + std::string(owner) + ", found " + describe(t));
      DialogItem item;
      item.windowClass = text("a window class");
      expectPunct(',', "the window class");
      item.text = text("the control text");
      expectPunct(',', "the control text");
      item.id = itemId("control id");
      expectPunct(',', "the control id");
      position(item);
      if (acceptPunct(',')) styleTerms(item.styleNames, item.styleBits, false, "control styles");
      itemAttributes(item, false);
      if (isWord(in_.peek(), "BEGIN") || isPunct(in_.peek(), '{'))
        controls(item.children, "CONTROL " + std::to_string(static_cast<SHORT>(item.id)));
      into.push_back(std::move(item));
      if (into.size() > 0xFFFF) fail(t.at, "too many controls");
    }
  }

  void position(DialogItem& item) {
    item.x = coordinate("x");
    expectPunct(',', "x");
    item.y = coordinate("y");
    expectPunct(',', "y");
    item.cx = extent("width");
    expectPunct(',', "width");
    item.cy = extent("height");
  }

  void dialog(const Location& at) {
    DialogTemplate dlg;
    dlg.id = static_cast<USHORT>(resourceId("DIALOG"));
    expectPunct(',', "the dialog id");
    dlg.frame.windowClass = "FRAME";
    dlg.frame.id = dlg.id;
    dlg.frame.text = text("the dialog title");
    expectPunct(',', "the dialog title");
    position(dlg.frame);
    if (acceptPunct(',')) styleTerms(dlg.frame.styleNames, dlg.frame.styleBits, false, "dialog styles");
    itemAttributes(dlg.frame, true);
    controls(dlg.frame.children, "DIALOG " + std::to_string(dlg.id));
    add(RT_DIALOG, dlg.id, codec::encodeDialog(dlg), at);
  }

  void stringTable() {
    const Location begun = blockOpen("STRINGTABLE");
    while (!blockClose("STRINGTABLE", begun)) {
      const Location at = in_.peek().at;
      const ULONG id = word16("string id");
      acceptPunct(',');
      add(RT_STRING, id, codec::encodeString(text("the string")), at);
    }
  }

  void menuItems(std::vector<MenuItem>& into, const std::string& owner) {
    const Location begun = blockOpen(owner);
    while (!blockClose(owner, begun)) {
      const Token t = in_.take();
      const bool submenu = isWord(t, "SUBMENU");
      if (!submenu && !isWord(t, "MENUITEM"))
        fail(t.at, "expected MENUITEM, SUBMENU or END in " + owner + ", found " + describe(t));
      MenuItem item;
      if (!submenu && acceptWord("SEPARATOR")) {
        item.styleNames = {"MIS_SEPARATOR"};
        into.push_back(std::move(item));
        continue;
      }
      item.text = text("the menu item text");
      expectPunct(',', "the menu item text");
      item.id = itemId("menu item id");
      std::uint32_t unused = 0;
      if (acceptPunct(',')) {
        if (!isPunct(in_.peek(), ',')) styleTerms(item.styleNames, unused, true, "menu item styles");
        if (acceptPunct(',')) styleTerms(item.attrNames, unused, true, "menu item attributes");
      }
      if (item.styleNames.empty()) item.styleNames.push_back("MIS_TEXT");
      if (submenu) {
        if (std::find(item.styleNames.begin(), item.styleNames.end(), "MIS_SUBMENU") == item.styleNames.end())
          item.styleNames.push_back("MIS_SUBMENU");
        menuItems(item.submenu, "SUBMENU \"" + item.text + "\"");
      }
      into.push_back(std::move(item));
      if (into.size() > 0xFFFF) fail(t.at, "too many menu items");
    }
  }

  void menu(const Location& at) {
    MenuTemplate m;
    m.id = static_cast<USHORT>(resourceId("MENU"));
    menuItems(m.items, "MENU " + std::to_string(m.id));
    add(RT_MENU, m.id, codec::encodeMenu(m), at);
  }

  void accelTable(const Location& at) {
    const ULONG id = resourceId("ACCELTABLE");
    std::vector<AccelEntry> table;
    const Location begun = blockOpen("ACCELTABLE");
    while (!blockClose("ACCELTABLE", begun)) {
      AccelEntry a;
      const Token k = in_.peek();  // a copy: taking the token ends the lookahead
      if (k.kind == Kind::Ident) {
        a.key = in_.take().text;
      } else if (k.kind == Kind::String) {
        a.key = text("the key");
        if (a.key.empty()) fail(k.at, "the key must not be empty");
      } else if (k.kind == Kind::Number || isPunct(k, '(')) {
        a.key = std::to_string(word16("key code"));
      } else {
        fail(k.at, "expected a key (a name such as VK_F1, a character in quotes or a key code), found " +
                       describe(k));
      }
      expectPunct(',', "the key");
      a.command = word16("command id");
      std::uint32_t unused = 0;
      if (acceptPunct(',')) styleTerms(a.flagNames, unused, true, "accelerator flags");
      table.push_back(std::move(a));
    }
    add(RT_ACCELTABLE, id, codec::encodeAccelTable(table), at);
  }

  void rcdata(const Location& at) {
    const ULONG id = resourceId("RCDATA");
    if (acceptWord("FILE")) {
      const Token name = in_.peek();
      (void)text("a file name");
      std::string bytes = in_.readNamedFile(name, name.at.file.empty() ? fs::path() : fs::path(name.at.file).parent_path());
      add(RT_RCDATA, id, toBytes(bytes), at);
      return;
    }
    codec::Writer w;
    const Location begun = blockOpen("RCDATA");
    while (!blockClose("RCDATA", begun)) {
      const Token t = in_.take();
      auto values = [&](auto emit) {
        do emit(); while (acceptPunct(','));
      };
      if (isWord(t, "BYTE")) values([&] { w.u8(static_cast<std::uint8_t>(ranged(-128, 255, "a BYTE"))); });
      else if (isWord(t, "WORD")) values([&] { w.u16(static_cast<std::uint16_t>(ranged(-32768, 65535, "a WORD"))); });
      else if (isWord(t, "DWORD"))
        values([&] { w.u32(static_cast<std::uint32_t>(ranged(-2147483648LL, 4294967295LL, "a DWORD"))); });
      else if (isWord(t, "STRING")) values([&] { w.raw(text("a string")); w.u8(0); });
      else if (isWord(t, "CHARS")) values([&] { w.raw(text("a string")); });
      else fail(t.at, "expected BYTE, WORD, DWORD, STRING, CHARS or END in RCDATA, found " + describe(t));
    }
    add(RT_RCDATA, id, w.take(), at);
  }

  void helpTable(const Location& at) {
    const ULONG id = resourceId("HELPTABLE");
    std::vector<HelpTableEntry> table;
    const Location begun = blockOpen("HELPTABLE");
    while (!blockClose("HELPTABLE", begun)) {
      const Token t = in_.take();
      if (!isWord(t, "HELPITEM")) fail(t.at, "expected HELPITEM or END in HELPTABLE, found " + describe(t));
      HelpTableEntry e;
      e.windowId = word16("window id");
      expectPunct(',', "the window id");
      e.subtableId = word16("subtable id");
      expectPunct(',', "the subtable id");
      e.extHelpPanel = word16("help panel");
      table.push_back(e);
    }
    add(RT_HELPTABLE, id, codec::encodeHelpTable(table), at);
  }

  void helpSubtable(const Location& at) {
    const ULONG id = resourceId("HELPSUBTABLE");
    std::vector<HelpSubtableEntry> table;
    const Location begun = blockOpen("HELPSUBTABLE");
    while (!blockClose("HELPSUBTABLE", begun)) {
      const Token t = in_.take();
      if (!isWord(t, "HELPSUBITEM")) fail(t.at, "expected HELPSUBITEM or END in HELPSUBTABLE, found " + describe(t));
      HelpSubtableEntry e;
      e.controlId = word16("control id");
      expectPunct(',', "the control id");
      e.helpPanel = word16("help panel");
      table.push_back(e);
    }
    add(RT_HELPSUBTABLE, id, codec::encodeHelpSubtable(table), at);
  }

  void image(ULONG type, const Location& at) {
    const ULONG id = resourceId(typeName(type));
    acceptPunct(',');
    const Token name = in_.peek();
    (void)text("an image file name");
    std::string bytes = in_.readNamedFile(name, fs::path(name.at.file).parent_path());
    add(type, id, toBytes(bytes), at);
  }

  static std::vector<std::byte> toBytes(const std::string& s) {
    std::vector<std::byte> out(s.size());
    std::memcpy(out.data(), s.data(), s.size());
    return out;
  }

  TokenStream& in_;
  std::map<std::pair<ULONG, ULONG>, Compiled>& out_;
};

Result finish(std::map<std::pair<ULONG, ULONG>, Compiled>& compiled, Result result) {
  std::vector<codec::BlobEntry> entries;
  std::uint64_t total = codec::kHeaderSize;
  for (auto& [key, c] : compiled) {
    total += codec::kDirEntrySize + c.entry.bytes.size() + 3;
    entries.push_back(std::move(c.entry));
  }
  if (total > 0xFFFFFFF0ull) {
    result.error = "the resources are larger than 4 GB";
    return result;
  }
  result.blob = codec::buildBlob(std::move(entries));
  return result;
}

Result compileSources(const std::vector<std::pair<std::string, fs::path>>& sources, const Options& options) {
  Result result;
  std::map<std::pair<ULONG, ULONG>, Compiled> compiled;
  try {
    for (const auto& [text, file] : sources) {
      TokenStream stream(options, result.inputs);
      stream.pushText(text, file);
      Parser(stream, compiled).script();
    }
  } catch (const CompileError& e) {
    result.error = e.message;
    return result;
  }
  return finish(compiled, std::move(result));
}

}  // namespace

Result compileFiles(const std::vector<fs::path>& scripts, const Options& options) {
  std::vector<std::pair<std::string, fs::path>> sources;
  Result failed;
  for (const auto& script : scripts) {
    auto text = readFile(script);
    if (!text) {
      failed.error = script.string() + ": cannot read the script";
      return failed;
    }
    sources.emplace_back(std::move(*text), script);
  }
  Result result = compileSources(sources, options);
  result.inputs.insert(result.inputs.begin(), scripts.begin(), scripts.end());
  return result;
}

Result compileText(std::string_view text, const fs::path& fileName, const Options& options) {
  return compileSources({{std::string(text), fileName}}, options);
}

std::string generateSource(std::span<const std::byte> blob, std::string_view origin, std::string_view functionName) {
  std::ostringstream out;
  out << "// Compiled resources of " << origin << ", written by the resource compiler.\n"
      << "// Do not edit: change the script and build again.\n"
      << "#include <cstddef>\n#include <span>\n\n#include \"pm/modules.h\"\n\nnamespace {\n\n"
      << "alignas(8) const unsigned char kResourceBlob[] = {";
  for (std::size_t i = 0; i < blob.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    char buf[8];
    std::snprintf(buf, sizeof buf, " 0x%02x,", static_cast<unsigned>(blob[i]));
    out << buf;
  }
  if (blob.empty()) out << "0";  // an array may not be empty; the size below stays 0
  out << "\n};\n\n";
  out << "}  // namespace\n\n";
  const std::string size = blob.empty() ? "0" : "sizeof kResourceBlob";
  if (functionName.empty()) {
    out << "extern \"C\" __attribute__((visibility(\"default\"))) const ::pm::modules::ResourceData*\n"
        << "ztModuleResourceData_v1() {\n"
        << "  static const ::pm::modules::ResourceData data{::pm::modules::kAbiVersion, kResourceBlob, " << size
        << "};\n  return &data;\n}\n";
  } else {
    out << "std::span<const std::byte> " << functionName << "() {\n"
        << "  return {reinterpret_cast<const std::byte*>(kResourceBlob), " << size << "};\n}\n";
  }
  return out.str();
}

}  // namespace zt::rc
