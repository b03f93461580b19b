// Pieces the subcommands share: failure reports, temporary files of the
// workbench, the current directory, and ZTCOMMON's module name.
#pragma once

#include <string>

#include "commands.h"
#include "host.h"

namespace wb {

inline constexpr const char* kCommonModule = "ZTCOMMON";

// Writes "workbench: message" to the error stream; the status to exit with.
int fail(Streams io, const std::string& message, int status = kExitFailure);

// A temporary file of the workbench, removed when it goes out of scope.
class TempFile {
 public:
  // An empty path when none can be made.
  TempFile(const Host& host, const std::string& dotExtension);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Changes to a folder for the life of the object and back.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& folder);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  static void change(const std::string& dir);
  std::string saved_;
};

}  // namespace wb
