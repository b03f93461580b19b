// Files: open, read, write, seek, information, copy, delete, move, folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>

#include "control_internal.h"

namespace fs = std::filesystem;
using pm::dos::detail::Resolved;

namespace pm::dos::detail {
namespace {

// Carries out the platform's file calls on the host's descriptors. An opening resolves the name,
// checks sharing by device and inode, and records the descriptor here under a new handle; the
// transfer, seek, size, status and close calls then start from that handle. The calls that take
// names resolve them anew, and those that replace, remove or rename a single file ask isOpenFile
// first, because the host would let it happen. One mutex guards the table of openings, and the
// transfers hold it only while they look up the descriptor.
struct OpenFile {
  int fd = -1;
  ULONG access = OPEN_ACCESS_READONLY;
  ULONG share = OPEN_SHARE_DENYNONE;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // the file's name on the host, for its attributes
};

// OPEN_ACCESS_READWRITE passes both this test and writes, so each of the two excludes just the one
// mode that lacks its right.
bool reads(ULONG access) { return access != OPEN_ACCESS_WRITEONLY; }
bool writes(ULONG access) { return access != OPEN_ACCESS_READONLY; }
bool deniesRead(ULONG share) { return share == OPEN_SHARE_DENYREAD || share == OPEN_SHARE_DENYREADWRITE; }
bool deniesWrite(ULONG share) { return share == OPEN_SHARE_DENYWRITE || share == OPEN_SHARE_DENYREADWRITE; }

class FileTable {
 public:
  static FileTable& instance() {
    static FileTable table;
    return table;
  }

  // Guards files and next. It is not recursive, so code that holds it may use findFile or
  // conflicts but not isOpenFile, which locks it again.
  std::mutex mutex;
  std::map<HFILE, OpenFile> files;
  // Handles count up from here and DosClose gives no number back, so a handle used after its close
  // is not found instead of reaching a newer file.
  HFILE next = 0x100;

