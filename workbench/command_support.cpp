/*
 * Gives subcommands a common way to report failure and two objects that undo their effect when
 * they go out of scope. One deletes its temporary file, the other returns to the drive and
 * directory that were current before. Neither destructor reports a failure, and an empty path or
 * saved folder leaves it nothing to do.
 */
#include "command_support.h"

#include <cctype>
#include <filesystem>
#include <ostream>

#include "pm/dos.h"
#include "zts.h"

namespace wb {

int fail(Streams io, const std::string& message, int status) {
  io.err << "workbench: " << message << "\n";
  return status;
}

TempFile::TempFile(const Host& host, const std::string& dotExtension) {
  auto dll = host.dllInfo();
  char path[CCHMAXPATH] = "";
  if (dll && ztsMakeTempFileName(path, dotExtension.c_str(), 0, dll.get()) == 0) path_ = path;
}

TempFile::~TempFile() {
  if (path_.empty()) return;
  if (auto host = pm::dos::hostPath(path_)) {
    // With an error code, remove does not throw for a file it cannot delete, which matters inside
    // a destructor.
    std::error_code ec;
    std::filesystem::remove(*host, ec);
  }
}

CurrentDirectory::CurrentDirectory(const std::string& folder) {
  if (auto here = pm::dos::qualify(".")) saved_ = *here;
  change(folder);
}

CurrentDirectory::~CurrentDirectory() { change(saved_); }

void CurrentDirectory::change(const std::string& dir) {
  if (dir.size() < 2 || dir[1] != ':') return;
  // Drives count from 1: "c:" and "C:" both give 3.
  DosSetDefaultDisk(static_cast<ULONG>(std::toupper(static_cast<unsigned char>(dir[0])) - 'A' + 1));
  std::string rest = dir.size() > 2 ? dir.substr(2) : "\\";
  if (rest.size() > 1 && rest.back() == '\\') rest.pop_back();
  DosSetCurrentDir(rest.c_str());
}

}  // namespace wb
