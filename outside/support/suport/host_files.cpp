/*
 * Host-side checks and folder creation that report failure as false or an empty optional, not as
 * file-system exceptions.
 */
#include "host_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "pm/dos.h"

namespace zts::host {

bool fileExists(std::string_view platformPath) {
  auto path = pm::dos::hostPath(platformPath);
  // With ec, a failed lookup yields false; so does a directory, unlike pm::dos::fileExists.
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

std::optional<std::filesystem::path> makePrivateFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp overwrites the six X's in place, so pattern afterwards holds the created folder's
  // name.
  std::string pattern = (base / "vorn-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;  // mkdtemp creates it with mode 0700
  ::chmod(pattern.c_str(), 0700);
  return std::filesystem::path(pattern);
}

}  // namespace zts::host