  // With the mutex held: whether a new opening conflicts with those there are.
  bool conflicts(const struct stat& st, ULONG access, ULONG share) const {
    for (const auto& [h, f] : files) {
      // Device and inode identify the file, so two openings through different names still meet
      // here.
      if (f.device != st.st_dev || f.inode != st.st_ino) continue;
      // The test runs both ways: what earlier openings deny against the new access, then what the
      // new one denies against their access. If a file is open with OPEN_SHARE_DENYWRITE, a new
      // read-only opening that denies nothing passes, while a new write-only one conflicts.
      if ((deniesRead(f.share) && reads(access)) || (deniesWrite(f.share) && writes(access)) ||
          (deniesRead(share) && reads(f.access)) || (deniesWrite(share) && writes(f.access)))
        return true;
    }
    return false;
  }
};

// Also receives the value of a std::error_code from the filesystem library, which on a POSIX host
// is an errno number. Codes not listed end as ERROR_ACCESS_DENIED, so a failure can never turn
// into NO_ERROR here.
APIRET fromErrno(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
    case EINVAL:
      return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Converts to the host's local time, in steps of two seconds: 14:30:45 on 3 May 2024 gives year
// 44, month 5, day 3, hours 14, minutes 30 and twosecs 22.
void toPlatformTime(const timespec& ts, FDATE& date, FTIME& time) {
  std::tm tm{};
  const time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {  // the platform's dates begin in 1980
    date = FDATE{1, 1, 0};
    time = FTIME{0, 0, 0};
    return;
  }
  // The year is kept as an offset from 1980 that may not pass 127, so 2107 is the last one that
  // can be expressed.
  if (year > 1980 + 127) year = 1980 + 127;
  date.day = static_cast<USHORT>(tm.tm_mday);
  date.month = static_cast<USHORT>(tm.tm_mon + 1);
  date.year = static_cast<USHORT>(year - 1980);
  time.twosecs = static_cast<USHORT>(tm.tm_sec / 2);
  time.minutes = static_cast<USHORT>(tm.tm_min);
  time.hours = static_cast<USHORT>(tm.tm_hour);
}

// Saturates instead of wrapping: -5 gives 0, and a size of 5368709120 gives 4294967295 rather than
// the misleading 1073741824.
ULONG clampUlong(long long v) { return v < 0 ? 0 : v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<ULONG>(v); }

// The caller must hold the table's mutex and keep it while using the pointer. Other insertions do
// not move a map's elements, but DosClose erases them.
OpenFile* findFile(HFILE h) {
  auto& files = FileTable::instance().files;
  auto it = files.find(h);
  return it == files.end() ? nullptr : &it->second;
}

// The descriptor behind a handle that was opened for the access a transfer
// needs; the transfer itself runs without the table's lock.
APIRET descriptorFor(HFILE h, bool (*allowed)(ULONG access), int& fd) {
  std::lock_guard lock(FileTable::instance().mutex);
  const OpenFile* f = findFile(h);
  if (f == nullptr) return ERROR_INVALID_HANDLE;
  if (!allowed(f->access)) return ERROR_ACCESS_DENIED;
  fd = f->fd;
  return NO_ERROR;
}

// The name the caller gave for the last component (resolve spells existing
// names as the host does; a rename to another case needs the given one).
std::string givenLastName(std::string_view path) {
  // The colon counts as a separator too, so "C:Notes.txt" gives "Notes.txt", just as
  // "C:\Docs\Notes.txt" does.
  const auto sep = path.find_last_of("\\/:");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// Compares whole components without regard to case: C:\Docs\Old is inside C:\docs, but C:\Docs2 is
// not. A folder counts as inside itself, and a drive's root, having no parts, contains everything
// on that drive.
bool inside(const Resolved& inner, const Resolved& outer) {
  if (inner.drive != outer.drive || inner.parts.size() < outer.parts.size()) return false;
  for (std::size_t i = 0; i < outer.parts.size(); ++i)
    if (!pm::text::equalsNoCase(inner.parts[i], outer.parts[i])) return false;
  return true;
}

// The hidden sibling a copy is built in before it is renamed over `to`.
fs::path copySibling(const fs::path& to) {
  // Staying in the target's folder keeps the final rename within one directory. For report.txt and
  // process 812 the name is .report.txt.copy-812; the leading dot makes attributesOf report it as
  // hidden.
  return to.parent_path() / ("." + to.filename().string() + ".copy-" + std::to_string(::getpid()));
}

// The source and the target of a copy or move, with the source's status;
// the source must exist.
APIRET resolveTransfer(PCSZ pszOld, PCSZ pszNew, Resolved& from, Resolved& to, struct stat& src) {
  // The source is resolved first, so when both names are bad the caller gets the source's error.
  if (pszOld == nullptr || pszNew == nullptr) return ERROR_INVALID_PARAMETER;
  if (APIRET rc = resolve(pszOld, from)) return rc;
  if (APIRET rc = resolve(pszNew, to)) return rc;
  if (!from.exists || !hostStat(from.host, src)) return missingError(from);
  return NO_ERROR;
}

APIRET copyFileAtomically(const fs::path& from, const fs::path& to) {
  const fs::path temp = copySibling(to);
  std::error_code ec;
  // Overwriting is allowed for the temporary name only, so a leftover from an earlier copy under
  // the same process number does not block this one.
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  // The rename puts the finished copy in place in one step; until then an existing target keeps
  // its old content, and a failed copy leaves it as it was.
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    // A separate code keeps the removal from overwriting the error that is to be reported.
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fromErrno(ec.value());
  }
  return NO_ERROR;
}

}  // namespace

ULONG attributesOf(const std::string& name, const struct stat& st) {
  ULONG attr = FILE_NORMAL;
  if (S_ISDIR(st.st_mode))
    attr |= FILE_DIRECTORY;
  else if (!S_ISREG(st.st_mode))
    attr |= FILE_SYSTEM;
  // Only the owner's write bit counts; DosOpen, DosCopy and DosDelete test the same bit before
  // they change a file.
  if ((st.st_mode & S_IWUSR) == 0) attr |= FILE_READONLY;
  // A leading dot stands for the hidden attribute, except in "." and "..", which are the folder
  // itself and its parent.
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= FILE_HIDDEN;
  return attr;
}

void fillStatus(const struct stat& st, ULONG attributes, FILESTATUS3& out) {
  out = FILESTATUS3{};
  toPlatformTime(st.st_mtim, out.fdateCreation, out.ftimeCreation);  // the host keeps no creation time
  toPlatformTime(st.st_atim, out.fdateLastAccess, out.ftimeLastAccess);
  toPlatformTime(st.st_mtim, out.fdateLastWrite, out.ftimeLastWrite);
  const bool folder = (attributes & FILE_DIRECTORY) != 0;
  out.cbFile = folder ? 0 : clampUlong(st.st_size);
  // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks give
  // 4096. A sparse file can have less allocated than its cbFile.
  out.cbFileAlloc = folder ? 0 : clampUlong(static_cast<long long>(st.st_blocks) * 512);
  out.attrFile = attributes;
}

// Takes the table's mutex itself, so it must not be called with that mutex held. It finds openings
// made through handles of this table, not those of other processes.
bool isOpenFile(const struct stat& st) {
  auto& table = FileTable::instance();
  std::lock_guard lock(table.mutex);
  for (const auto& [h, f] : table.files)
    if (f.device == st.st_dev && f.inode == st.st_ino) return true;
  return false;
}

}  // namespace pm::dos::detail

using namespace pm::dos::detail;

namespace {

// A countdown of injected failures: skip calls pass, then count calls fail.
class FaultPlan {
 public:
  // Replaces whatever was left of the previous plan; a count of 0 switches the failures off.
  void set(std::uint32_t skip, std::uint32_t count) {
    std::lock_guard lock(mutex_);
    skip_ = skip;
    count_ = count;
  }
  bool next() {
    std::lock_guard lock(mutex_);
    // With skip 2 and count 1, the first two calls return false, the third true, and later ones
    // false again. The skips are used up only while failures are still pending.
    if (count_ == 0) return false;
    if (skip_ > 0) {
      --skip_;
      return false;
    }
    --count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::uint32_t skip_ = 0;
  std::uint32_t count_ = 0;
};

FaultPlan& openFaults() {
  static FaultPlan plan;
  return plan;
}
FaultPlan& writeFaults() {
  static FaultPlan plan;
  return plan;
}

}  // namespace

void pm::dos::failFileOpens(std::uint32_t skip, std::uint32_t count) { openFaults().set(skip, count); }
void pm::dos::shortenFileWrites(std::uint32_t skip, std::uint32_t count) { writeFaults().set(skip, count); }

APIRET DosOpen(PCSZ pszFileName, HFILE* pHf, ULONG* pulAction, ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
               ULONG fsOpenMode, PVOID peaop2) {
  (void)peaop2;
  if (pszFileName == nullptr || pHf == nullptr || pulAction == nullptr) return ERROR_INVALID_PARAMETER;
  // Stands before the name is resolved, so an opening that would fail anyway also uses up a step
  // of the plan.
  if (openFaults().next()) return ERROR_ACCESS_DENIED;
  // The low four bits say what to do with an existing file, the next four what to do when there is
  // none. In fsOpenMode the access takes the low three bits and the sharing mode bits 4 to 6.
  const ULONG ifExists = fsOpenFlags & 0x0F;
  const ULONG ifNew = fsOpenFlags & 0xF0;
  const ULONG access = fsOpenMode & 0x07;
  ULONG share = fsOpenMode & 0x70;
  if (share == 0) share = OPEN_SHARE_DENYNONE;
  if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || (ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW) ||
      access > OPEN_ACCESS_READWRITE || fsOpenFlags == 0)
    return ERROR_INVALID_PARAMETER;

