// The host files behind object files: paths, stats, atomic writes and the
// database header.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pm/dos.h"
#include "pm/host_temp.h"
#include "store_parts.h"

namespace dblstore {

namespace {

bool syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

constexpr const char* kCopyPrefix = ".dblcopy-";

// The process's file mode creation mask, read without changing it (the
// umask call would change it for every thread meanwhile).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

}  // namespace

std::optional<fs::path> mapPath(PCSZ platformPath, ULONG* error) {
  if (error) *error = DBL_ERR_FILE_NOT_FOUND;
  if (platformPath == nullptr || *platformPath == '\0') return std::nullopt;
  APIRET rc = NO_ERROR;
  auto host = pm::dos::hostPath(platformPath, &rc);
  if (!host && error && rc != NO_ERROR) *error = rc;
  return host;
}

ULONG accessErrorOf(int err) {
  switch (err) {
    case ENOENT:
      return DBL_ERR_FILE_NOT_FOUND;
    case ENOTDIR:
      return 3;
    default:
      return DBL_ERR_ACCESS;
  }
}

// Writes bytes beside the target, flushes them to disk and renames them over
// it. The copy is locked while it is written, so that the copies of writers
// killed on the way, and only those, are swept away by the next one. It takes
// the mode of the file it replaces; a new file gets the mode the umask gives.
bool writeAtomically(const fs::path& target, std::span<const std::byte> bytes) {
  const fs::path dir = target.parent_path();
  pm::host::sweepAbandoned(dir, kCopyPrefix, pm::host::EntryKind::File);
  auto copy = pm::host::makeLockedFile(dir, kCopyPrefix);
  if (!copy) return false;
  const std::string tmpl = copy->path.string();
  const int fd = copy->lock.fd();
  struct stat old {};
  const mode_t mode =
      ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : (0666 & ~currentUmask());
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = ok && ::rename(tmpl.c_str(), target.c_str()) == 0;
  ok = copy->lock.release() && ok;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return false;
  }
  syncDirectory(dir);
  return true;
}

HostStat statHost(const fs::path& host) {
  HostStat out;
  const auto stamp = pm::dos::stampOf(host);
  if (!stamp) return out;
  out.exists = true;
  out.regular = S_ISREG(stamp->mode);
  out.directory = S_ISDIR(stamp->mode);
  out.stamp = *stamp;
  return out;
}

FileIdentity identityOf(const FileStamp& stamp) { return {stamp.device, stamp.inode}; }

// The 100-byte database header as the connection sees it now, read through
// the connection's own file (another descriptor of the file, closed again,
// would drop the process's locks on it). It holds the file change counter
// that every commit advances and the schema cookie.
bool readDatabaseHeader(File& f, DatabaseHeader& header) {
  {
    // A read of the file (the statement dblReadHeader uses next) takes the lock.
    Query q = f.query(kSelectHeader);
    const int rc = q->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
  }
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(f.db->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr)
    return false;
  return file->pMethods->xRead(file, header.data(), static_cast<int>(header.size()), 0) == SQLITE_OK;
}

}  // namespace dblstore
