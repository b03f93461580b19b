// What the compiler's stages share: places in a script, the error every
// stage throws, and the tokens the lexer makes.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

namespace zt::rc {

struct Location {
  std::string file;
  int line = 0;
  std::string text() const { return file + ":" + std::to_string(line); }
};

// Thrown by every stage; compileText/compileFiles turn it into Result::error.
struct CompileError {
  std::string message;
};

[[noreturn]] inline void fail(const Location& at, const std::string& message) {
  throw CompileError{at.text() + ": " + message};
}

enum class Kind { End, Ident, Number, String, Punct, Directive };

struct Token {
  Kind kind = Kind::End;
  std::string text;        // identifier, string contents, punctuation, directive line
  std::int64_t value = 0;  // numbers
  Location at;
};

std::string describe(const Token& t);

inline bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
inline bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace zt::rc
