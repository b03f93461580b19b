// Record ids, temporary files and finding object files.
//
// Every file written here is opened without following symbolic links and
// only when it is a regular file.
//
// Record ids: the workbench folder holds "ZTRECID.DAT", the next free id as
// ten decimal digits and a newline, rewritten in place. A process reserves a
// block of ids at a time under an exclusive lock of that file, so ids are
// unique across the processes and the runs that share a workbench. Without an open workbench (or when the
// file cannot be used) ids count up from a random start: unique in the
// process, and across runs with high probability.
//
// Temporary files: "ZT" and six random hexadecimal digits, the extension
// kept, created exclusively (O_EXCL, mode 0600) in the workbench's private
// temporary folder (mode 0700), which is mapped as the temporary drive.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "host_files.h"
#include "pm/dos.h"
#include "pm/text.h"
#include "workbench.h"
#include "zts.h"
#include "zts_images.h"

namespace zts {
namespace {

constexpr ULONG kIdBlock = 4096;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

ULONG randomStart() {
  std::random_device device;
  ULONG start = device() & 0x7FFFFFFF;
  return start == 0 ? 1 : start;
}

// A file the services write: opened without following a symbolic link, and
// used only when it is a regular file (not a device, pipe or folder).
FileDescriptor openRegular(const std::filesystem::path& file, int flags, mode_t mode = 0600) {
  FileDescriptor fd(::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileDescriptor(-1);
  return fd;
}

// Reserves [first, first + kIdBlock) in the workbench's id file.
std::optional<ULONG> reserveBlock(const std::filesystem::path& file) {
  FileDescriptor fd = openRegular(file, O_RDWR | O_CREAT);
  if (!fd.valid() || ::flock(fd.get(), LOCK_EX) != 0) return std::nullopt;
  char text[32] = {};
  ssize_t got = ::pread(fd.get(), text, sizeof text - 1, 0);
  ULONG first = 0;
  if (got > 0) std::from_chars(text, text + got, first);
  if (first == 0) first = randomStart();
  ULONG next = first + kIdBlock;
  if (next < first || next == 0) next = 1;  // wrapped: start again at 1
  // Always ten digits: the new value overwrites the old one in place, so the
  // file never passes through an empty state.
  int length = std::snprintf(text, sizeof text, "%010lu\n", static_cast<unsigned long>(next));
  bool written = length == 11 && ::pwrite(fd.get(), text, 11, 0) == 11 && ::fsync(fd.get()) == 0;
  ::flock(fd.get(), LOCK_UN);
  if (!written) return std::nullopt;
  return first;
}

struct RecordIds {
  std::mutex mutex;
  ULONG next = 0;
  ULONG limit = 0;
};

RecordIds& recordIds() {
  static RecordIds ids;
  return ids;
}

std::string hexName() {
  std::random_device device;
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string name = "ZT";
  ULONG bits = device();
  for (int i = 0; i < 6; ++i, bits >>= 4) name += digits[bits & 0xF];
  return name;
}

bool validDotExtension(std::string_view ext) {
  if (ext.size() < 2 || ext.size() > 5 || ext.front() != '.') return false;
  for (char c : ext.substr(1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool isQualified(std::string_view name) {
  return name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos ||
         name.find('/') != std::string_view::npos;
}

// A name as a full platform path: relative names against the current
// drive and directory.
std::string qualify(std::string_view name) {
  auto full = pm::dos::qualify(name);
  return full ? *full : std::string();
}

bool copyOut(PSZ out, ULONG cb, const std::string& text) {
  if (text.size() >= cb) return false;
  pm::text::copy({out, cb}, text);
  return true;
}

// Tries name in every directory of a ';' separated list.
std::optional<std::string> searchList(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    auto end = list.find(';');
    std::string dir(list.substr(0, end));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    while (!dir.empty() && dir.front() == ' ') dir.erase(dir.begin());
    if (dir.empty()) continue;
    if (dir.back() != '\\') dir += '\\';
    std::string candidate = qualify(dir + std::string(name));
    if (!candidate.empty() && host::fileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace
}  // namespace zts

using namespace zts;

ZTEXPORT ULONG ztsNewRecordId() try {
  auto idFile = Workbench::instance().with([](std::optional<WorkbenchState>& state) {
    return state ? state->hostFolder / "ZTRECID.DAT" : std::filesystem::path();
  });
  RecordIds& ids = recordIds();
  std::lock_guard lock(ids.mutex);
  if (ids.next == ids.limit) {
    auto first = idFile.empty() ? std::nullopt : reserveBlock(idFile);
    ids.next = first ? *first : (ids.next == 0 ? randomStart() : ids.next);
    ids.limit = ids.next + kIdBlock;
  }
  ULONG id = ids.next++;
  if (id == 0) id = ids.next++;
  return id;
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztsMakeTempFileName(PSZ pszOut, PCSZ pszDotExtension, ULONG, PZTSDLLINFO) try {
  if (!pszOut) return -1;
  pszOut[0] = '\0';
  if (!pszDotExtension || !validDotExtension(pszDotExtension)) return -1;
  auto place = Workbench::instance().with([](std::optional<WorkbenchState>& state) {
    return state ? std::make_pair(state->hostTempDir, state->config.tempDrive)
                 : std::make_pair(std::filesystem::path(), '\0');
  });
  if (place.first.empty()) return -1;
  // The private folder itself, never a link put in its place; the new file
  // is made inside the folder that was checked.
  FileDescriptor folder(::open(place.first.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return -1;
  std::string extension = pm::text::upper(pszDotExtension);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = hexName() + extension;
    int fd = ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    ::close(fd);
    pm::text::copy({pszOut, 260}, std::string(1, place.second) + ":\\" + name);
    return 0;
  }
  return -1;
} catch (...) {
  return -1;
}

ZTEXPORT void ztsFileNamePart(PSZ pszOut, PCSZ pszPath) try {
  if (!pszOut) return;
  if (!pszPath) {
    pszOut[0] = '\0';
    return;
  }
  std::string_view path(pszPath);
  auto cut = path.find_last_of("\\:/");
  std::string_view part = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::memmove(pszOut, part.data(), part.size());
  pszOut[part.size()] = '\0';
} catch (...) {}

ZTEXPORT LONG ztsFindObjectFile(PCSZ pszName, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return 2;
  pszOut[0] = '\0';
  if (!pszName || !*pszName) return 2;
  if (isQualified(pszName)) {
    std::string full = qualify(pszName);
    if (full.empty()) return 2;
    if (host::fileExists(full)) return copyOut(pszOut, cb, full) ? 0 : 2;
    return copyOut(pszOut, cb, full) ? 3 : 2;
  }
  std::string here = qualify(pszName);
  if (!here.empty() && host::fileExists(here)) return copyOut(pszOut, cb, here) ? 0 : 2;
  auto objectPath = Workbench::instance().with(
      [](std::optional<WorkbenchState>& state) { return state ? state->config.objectPath : std::string(); });
  if (auto found = searchList(objectPath, pszName)) return copyOut(pszOut, cb, *found) ? 0 : 2;
  return !here.empty() && copyOut(pszOut, cb, here) ? 3 : 2;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsFindTypedFile(PCSZ pszName, PCSZ pszType, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return -1;
  pszOut[0] = '\0';
  if (!pszName || !*pszName) return -1;
  if (isQualified(pszName)) {
    std::string full = qualify(pszName);
    return !full.empty() && host::fileExists(full) && copyOut(pszOut, cb, full) ? 0 : -1;
  }
  std::string_view name(pszName);
  std::string type = pszType ? std::string(pszType) : std::string();
  if (type.empty()) {
    auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) type = std::string(name.substr(dot + 1));
  }
  auto lists = Workbench::instance().with([&](std::optional<WorkbenchState>& state) {
    std::vector<std::string> result;
    if (!state) return result;
    for (const auto& c : state->config.classes)
      if (!type.empty() && (pm::text::equalsNoCase(c.extension, type) || pm::text::equalsNoCase(c.name, type)))
        result.push_back(c.directories);
    const auto& config = state->config;
    std::string working = config.workingDir;
    if (working.empty() && config.workbenchDrive) working = std::string(1, config.workbenchDrive) + ":\\";
    result.push_back(working);
    result.push_back(config.objectPath);
    return result;
  });
  for (const auto& list : lists)
    if (auto found = searchList(list, name)) return copyOut(pszOut, cb, *found) ? 0 : -1;
  std::string here = qualify(name);
  if (!here.empty() && host::fileExists(here)) return copyOut(pszOut, cb, here) ? 0 : -1;
  return -1;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsQualifyFile(PCSZ pszName, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return -1;
  pszOut[0] = '\0';
  if (!pszName || !*pszName) return -1;
  std::string here = qualify(pszName);
  if (!here.empty() && host::fileExists(here)) return copyOut(pszOut, cb, here) ? 0 : -1;
  if (isQualified(pszName)) return -1;
  std::string_view name(pszName);
  auto dot = name.find_last_of('.');
  std::string extension = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
  auto lists = Workbench::instance().with([&](std::optional<WorkbenchState>& state) {
    std::vector<std::string> result;
    if (!state) return result;
    const auto& config = state->config;
    if (!extension.empty()) {
      for (const auto& c : config.classes)
        if (pm::text::equalsNoCase(c.extension, extension)) result.push_back(c.directories);
      for (const auto& e : config.extensions)
        if (pm::text::equalsNoCase(e.extension, extension)) result.push_back(e.directories);
    }
    result.push_back(config.workingDir);
    return result;
  });
  for (const auto& list : lists)
    if (auto found = searchList(list, name)) return copyOut(pszOut, cb, *found) ? 0 : -1;
  return -1;
} catch (...) {
  if (pszOut && cb) pszOut[0] = '\0';
  return -1;
}
