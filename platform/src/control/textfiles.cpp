// C-runtime-style file helpers taking platform paths, and atomic writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "control_internal.h"

namespace fs = std::filesystem;
using pm::dos::detail::Resolved;

namespace pm::dos {
namespace {

// A text stream over a host file: CR LF read as LF, LF written as CR LF.
// Reading takes the file in large chunks and folds them run by run: the
// text between two CRs is copied whole.
struct TextCookie {
  static constexpr std::size_t kChunk = 1 << 16;
  int fd = -1;
  bool pendingCr = false;  // a CR read at the end of a chunk, its LF not yet seen
  bool atEnd = false;
  std::unique_ptr<char[]> raw = std::make_unique<char[]>(kChunk);
  // The unread bytes are raw[rawAt, rawEnd). Equal indexes mean the chunk is used up and textRead
  // has to refill it.
  std::size_t rawAt = 0;
  std::size_t rawEnd = 0;
};

// Repeats a read that a signal interrupted. One successful read is enough to return, so the count
// may be below size; 0 is the end of the file and -1 leaves errno set.
ssize_t readAll(int fd, char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Folds the chunk's bytes into out until either runs out; returns the bytes written.
std::size_t foldInto(TextCookie& c, char* out, std::size_t room) {
  std::size_t written = 0;
  while (written < room && c.rawAt < c.rawEnd) {
    // The CR was consumed earlier, perhaps from the previous chunk, and is not in out yet. With CR
    // CR LF the first CR is written here, the second is not consumed and sets the flag again on
    // the next turn, and the LF then replaces it: the result is CR LF.
    if (c.pendingCr) {
      c.pendingCr = false;
      if (c.raw[c.rawAt] == '\n') {
        out[written++] = '\n';
        ++c.rawAt;
      } else {
        out[written++] = '\r';  // a lone CR stays
      }
      continue;
    }
    // Bounded by the room as well as by the chunk, so the copy below can pass neither end.
    const std::size_t span = std::min(room - written, c.rawEnd - c.rawAt);
    const char* from = c.raw.get() + c.rawAt;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', span));
    const std::size_t run = cr ? static_cast<std::size_t>(cr - from) : span;
    std::memcpy(out + written, from, run);
    written += run;
    c.rawAt += run;
    if (cr) {
      ++c.rawAt;
      // The CR takes no room in out yet. A chunk whose only remaining byte is a CR therefore
      // yields 0 bytes, which textRead must not take for the end of the file.
      c.pendingCr = true;
    }
  }
  return written;
}

// Read callback of the stream. A result of 0 means end of file to stdio, so the loop refills and
// folds until there is at least one byte or the file has really ended.
ssize_t textRead(void* cookie, char* buf, std::size_t size) {
  auto* c = static_cast<TextCookie*>(cookie);
  std::size_t written = 0;
  while (written == 0 && size > 0) {
    if (c->rawAt == c->rawEnd) {
      if (c->atEnd) break;
      const ssize_t n = readAll(c->fd, c->raw.get(), TextCookie::kChunk);
      if (n < 0) return -1;
      c->rawAt = 0;
      c->rawEnd = static_cast<std::size_t>(n);
      if (n == 0) {
        // Later calls then return 0 without another read. The held CR goes out as it is, since no
        // LF can follow, and it has room because the loop runs only while written is 0 and size is
        // not.
        c->atEnd = true;
        if (c->pendingCr) {  // the file ends in a CR
          c->pendingCr = false;
          buf[written++] = '\r';
        }
        break;
      }
    }
    written += foldInto(*c, buf + written, size - written);
  }
  return static_cast<ssize_t>(written);
}

// Write callback of the stream. Every LF gains a CR, even one that already has a CR before it,
// which is where this differs from writeTextFile.
ssize_t textWrite(void* cookie, const char* buf, std::size_t size) {
  auto* c = static_cast<TextCookie*>(cookie);
  std::string text;
  text.reserve(size + size / 8);
  for (std::size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n') text += '\r';
    text += buf[i];
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(c->fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done == 0 ? -1 : static_cast<ssize_t>(size);
    done += static_cast<std::size_t>(n);
  }
  // Counted in the caller's bytes, not in the expanded ones: "a\nb" puts 4 bytes into the file and
  // reports 3.
  return static_cast<ssize_t>(size);
}

// Takes back the cookie that openFile released, so it is freed whether or not the close succeeds.
int textClose(void* cookie) {
  std::unique_ptr<TextCookie> c(static_cast<TextCookie*>(cookie));
  return ::close(c->fd);
}

int errnoFor(APIRET rc) {
  switch (rc) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EINVAL;
  }
}

// The host file a new write goes to: the existing file, or a new name in an
// existing folder.
APIRET writeTarget(std::string_view platformPath, fs::path& target) {
  Resolved r;
  if (APIRET rc = detail::resolve(platformPath, r)) return rc;
  if (r.parts.empty()) return ERROR_ACCESS_DENIED;
  if (!r.exists && !r.parentExists) return ERROR_PATH_NOT_FOUND;
  std::error_code ec;
  // When the type cannot be read, is_regular_file gives false, so that case is refused as well.
  if (r.exists && !fs::is_regular_file(r.host, ec)) return ERROR_ACCESS_DENIED;
  target = r.host;
  return NO_ERROR;
}

}  // namespace

// Opens a platform path in the manner of fopen. Plain text modes get a cookie stream that
// translates line ends; a mode with 'b' or '+' gets an ordinary host stream, so "r+" sees the CRs.
// Failure gives null with errno set.
std::FILE* openFile(std::string_view platformPath, const char* mode) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string m(mode);
  const bool binary = m.find('b') != std::string::npos;
  const bool update = m.find('+') != std::string::npos;
  Resolved r;
  if (APIRET rc = detail::resolve(platformPath, r)) {
    errno = errnoFor(rc);
    return nullptr;
  }
  std::error_code ec;
  // Tested before the open, because opening a pipe can block until its other end is opened.
  if (r.parts.empty() || (r.exists && !fs::is_regular_file(r.host, ec))) {
    errno = EISDIR;  // a folder, a device or a pipe
    return nullptr;
  }
  if (!r.exists && (m[0] == 'r' || !r.parentExists)) {
    errno = ENOENT;
    return nullptr;
  }
  // "w+" becomes O_RDWR with O_CREAT and O_TRUNC, "a" becomes O_WRONLY with O_CREAT and O_APPEND.
  // An 'x' after 'w' makes the open fail when the file exists.
  int flags = update ? O_RDWR : m[0] == 'r' ? O_RDONLY : O_WRONLY;
  if (m[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (m[0] == 'a') flags |= O_CREAT | O_APPEND;
  if (m.find('x') != std::string::npos) flags |= O_EXCL;
  const int fd = ::open(r.host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  if (binary || update) {
    std::string hostMode = m;
    // Both letters have done their work by now: 't' only asks for text, and 'x' went into the open
    // flags.
    std::erase(hostMode, 't');
    std::erase(hostMode, 'x');
    std::FILE* f = ::fdopen(fd, hostMode.c_str());
    if (f == nullptr) ::close(fd);
    return f;
  }
  auto cookie = std::make_unique<TextCookie>();
  cookie->fd = fd;
  // No seek callback is set, so these streams cannot be positioned; offsets in the folded text
  // would not match offsets in the file.
  cookie_io_functions_t io{};
  if (m[0] == 'r')
    io.read = textRead;
  else
    io.write = textWrite;
  io.close = textClose;
  std::FILE* f = ::fopencookie(cookie.get(), m[0] == 'r' ? "r" : m[0] == 'w' ? "w" : "a", io);
  if (f == nullptr) {
    ::close(fd);
    return nullptr;
  }
  cookie.release();  // the stream owns it now; textClose frees it
  if (m[0] == 'r') std::setvbuf(f, nullptr, _IOFBF, TextCookie::kChunk);
  return f;
}

bool fileExists(std::string_view platformPath) {
  Resolved r;
  return detail::resolve(platformPath, r) == NO_ERROR && r.exists;
}

// Counts the bytes on the host, CRs included, so readTextFile can return a shorter text. An empty
// file gives 0, a missing one nullopt.
std::optional<std::uint64_t> fileSize(std::string_view platformPath) {
  Resolved r;
  if (detail::resolve(platformPath, r) != NO_ERROR || !r.exists) return std::nullopt;
  std::error_code ec;
  const auto size = fs::file_size(r.host, ec);
  if (ec) return std::nullopt;
  return size;
}

std::size_t copyTerminated(std::string_view text, char* out, std::size_t size) {
  return pm::text::copyTerminated(out, size, text);
}

// Drops a CR only when an LF follows; the LF itself is copied with the next run. In "a\r\nb\r" the
// first CR goes, "\nb" is appended from index 2, and the last CR stays because nothing follows it.
std::string foldCrLf(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t cr = bytes.find('\r', at);
    if (cr == std::string_view::npos) {
      out.append(bytes.substr(at));
      break;
    }
    out.append(bytes.substr(at, cr - at));
    if (cr + 1 >= bytes.size() || bytes[cr + 1] != '\n') out += '\r';
    at = cr + 1;
  }
  return out;
}

APIRET readTextFile(std::string_view platformPath, std::string& text) {
  text.clear();
  Resolved r;
  if (APIRET rc = detail::resolve(platformPath, r)) return rc;
  if (!r.exists) return detail::missingError(r);
  std::error_code ec;
  if (!fs::is_regular_file(r.host, ec)) return ERROR_ACCESS_DENIED;
  const int fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  struct stat st {};
  // Looks at the file actually opened, since the path may have come to name a folder after the
  // test above.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const ssize_t n = readAll(fd, chunk, sizeof chunk);
    if (n < 0) {
      ::close(fd);
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Folding waits for the whole file, so a CR LF split between two chunks needs no special care.
  // On any error above, text stays empty.
  text = foldCrLf(bytes);
  return NO_ERROR;
}

// Writes a temporary file, syncs it and renames it over the target, so whoever opens the target
// finds either the old bytes or all of the new ones.
APIRET writeHostFileAtomically(const fs::path& target, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  // A rename needs write permission on the folder, not on the file, so without this test a
  // read-only file would be replaced.
  if (existed && (S_ISDIR(old.st_mode) || (old.st_mode & S_IWUSR) == 0)) return ERROR_ACCESS_DENIED;
  // In the target's own folder, because rename does not work across file systems. Process id and
  // counter keep simultaneous writers apart, as in ".a.txt.new-120-0".
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".new-" +
                                                std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? (old.st_mode & 07777) : 0666);
  if (fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
  std::size_t done = 0;
  APIRET rc = NO_ERROR;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename, so that the name does not lead to data the disk has not received.
  if (rc == NO_ERROR && ::fsync(fd) != 0) rc = ERROR_WRITE_FAULT;
  // The close comes first in the condition, so it happens after an error too, and the earlier
  // error code is kept.
  if (::close(fd) != 0 && rc == NO_ERROR) rc = ERROR_WRITE_FAULT;
  if (rc == NO_ERROR && ::rename(temp.c_str(), target.c_str()) != 0) rc = ERROR_ACCESS_DENIED;
  if (rc != NO_ERROR) ::unlink(temp.c_str());
  return rc;
}

APIRET writeFileBytes(std::string_view platformPath, std::string_view bytes) {
  fs::path target;
  if (APIRET rc = writeTarget(platformPath, target)) return rc;
  return writeHostFileAtomically(target, bytes);
}

// Adds a CR only where an LF lacks one: "a\nb\r\n" is written as "a\r\nb\r\n".
APIRET writeTextFile(std::string_view platformPath, std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes += '\r';
    bytes += text[i];
  }
  return writeFileBytes(platformPath, bytes);
}

}  // namespace pm::dos
