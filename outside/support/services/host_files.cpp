/*
 * Answers whether a platform path maps to a regular host file, and makes a locked private folder
 * after clearing abandoned ones with the same prefix.
 */
#include "host_files.h"

#include <cstdlib>
#include <string>

#include "pm/dos.h"

namespace zts::host {

namespace {
constexpr const char* kPrivateFolderPrefix = "vorn-";
}  // namespace

bool fileExists(std::string_view platformPath) {
  auto path = pm::dos::hostPath(platformPath);
  std::error_code ec;
  // The error_code overload turns a failed status query into false instead of an exception.
  return path && std::filesystem::is_regular_file(*path, ec);
}

std::optional<pm::host::LockedEntry> makePrivateFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // The folders of workbenches that were killed are nobody's now.
  pm::host::sweepAbandoned(base, kPrivateFolderPrefix, pm::host::EntryKind::Folder);
  return pm::host::makeLockedFolder(base, kPrivateFolderPrefix);  // mode 0700
}

}  // namespace zts::host
