// The token stream: the lexers of a script and the files it includes, with
// #define, #undef and #include handled on the way, one token of lookahead.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler.h"
#include "lexer.h"

namespace zt::rc {

// A file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

class TokenStream {
 public:
  TokenStream(const Options& options, std::vector<std::filesystem::path>& inputs)
      : options_(options), inputs_(inputs) {}

  void pushText(std::string text, const std::filesystem::path& file);

  const Token& peek();
  Token take();

  // The folder of the file being read, for relative file names.
  std::filesystem::path currentFolder() const;

  // A file named in a script: absolute, beside the script, or in a search folder.
  std::optional<std::filesystem::path> resolve(const std::string& name, const std::filesystem::path& folder) const;

  // The bytes of a file a script names (RCDATA FILE, images); recorded as an input.
  std::string readNamedFile(const Token& nameToken, const std::filesystem::path& folder);

 private:
  struct Macro {
    std::vector<Token> body;
    std::string problem;  // why a use of the macro cannot be compiled, if it cannot
  };
  struct OpenFile {
    std::unique_ptr<Lexer> lexer;
    std::filesystem::path folder;
  };

  Token fetch();
  void expand(const Token& use);
  void directive(const Token& t, bool inHeader);
  void define(const Token& t, std::string_view rest);
  void include(const Token& t, std::string_view rest, bool inHeader);
  void readHeader(std::string text, const std::filesystem::path& path, int depth);

  const Options& options_;
  std::vector<std::filesystem::path>& inputs_;
  std::vector<OpenFile> files_;
  std::map<std::string, Macro> macros_;
  std::deque<Token> pending_;
  std::set<std::string> expanding_;
  std::optional<Token> lookahead_;
};

}  // namespace zt::rc
