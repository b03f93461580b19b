// The token stream's macro expansion and file inclusion.
#include "token_stream.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace zt::rc {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as stored, which images and other embedded data depend on.
// An empty file yields an empty string; only a failed open or read yields nullopt.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

namespace {

// Compares the extension in lower case, so `RESOURCE.H` counts as a header too. The answer decides
// whether include() reads the file for its #defines alone or as script text.
bool isHeaderName(const fs::path& p) {
  auto ext = p.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".h" || ext == ".hpp" || ext == ".hh" || ext == ".hxx";
}

constexpr int kMaxIncludeDepth = 32;
constexpr std::size_t kMaxExpansion = 64;
constexpr std::size_t kMaxExpandedTokens = 1 << 20;

}  // namespace

void TokenStream::pushText(std::string text, const fs::path& file) {
  files_.push_back({std::make_unique<Lexer>(std::move(text), file.string(), false), file.parent_path()});
}

// Fetching the lookahead runs any directives in front of it, so a peek can open or close files and
// change what currentFolder() returns. The reference is good only until take() clears the
// lookahead.
const Token& TokenStream::peek() {
  if (!lookahead_) lookahead_ = fetch();
  return *lookahead_;
}

Token TokenStream::take() {
  Token t = peek();
  lookahead_.reset();
  return t;
}

// The folder of the file being read, for relative file names.
fs::path TokenStream::currentFolder() const { return files_.empty() ? fs::path() : files_.back().folder; }

// A file named in a script: absolute, beside the script, or in a search folder.
std::optional<fs::path> TokenStream::resolve(const std::string& name, const fs::path& folder) const {
  const fs::path p(name);
  // With an error code, is_regular_file does not throw: a path that cannot be examined simply
  // counts as not found.
  std::error_code ec;
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? std::optional(p) : std::nullopt;
  // The given folder is tried first, so a file there hides one of the same name in a search
  // folder.
  if (fs::is_regular_file(folder / p, ec)) return folder / p;
  for (const auto& dir : options_.searchDirs)
    if (fs::is_regular_file(dir / p, ec)) return dir / p;
  return std::nullopt;
}

std::string TokenStream::readNamedFile(const Token& nameToken, const fs::path& folder) {
  auto path = resolve(nameToken.text, folder);
  if (!path) fail(nameToken.at, "cannot find file \"" + nameToken.text + "\"");
  auto bytes = readFile(*path);
  if (!bytes) fail(nameToken.at, "cannot read file \"" + path->string() + "\"");
  inputs_.push_back(*path);
  return *bytes;
}

Token TokenStream::fetch() {
  for (;;) {
    // Queued macro tokens go out before more of the file is read. They are already fully expanded,
    // so they are not looked up again.
    if (!pending_.empty()) {
      Token t = std::move(pending_.front());
      pending_.pop_front();
      return t;
    }
    if (files_.empty()) return Token{};
    Token t = files_.back().lexer->next();
    if (t.kind == Kind::End) {
      // The outermost file stays on the stack at its end, so currentFolder() still has a folder to
      // return.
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
void TokenStream::expand(const Token& use) {
  const Macro& m = macros_.at(use.text);
  if (!m.problem.empty()) fail(use.at, "macro '" + use.text + "' " + m.problem);
  if (expanding_.size() > kMaxExpansion) fail(use.at, "macros nest too deeply");
  expanding_.insert(use.text);
  for (Token b : m.body) {
    // Errors in expanded text then point at the line that uses the macro, not at its definition.
    b.at = use.at;
    // With A defined as `B 1` and B as `A`, using A expands B, meets A again while A is still in
    // expanding_, and queues it as a plain identifier: the result is `A 1`.
    if (b.kind == Kind::Ident && macros_.count(b.text) && !expanding_.count(b.text)) {
      expand(b);
    } else {
      pending_.push_back(std::move(b));
      if (pending_.size() > kMaxExpandedTokens) fail(use.at, "macro '" + use.text + "' expands to too many tokens");
    }
  }
  // Removing the name lets it expand again later in the same replacement, as in `B B`.
  expanding_.erase(use.text);
}

void TokenStream::directive(const Token& t, bool inHeader) {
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
  // Conditions are not evaluated, so #defines from both branches take effect in order: N defined
  // as 1 under #if and as 2 under #else ends up as 2.
  if (inHeader && (word == "if" || word == "ifdef" || word == "ifndef" || word == "else" || word == "elif" ||
                   word == "endif" || word == "error" || word == "warning" || word == "line"))
    return;  // headers are read for their #defines only
  fail(t.at, "unsupported directive '#" + word + "'");
}

void TokenStream::define(const Token& t, std::string_view rest) {
  std::string name;
  while (!rest.empty() && identChar(rest.front())) {
    name.push_back(rest.front());
    rest.remove_prefix(1);
  }
  if (name.empty() || !identStart(name.front())) fail(t.at, "#define needs a name");
  Macro m;
  // The space after the name has not been skipped, and it matters: `N(x)` takes arguments, while
  // `N (1)` is a plain macro with a parenthesised value.
  if (!rest.empty() && rest.front() == '(') {
    m.problem = "takes arguments, which scripts do not support";
  } else {
    // The body is stored unexpanded; names in it are looked up on use, so it may mention macros
    // defined later.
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
  // A redefinition silently replaces the earlier one. A name without a value is stored with an
  // empty body and expands to nothing.
  macros_[name] = std::move(m);
}

void TokenStream::include(const Token& t, std::string_view rest, bool inHeader) {
  if (rest.size() < 2 || !((rest.front() == '"' && rest.find('"', 1) != std::string_view::npos) ||
                           (rest.front() == '<' && rest.find('>', 1) != std::string_view::npos)))
    fail(t.at, "#include needs a file name in quotes");
  const char close = rest.front() == '"' ? '"' : '>';
  // For `"a.h"` the closing quote is at 4, so three characters from 1 are taken; anything after
  // the quote is ignored.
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
  // A header is read to its end here, so its macros exist before the next token. Any other file is
  // only pushed, and its tokens come from later reads.
  if (isHeaderName(*path)) {
    readHeader(std::move(*text), *path, 1);
  } else {
    files_.push_back({std::make_unique<Lexer>(std::move(*text), path->string(), false), path->parent_path()});
  }
}

// A C/C++ header: only its #defines (and nested #includes) count.
void TokenStream::readHeader(std::string text, const fs::path& path, int depth) {
  if (depth > kMaxIncludeDepth) fail({path.string(), 1}, "#include nests too deeply");
  files_.push_back({std::make_unique<Lexer>(std::move(text), path.string(), true), path.parent_path()});
  // A non-header file included by the header is pushed above this level and drained by the same
  // loop. If the header sits at 2, such a file makes 3; the loop ends once the header itself is
  // popped, leaving 1.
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

}  // namespace zt::rc
