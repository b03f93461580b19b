/*
 * Turns file arguments from the command line into fully qualified platform paths, or gives a
 * reason in words. The spelling decides the route: a platform path is qualified directly, while a
 * host path is first mapped onto a workbench drive. Reading then requires an existing file,
 * whereas writing requires only the folder. The small helpers at the end split a path purely by
 * its characters.
 */
#include "object_paths.h"

#include <cctype>
#include <filesystem>

#include "pm/dos.h"
#include "zts.h"

namespace wb {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> platformPathOfHost(const std::string& argument, std::string* reason) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(argument, ec);
  // Normalizing removes "." and ".." by text alone, so it also works for a file that does not
  // exist yet.
  auto platform = ec ? std::nullopt : pm::dos::platformPathOf(absolute.lexically_normal());
  if (!platform) *reason = argument + ": the host path lies on no drive of the workbench";
  return platform;
}

std::optional<std::string> qualified(const std::string& platformPath, const std::string& argument,
                                     std::string* reason) {
  APIRET rc = NO_ERROR;
  auto full = pm::dos::qualify(platformPath, &rc);
  if (!full) *reason = argument + ": not a valid path (error " + std::to_string(rc) + ")";
  return full;
}

// The argument as a full platform path: a platform path is qualified as it
// stands, a host path is first mapped onto the workbench drive it lies on.
std::optional<std::string> fullPlatformPath(const std::string& argument, std::string* reason) {
  auto path = looksLikePlatformPath(argument) ? std::optional(argument) : platformPathOfHost(argument, reason);
  return path ? qualified(*path, argument, reason) : std::nullopt;
}

}  // namespace

bool looksLikePlatformPath(const std::string& text) {
  // The cast is needed because isalpha is undefined for negative char values. A drive-relative
  // "W:MAIN.CNR" counts as a platform path too.
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') return true;
  return text.find('\\') != std::string::npos;
}

std::optional<std::string> existingObject(const std::string& argument, std::string* reason) {
  if (argument.empty()) {
    *reason = "no object file named";
    return std::nullopt;
  }
  std::optional<std::string> path;
  // An existing host file wins over the object search: the search is tried only for a name without
  // a slash that is not found here.
  if (std::error_code ec; looksLikePlatformPath(argument) || fs::exists(argument, ec)) {
    path = fullPlatformPath(argument, reason);
  } else if (argument.find('/') == std::string::npos) {
    char found[CCHMAXPATH] = "";
    if (ztsFindTypedFile(argument.c_str(), nullptr, found, sizeof found) == 0) path = found;
  }
  if (!path) {
    // A more exact reason from the path mapping is kept. The test reads the caller's text, so it
    // has to be empty on entry.
    if (reason->empty()) *reason = argument + ": no such object file";
    return std::nullopt;
  }
  if (!pm::dos::fileExists(*path)) {
    *reason = argument + ": no such object file (" + *path + ")";
    return std::nullopt;
  }
  auto host = pm::dos::hostPath(*path);
  // The existence test above also accepts folders, so they are ruled out on the host side.
  if (std::error_code ec; !host || fs::is_directory(*host, ec)) {
    *reason = argument + ": a folder, not an object file";
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> fileToWrite(const std::string& argument, std::string* reason) {
  if (argument.empty()) {
    *reason = "no file named";
    return std::nullopt;
  }
  std::optional<std::string> path = fullPlatformPath(argument, reason);
  if (!path) return std::nullopt;
  const std::string folder = folderOf(*path);
  // A drive root such as "W:\" has three characters and is not tested. For "W:\OBJECTS\" the
  // closing backslash is cut off and "W:\OBJECTS" is looked up.
  if (folder.size() > 3 && !pm::dos::fileExists(folder.substr(0, folder.size() - 1))) {
    *reason = argument + ": the folder " + folder + " does not exist";
    return std::nullopt;
  }
  if (fileNameOf(*path).empty()) {
    *reason = argument + ": names a folder, not a file";
    return std::nullopt;
  }
  return path;
}

std::string extensionOf(const std::string& platformPath) {
  // The folders are cut off first, so a dot in one of them does not count: "W:\A.B\MAIN" has no
  // extension.
  const std::string name = fileNameOf(platformPath);
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string fileNameOf(const std::string& platformPath) {
  // A colon ends the folder part as well, so "W:MAIN.CNR" gives "MAIN.CNR".
  const auto cut = platformPath.find_last_of("\\:");
  return cut == std::string::npos ? platformPath : platformPath.substr(cut + 1);
}

std::string folderOf(const std::string& platformPath) {
  // Only a backslash counts here, so "W:MAIN.CNR" gives an empty folder.
  const auto cut = platformPath.find_last_of('\\');
  return cut == std::string::npos ? std::string() : platformPath.substr(0, cut + 1);
}

}  // namespace wb
