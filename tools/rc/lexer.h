// The lexer: splits one file's text into tokens. In header mode (C/C++
// headers shared with the code) only the directives count: everything else
// is skipped.
#pragma once

#include <cstddef>
#include <string>

#include "tokens.h"

namespace zt::rc {

class Lexer {
 public:
  Lexer(std::string text, std::string fileName, bool headerMode);

  const std::string& fileName() const { return file_; }

  // The next token; Kind::End at the end of the text.
  Token next();

 private:
  void skipSpaceAndComments();
  char peek(std::size_t ahead) const;
  std::string directiveLine();
  void skipHeaderToken();
  Token number(Token& t);
  Token string(Token& t);

  std::string text_;
  std::string file_;
  bool header_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

}  // namespace zt::rc