  Resolved r;
  if (APIRET rc = resolve(pszFileName, r)) return rc;
  if (r.parts.empty()) return ERROR_ACCESS_DENIED;

  auto& table = FileTable::instance();
  // Held until the handle is recorded, so that two threads cannot both pass the conflict check for
  // one file before either is in the table.
  std::lock_guard lock(table.mutex);
  int fd = -1;
  ULONG action = 0;
  if (r.exists) {
    struct stat st {};
    if (!hostStat(r.host, st)) return ERROR_FILE_NOT_FOUND;
    // Folders, and devices or pipes (which could block the caller), are no files.
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
    const bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
    if ((writes(access) || replace) && (st.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
    // Replacing changes the content whatever access was asked for, so it is checked as read-write:
    // a read-only opening that replaces still fails if another one denies writing.
    if (table.conflicts(st, replace ? OPEN_ACCESS_READWRITE : access, share)) return ERROR_SHARING_VIOLATION;
    // ftruncate needs a writable descriptor, hence O_RDWR for a replacement even with read-only
    // access. The table keeps the access asked for, so DosWrite still refuses such a handle.
    const int flags = (access == OPEN_ACCESS_READONLY && !replace)  ? O_RDONLY
                      : access == OPEN_ACCESS_WRITEONLY && !replace ? O_WRONLY
                                                                    : O_RDWR;
    fd = ::open(r.host.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno);
    if (replace) {
      if (::ftruncate(fd, cbFile) != 0) {
        // close may change errno, so the cause is saved first.
        const int e = errno;
        ::close(fd);
        return fromErrno(e);
      }
      action = FILE_TRUNCATED;
    } else {
      action = FILE_EXISTED;
    }
  } else {
    if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
    if (ifNew != OPEN_ACTION_CREATE_IF_NEW) return ERROR_OPEN_FAILED;
    // As with a replacement, a new file opened read-only gets O_RDWR, because setting its initial
    // size needs write access.
    const int flags = access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    // O_EXCL catches a file that appeared after the name was resolved; it is reported as
    // ERROR_OPEN_FAILED and not opened by mistake.
    fd = ::open(r.host.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? ERROR_OPEN_FAILED : fromErrno(errno);
    if (cbFile > 0 && ::ftruncate(fd, cbFile) != 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(r.host.c_str());
      return fromErrno(e);
    }
    // Done after the opening because permission bits are checked when a file is opened: the
    // creator can still write through this handle, while later openings for writing are refused.
    if (ulAttribute & FILE_READONLY) {
      struct stat st {};
      if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    action = FILE_CREATED;
  }
  struct stat st {};
  ::fstat(fd, &st);
  const HFILE h = table.next++;
  // Device and inode come from the open descriptor, so they belong to the file actually opened.
  // The name is kept because DosQueryFileInfo needs it to tell a hidden file.
  table.files[h] = OpenFile{fd, access, share, st.st_dev, st.st_ino, r.parts.back()};
  *pHf = h;
  *pulAction = action;
  return NO_ERROR;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, ULONG* pcbActual) {
  if (pcbActual == nullptr || (pBuffer == nullptr && cbRead > 0)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  int fd = -1;
  if (const APIRET rc = descriptorFor(hFile, reads, fd)) return rc;
  auto* p = static_cast<char*>(pBuffer);
  ULONG done = 0;
  // A single read may return less than asked, so this goes on until the buffer is full or the file
  // ends. At the end of the file the call succeeds with a count of 0.
  while (done < cbRead) {
    const ssize_t n = ::read(fd, p + done, cbRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_READ_FAULT;
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  *pcbActual = done;
  return NO_ERROR;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, ULONG* pcbActual) {
  if (pcbActual == nullptr || (pBuffer == nullptr && cbWrite > 0)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  int fd = -1;
  if (const APIRET rc = descriptorFor(hFile, writes, fd)) return rc;
  // An injected failure still returns NO_ERROR, and only the count shows it: of 5 bytes asked for,
  // 2 are written. The plan advances only for calls with a valid, writable handle.
  if (writeFaults().next()) cbWrite /= 2;
  const auto* p = static_cast<const char*>(pBuffer);
  ULONG done = 0;
  while (done < cbWrite) {
    const ssize_t n = ::write(fd, p + done, cbWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *pcbActual = done;
      return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    }
    done += static_cast<ULONG>(n);
  }
  *pcbActual = done;
  return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, ULONG* pibActual) {
  if (method > FILE_END) return ERROR_INVALID_FUNCTION;
  std::lock_guard lock(FileTable::instance().mutex);
  OpenFile* f = findFile(hFile);
  if (f == nullptr) return ERROR_INVALID_HANDLE;
  // Stays 0 for the remaining method, which counts from the start of the file.
  long long from = 0;
  if (method == FILE_CURRENT) {
    from = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return ERROR_INVALID_HANDLE;
    from = st.st_size;
  }
  const long long target = from + ib;
  // Checked before the pointer moves, so a refused seek leaves it in place. In a file of 100
  // bytes, -10 from FILE_END gives 90, while -101 gives a target of -1 and fails.
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  if (::lseek(f->fd, target, SEEK_SET) < 0) return ERROR_INVALID_FUNCTION;
  // The pointer may stand beyond what a ULONG holds; then the largest ULONG is reported.
  if (pibActual) *pibActual = clampUlong(target);
  return NO_ERROR;
}

APIRET DosSetFileSize(HFILE hFile, ULONG cbSize) {
  std::lock_guard lock(FileTable::instance().mutex);
  OpenFile* f = findFile(hFile);
  if (f == nullptr) return ERROR_INVALID_HANDLE;
  if (!writes(f->access)) return ERROR_ACCESS_DENIED;
  // Bytes added by growing read as zero, and the file pointer does not move, even if it now lies
  // past the end.
  return ::ftruncate(f->fd, cbSize) == 0 ? NO_ERROR : fromErrno(errno);
}

APIRET DosClose(HFILE hFile) {
  auto& table = FileTable::instance();
  std::lock_guard lock(table.mutex);
  auto it = table.files.find(hFile);
  if (it == table.files.end()) return ERROR_INVALID_HANDLE;
  ::close(it->second.fd);
  // Erasing the entry also ends its sharing mode, so openings it blocked can succeed from now on.
  table.files.erase(it);
  return NO_ERROR;
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  if (pszPathName == nullptr || pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYFULLNAME) return ERROR_INVALID_LEVEL;
  Resolved r;
  if (APIRET rc = resolve(pszPathName, r)) return rc;
  // Answered from the resolved name alone, so a file that does not exist has a full name too. The
  // size check counts the terminating zero.
  if (ulInfoLevel == FIL_QUERYFULLNAME) {
    const std::string full = platformText(r.drive, r.parts);
    if (cbInfoBuf < full.size() + 1) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pInfoBuf, full.c_str(), full.size() + 1);
    return NO_ERROR;
  }
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  struct stat st {};
  if (!r.exists || !hostStat(r.host, st)) return missingError(r);
  FILESTATUS3 status;
  // A drive's root has no last component; the empty name keeps it from being taken as hidden.
  fillStatus(st, attributesOf(r.parts.empty() ? std::string{} : r.parts.back(), st), status);
  std::memcpy(pInfoBuf, &status, sizeof status);
  return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  if (pInfo == nullptr) return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  std::lock_guard lock(FileTable::instance().mutex);
  OpenFile* f = findFile(hf);
  if (f == nullptr) return ERROR_INVALID_HANDLE;
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return ERROR_INVALID_HANDLE;
  FILESTATUS3 status;
  fillStatus(st, attributesOf(f->name, st), status);
  std::memcpy(pInfo, &status, sizeof status);
  return NO_ERROR;
}

APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG ulOptions) {
  Resolved from, to;
  struct stat src {};
  if (APIRET rc = resolveTransfer(pszOld, pszNew, from, to, src)) return rc;
  if (!to.parentExists) return ERROR_PATH_NOT_FOUND;
  if (to.parts.empty()) return ERROR_ACCESS_DENIED;
  const bool replace = (ulOptions & DCPY_EXISTING) != 0;
  struct stat dst {};
  // dst is filled only when this is true, so the tests below look at targetExists first.
  const bool targetExists = to.exists && hostStat(to.host, dst);
  if (targetExists && !replace) return ERROR_FILE_EXISTS;

  if (S_ISDIR(src.st_mode)) {
    // Copying a folder into its own subtree would make the copy part of what is being copied.
    if (inside(to, from)) return ERROR_ACCESS_DENIED;
    if (targetExists && !S_ISDIR(dst.st_mode)) return ERROR_ACCESS_DENIED;
    std::error_code ec;
    if (targetExists) {  // merge into the folder there
      fs::copy(from.host, to.host, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      return ec ? fromErrno(ec.value()) : NO_ERROR;
    }
    // A new tree is built under the temporary name, so a copy that fails halfway does not appear
    // under the target's name.
    const fs::path temp = copySibling(to.host);
    fs::copy(from.host, temp, fs::copy_options::recursive, ec);
    if (!ec) fs::rename(temp, to.host, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(temp, ignored);
      return fromErrno(ec.value());
    }
    return NO_ERROR;
  }
  if (targetExists) {
    // The final rename needs no write permission on the file it replaces, so a read-only target
    // has to be refused here.
    if (S_ISDIR(dst.st_mode) || (dst.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
    // Must come before the check for open files: copying an open file onto itself succeeds without
    // touching it.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return NO_ERROR;  // a file onto itself
    if (isOpenFile(dst)) return ERROR_SHARING_VIOLATION;
  }
  return copyFileAtomically(from.host, to.host);
}

APIRET DosDelete(PCSZ pszFile) {
  if (pszFile == nullptr) return ERROR_INVALID_PARAMETER;
  Resolved r;
  if (APIRET rc = resolve(pszFile, r)) return rc;
  struct stat st {};
  if (!r.exists || !hostStat(r.host, st)) return missingError(r);
  // unlink looks at the folder's permissions and not the file's, so the read-only attribute has to
  // be enforced here.
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  // The host would remove the name and let open handles go on with a nameless file.
  if (isOpenFile(st)) return ERROR_SHARING_VIOLATION;
  return ::unlink(r.host.c_str()) == 0 ? NO_ERROR : fromErrno(errno);
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
  Resolved from, to;
  struct stat src {};
  if (APIRET rc = resolveTransfer(pszOld, pszNew, from, to, src)) return rc;
  if (from.parts.empty() || to.parts.empty()) return ERROR_ACCESS_DENIED;
  if (from.drive != to.drive) return ERROR_NOT_SAME_DEVICE;
  if (!to.parentExists) return ERROR_PATH_NOT_FOUND;
  fs::path target = to.host;
  struct stat dst {};
  bool sameEntry = false;
  if (to.exists && hostStat(to.host, dst)) {
    // Only the same entry under another case may be "replaced": a rename.
    if (dst.st_dev != src.st_dev || dst.st_ino != src.st_ino) return ERROR_ACCESS_DENIED;
    // To rename readme.txt to README.TXT, resolve finds the existing entry and spells it
    // readme.txt, which would make the rename do nothing; the caller's own spelling is put back.
    target = to.host.parent_path() / givenLastName(pszNew);
    sameEntry = true;
  }
  // inside is also true for a folder and itself, so a mere change of case has to be exempted.
  if (S_ISDIR(src.st_mode) && !sameEntry && inside(to, from)) return ERROR_ACCESS_DENIED;
  // Folders need no check of their own, as DosOpen gives out handles for regular files only.
  if (!S_ISDIR(src.st_mode) && isOpenFile(src)) return ERROR_SHARING_VIOLATION;
  return ::rename(from.host.c_str(), target.c_str()) == 0 ? NO_ERROR : fromErrno(errno);
}

APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2) {
  (void)peaop2;
  if (pszDirName == nullptr) return ERROR_INVALID_PARAMETER;
  Resolved r;
  if (APIRET rc = resolve(pszDirName, r)) return rc;
  // The same code as fromErrno gives for EEXIST, so a folder created by someone else in the
  // meantime is reported alike.
  if (r.exists) return ERROR_ACCESS_DENIED;
  if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
  return ::mkdir(r.host.c_str(), 0777) == 0 ? NO_ERROR : fromErrno(errno);
}

APIRET DosDeleteDir(PCSZ pszDir) {
  if (pszDir == nullptr) return ERROR_INVALID_PARAMETER;
  Resolved r;
  if (APIRET rc = resolve(pszDir, r)) return rc;
  struct stat st {};
  if (!r.exists || !hostStat(r.host, st) || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (r.parts.empty()) return ERROR_ACCESS_DENIED;
  if (isCurrentDirectory(r)) return ERROR_CURRENT_DIRECTORY;
  // rmdir removes empty folders only; one with content comes back as ERROR_ACCESS_DENIED through
  // ENOTEMPTY.
  return ::rmdir(r.host.c_str()) == 0 ? NO_ERROR : fromErrno(errno);
}
