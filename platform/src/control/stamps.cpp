// File stamps: one stat that tells which file a path names and whether it
// changed since.
#include <sys/stat.h>
#include <time.h>

#include "pm/dos.h"

namespace pm::dos {
namespace {

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

bool FileStamp::settled() const {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  constexpr std::int64_t kMargin = 100'000'000;  // 100 ms: several clock ticks
  const std::int64_t limit = nanoseconds(now) - kMargin;
  return modified < limit && changed < limit;
}

std::optional<FileStamp> stampOf(const std::filesystem::path& hostFile) {
  struct stat st {};
  if (::stat(hostFile.c_str(), &st) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.mode = st.st_mode;
  stamp.modified = nanoseconds(st.st_mtim);
  stamp.changed = nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace pm::dos
