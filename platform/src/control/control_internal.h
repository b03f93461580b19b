// Pieces the control program's files share among themselves.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pm/dos.h"
#include "pm/text.h"

namespace pm::dos::detail {

// A platform path taken apart and looked up on the host.
struct Resolved {
  int drive = 0;                   // 0 = A:
  std::vector<std::string> parts;  // components below the root; existing ones spelled as on the host
  std::filesystem::path host;      // the host path
  bool exists = false;             // the whole path exists on the host
  bool parentExists = false;       // every component but the last exists and is a directory
};

enum class Wildcards { rejected, allowedInLast };

// Takes a platform path apart against the current drive and directory and
// looks every component up on the host without regard to case.
APIRET resolve(std::string_view platformPath, Resolved& out, Wildcards wildcards = Wildcards::rejected);

// "D:\A\B" from a drive and its components.
std::string platformText(int drive, const std::vector<std::string>& parts);

// The error for a path that does not exist: 2 when only its last component
// is missing, 3 when a folder on the way is.
inline APIRET missingError(const Resolved& r) { return r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

// Whether this resolved directory is the current directory of its drive.
bool isCurrentDirectory(const Resolved& r);

// The host spelling of `name` inside `folder`: the exact name when it exists,
// else the first (in byte order) entry equal to it without regard to case.
std::optional<std::string> findEntry(const std::filesystem::path& folder, const std::string& name);

// The host status of an entry; a dangling link still is an entry.
inline bool hostStat(const std::filesystem::path& p, struct stat& st) {
  return ::stat(p.c_str(), &st) == 0 || ::lstat(p.c_str(), &st) == 0;
}

// The platform's view of a host entry.
ULONG attributesOf(const std::string& name, const struct stat& st);
void fillStatus(const struct stat& st, ULONG attributes, FILESTATUS3& out);

// Whether a host file with this inode is open through DosOpen.
bool isOpenFile(const struct stat& st);

}  // namespace pm::dos::detail
