// Temporary host files and folders that live only as long as their creator.
//
// A creator makes the entry under a name beginning with a prefix and holds an
// exclusive lock on it (flock) for as long as it needs the entry; the lock
// goes with the process, so a creator that was killed leaves an entry nobody
// holds. sweepAbandoned removes such entries: a later run calls it before it
// makes its own, and never touches an entry whose creator still lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pm::host {

// An open descriptor holding the creator's lock; closing it ends the lock.
class CreatorLock {
 public:
  CreatorLock() = default;
  explicit CreatorLock(int fd) : fd_(fd) {}
  ~CreatorLock();
  CreatorLock(CreatorLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CreatorLock& operator=(CreatorLock&& other) noexcept;
  CreatorLock(const CreatorLock&) = delete;
  CreatorLock& operator=(const CreatorLock&) = delete;

  int fd() const { return fd_; }
  // Ends the lock now (closes the descriptor); false when closing failed.
  bool release();

 private:
  int fd_ = -1;
};

struct LockedEntry {
  std::filesystem::path path;
  CreatorLock lock;  // for a file, the descriptor is open for writing
};

// A new empty file (mode 0600) or folder (mode 0700) in `folder`, named
// prefix + six random characters, locked by the caller. Nothing on failure.
std::optional<LockedEntry> makeLockedFile(const std::filesystem::path& folder, std::string_view prefix);
std::optional<LockedEntry> makeLockedFolder(const std::filesystem::path& folder, std::string_view prefix);

enum class EntryKind { File, Folder };

// Removes every file (or folder) of this user in `folder` named as the
// functions above name them with that prefix and whose lock nobody holds.
// Symbolic links and entries of the other kind are left alone.
// -> the entries removed.
int sweepAbandoned(const std::filesystem::path& folder, std::string_view prefix, EntryKind kind);

}  // namespace pm::host
