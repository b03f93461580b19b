// Temporary host entries locked by their creators, and the sweep of those
// whose creators are gone.
#include "pm/host_temp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace pm::host {
namespace {

constexpr int kAttempts = 16;

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Waits for the lock: a sweeper may hold it for a moment. Then checks that
// the name still leads to the entry: a sweeper that came between making it
// and locking it may have removed it.
bool lockAndConfirm(int fd, const fs::path& path) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  struct stat held = {};
  struct stat named = {};
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 && sameEntry(held, named);
}

constexpr std::size_t kRandomChars = 6;  // the "XXXXXX" of the name template

// A name as templateIn makes them: the prefix and six letters or digits.
bool madeHere(const std::string& name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomChars || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::string templateIn(const fs::path& folder, std::string_view prefix) {
  return (folder.empty() ? fs::path(".") : folder).string() + "/" + std::string(prefix) + "XXXXXX";
}

}  // namespace

CreatorLock::~CreatorLock() { release(); }

CreatorLock& CreatorLock::operator=(CreatorLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool CreatorLock::release() {
  if (fd_ < 0) return true;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

std::optional<LockedEntry> makeLockedFile(const fs::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = templateIn(folder, prefix);
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    CreatorLock lock(fd);
    if (lockAndConfirm(fd, path)) return LockedEntry{fs::path(path), std::move(lock)};
  }
  return std::nullopt;
}

std::optional<LockedEntry> makeLockedFolder(const fs::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = templateIn(folder, prefix);
    if (!::mkdtemp(path.data())) return std::nullopt;  // mode 0700
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) continue;  // swept before it was locked
    if (fd < 0) {
      ::rmdir(path.c_str());
      return std::nullopt;
    }
    CreatorLock lock(fd);
    if (lockAndConfirm(fd, path)) return LockedEntry{fs::path(path), std::move(lock)};
  }
  return std::nullopt;
}

int sweepAbandoned(const fs::path& folder, std::string_view prefix, EntryKind kind) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return 0;
  int removed = 0;
  for (const fs::directory_entry& entry : it) {
    const fs::path path = entry.path();
    if (!madeHere(path.filename().string(), prefix)) continue;
    struct stat named = {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_uid != ::geteuid()) continue;
    const bool isFolder = kind == EntryKind::Folder;
    if (isFolder ? !S_ISDIR(named.st_mode) : !S_ISREG(named.st_mode)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0) continue;
    CreatorLock lock(fd);
    struct stat held = {};
    // A lock someone holds: its creator lives.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !sameEntry(held, named)) continue;
    std::error_code removeError;
    if (isFolder ? fs::remove_all(path, removeError) != static_cast<std::uintmax_t>(-1) && !removeError
                 : ::unlink(path.c_str()) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace pm::host
