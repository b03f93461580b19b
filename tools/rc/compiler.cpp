// The resource compiler's entry points: scripts are read by the token stream,
// parsed statement by statement, and written as one blob.
#include "compiler.h"

#include <string>
#include <utility>

#include "emitter.h"
#include "parser.h"
#include "token_stream.h"

namespace zt::rc {

namespace fs = std::filesystem;

namespace {

// Turns script texts into one result. Each source gets a token stream of its own, but all of them
// fill the same resource map, so an id repeated in a second script counts as a duplicate. A
// CompileError ends the run with its message and no blob.
Result compileSources(const std::vector<std::pair<std::string, fs::path>>& sources, const Options& options) {
  Result result;
  CompiledResources compiled;
  try {
    for (const auto& [text, file] : sources) {
      TokenStream stream(options, result.inputs);
      stream.pushText(text, file);
      parseScript(stream, compiled);
    }
  } catch (const CompileError& e) {
    result.error = e.message;
    return result;
  }
  return writeBlob(compiled, std::move(result));
}

}  // namespace

Result compileFiles(const std::vector<fs::path>& scripts, const Options& options) {
  std::vector<std::pair<std::string, fs::path>> sources;
  Result failed;
  // All scripts are read before the first is compiled, so an unreadable one stops the run early.
  for (const auto& script : scripts) {
    auto text = readFile(script);
    if (!text) {
      failed.error = script.string() + ": cannot read the script";
      return failed;
    }
    sources.emplace_back(std::move(*text), script);
  }
  Result result = compileSources(sources, options);
  // Runs after a failed compilation too: the scripts go in front of the inputs already gathered.
  result.inputs.insert(result.inputs.begin(), scripts.begin(), scripts.end());
  return result;
}

Result compileText(std::string_view text, const fs::path& fileName, const Options& options) {
  return compileSources({{std::string(text), fileName}}, options);
}

}  // namespace zt::rc
