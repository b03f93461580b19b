// ztrc: compiles resource scripts into a C++ source that publishes the
// compiled resources.
//
//   ztrc -o OUT.cpp [-I DIR]... [--depfile FILE] [--function NAME]
//        [--blob FILE] SCRIPT...
//
// Errors go to stderr as "file:line: message"; the exit status is then 1
// (2 for a bad command line) and no output is written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "compiler.h"

namespace {

namespace fs = std::filesystem;

// Runs the resource compiler from the command line. parse() fills a CommandLine, compileFiles()
// turns its scripts into a blob, and main() writes the C++ source, then the blob and the depfile
// if they were asked for. All three go through writeFile(), and the first failure ends the run
// with status 1.
struct CommandLine {
  fs::path output;
  fs::path depfile;
  fs::path blobFile;
  std::string functionName;
  zt::rc::Options options;
  std::vector<fs::path> scripts;
};

int usage(const std::string& problem) {
  std::cerr << "ztrc: " << problem << "\n"
            << "usage: ztrc -o OUT.cpp [-I DIR]... [--depfile FILE] [--function NAME] [--blob FILE] SCRIPT...\n";
  // Returned so that main() can pass it straight on as the exit status.
  return 2;
}

bool parse(int argc, char** argv, CommandLine& cl, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like, even one starting with '-', and moves i so
    // that the loop does not read it again.
    auto value = [&](fs::path& into) {
      if (i + 1 >= argc) {
        problem = arg + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "-o") {
      if (!value(cl.output)) return false;
    } else if (arg == "--depfile") {
      if (!value(cl.depfile)) return false;
    } else if (arg == "--blob") {
      if (!value(cl.blobFile)) return false;
    } else if (arg == "--function") {
      fs::path name;
      if (!value(name)) return false;
      cl.functionName = name.string();
    } else if (arg == "-I") {
      fs::path dir;
      if (!value(dir)) return false;
      cl.options.searchDirs.push_back(dir);
    } else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
      // The joined form, -Iinclude; a bare -I was handled above and takes the next argument.
      cl.options.searchDirs.emplace_back(arg.substr(2));
    } else if (!arg.empty() && arg[0] == '-') {
      problem = "unknown option " + arg;
      return false;
    } else {
      cl.scripts.emplace_back(arg);
    }
  }
  if (cl.output.empty())
    problem = "no output file (-o)";
  else if (cl.scripts.empty())
    problem = "no script";
  // problem must be empty on entry, because it alone decides the result here.
  return problem.empty();
}

bool writeFile(const fs::path& path, const void* data, std::size_t size) {
  // The data goes to a temporary name beside the target first. A failed open or write returns
  // before the rename and leaves an existing target as it was.
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return false;
  }
  // The block above has closed the stream by now. With an error code, a failed rename is returned
  // as false and not thrown.
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

bool writeText(const fs::path& path, const std::string& text) { return writeFile(path, text.data(), text.size()); }

// Makefile syntax, as CMake's DEPFILE reads it.
std::string escapeForDepfile(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  std::string problem;
  if (!parse(argc, argv, cl, problem)) return usage(problem);

  const zt::rc::Result result = zt::rc::compileFiles(cl.scripts, cl.options);
  if (result.error) {
    std::cerr << *result.error << "\n";
    return 1;
  }

  std::string origin;
  // Uses bare file names, so the text does not depend on the folder: dir/a.rc and b.rc give "a.rc,
  // b.rc".
  for (const auto& s : cl.scripts) origin += (origin.empty() ? "" : ", ") + s.filename().string();
  if (!writeText(cl.output, zt::rc::generateSource(result.blob, origin, cl.functionName))) {
    std::cerr << "ztrc: cannot write " << cl.output.string() << "\n";
    return 1;
  }
  if (!cl.blobFile.empty() && !writeFile(cl.blobFile, result.blob.data(), result.blob.size())) {
    std::cerr << "ztrc: cannot write " << cl.blobFile.string() << "\n";
    return 1;
  }
  // Written last, so a depfile is produced only after the source it describes is in place.
  if (!cl.depfile.empty()) {
    std::string deps = escapeForDepfile(cl.output.string()) + ":";
    for (const auto& input : result.inputs) deps += " \\\n  " + escapeForDepfile(fs::absolute(input).string());
    deps += "\n";
    if (!writeText(cl.depfile, deps)) {
      std::cerr << "ztrc: cannot write " << cl.depfile.string() << "\n";
      return 1;
    }
  }
  return 0;
}
