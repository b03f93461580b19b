// Drives, current directories and the mapping of platform paths to host paths.
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "control_internal.h"

namespace fs = std::filesystem;

namespace pm::dos {
namespace {

constexpr int kDrives = 26;
constexpr int kNoDrive = -1;

// The three arrays are indexed by drive, 0 for A to 25 for Z. An empty root means the letter is
// not mapped, and the other two entries then carry no meaning. The calls below touch this state
// only while holding Drives::mutex.
struct DriveState {
  // Kept canonical because platformPathOfLocked compares roots with canonical host paths component
  // by component.
  std::array<std::optional<fs::path>, kDrives> roots;  // canonical host folders
  // Components below the drive's root, without separators. An empty vector is the root itself, so
  // every drive remembers its own directory even while another one is current.
  std::array<std::vector<std::string>, kDrives> currentDirs;
  std::array<bool, kDrives> notReady{};
  int currentDrive = kNoDrive;
};

// The cast matters: toupper is undefined for a negative char, which a byte above 127 may be.
int driveIndex(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : kNoDrive;
}

// An absolute host path with its folders' links resolved and no trailing separator.
fs::path canonicalFolder(const fs::path& p) {
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and normalizes the rest, so a
  // folder need not exist yet.
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) c = fs::absolute(p).lexically_normal();
  // "/a/" has an empty file name and becomes "/a", while "/" has no relative part and must stay as
  // it is.
  if (!c.has_filename() && c.has_relative_path()) c = c.parent_path();
  return c;
}

// The same for an entry: its folder resolved, its own name kept (a link in a
// drive's folder stays on that drive).
fs::path canonicalEntry(const fs::path& p) {
  const fs::path abs = fs::absolute(p).lexically_normal();
  // A path that is the host root or ends in a separator has no name of its own to keep, so it is
  // treated as a folder.
  if (!abs.has_filename() || !abs.has_relative_path()) return canonicalFolder(abs);
  return canonicalFolder(abs.parent_path()) / abs.filename();
}

// Gives the components of host below root, or nothing when host is not inside root. Comparing
// whole components keeps "/data2" from counting as inside "/data". Host equal to root gives an
// empty list, the drive's root directory.
std::optional<std::vector<std::string>> relativeParts(const fs::path& root, const fs::path& host) {
  auto r = host.begin();
  for (auto it = root.begin(); it != root.end(); ++it, ++r) {
    if (it->empty()) {  // a trailing separator of the root
      // Undoes the loop's ++r, because this empty component of the root has no counterpart in
      // host.
      --r;
      continue;
    }
    if (r == host.end() || *r != *it) return std::nullopt;
  }
  std::vector<std::string> parts;
  for (; r != host.end(); ++r) {
    const std::string s = r->string();
    if (s.empty() || s == ".") continue;
    // A host name holding a backslash cannot be written as a platform path, where it would read as
    // two components.
    if (s.find('\\') != std::string::npos) return std::nullopt;
    parts.push_back(s);
  }
  return parts;
}

// The one drive table of the process. The mutex is not recursive, so a function that holds it must
// not call resolve, hostPath or another function that locks it again.
class Drives {
 public:
  static Drives& instance() {
    static Drives drives;
    return drives;
  }

  std::mutex mutex;
  DriveState state;

  // Only with the mutex held.
  std::optional<std::string> platformPathOfLocked(const fs::path& host) const {
    const fs::path canon = canonicalEntry(host);
    int best = kNoDrive;
    std::size_t bestLength = 0;
    std::vector<std::string> bestParts;
    for (int d = 0; d < kDrives; ++d) {
      if (!state.roots[d]) continue;
      auto parts = relativeParts(*state.roots[d], canon);
      const std::size_t length = state.roots[d]->native().size();
      // The longest matching root wins, so nested mappings give the shortest platform path. With C
      // on "/" and D on "/home/u", "/home/u/x" matches both, and length 7 beats 1, giving D:\x.
      // Two drives on the same folder resolve to the lower letter, since equal length does not
      // replace the earlier match.
      if (parts && (best == kNoDrive || length > bestLength)) {
        best = d;
        bestLength = length;
        bestParts = std::move(*parts);
      }
    }
    if (best == kNoDrive) return std::nullopt;
    std::string text = detail::platformText(best, bestParts);
    if (text.size() >= CCHMAXPATH) return std::nullopt;
    return text;
  }

 private:
  // Runs once, on the first use of instance(). Other threads wait for that initialization, which
  // is why platformPathOfLocked may be called here without taking the mutex.
  Drives() {
    if (const char* map = std::getenv(kDriveMapVariable); map != nullptr && *map != '\0') {
      std::string_view rest(map);
      while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Each line reads like "D=/srv/d", the form driveMapText writes. Lines with a bad letter,
        // no path or a path that is no directory are skipped. A map that is set but has no usable
        // line leaves no drive at all, as the C default applies only to an unset or empty
        // variable.
        const int d = line.size() > 2 && line[1] == '=' ? driveIndex(line[0]) : kNoDrive;
        std::error_code ec;
        if (d != kNoDrive && fs::is_directory(fs::path(line.substr(2)), ec))
          state.roots[d] = canonicalFolder(fs::path(line.substr(2)));
      }
    } else {
      state.roots['C' - 'A'] = fs::path("/");
    }
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (auto here = ec ? std::nullopt : platformPathOfLocked(cwd)) {
      const int d = driveIndex((*here)[0]);
      state.currentDrive = d;
      // Drops the "C:\" that platformText puts in front of every path. At the drive's root nothing
      // is left and the current directory stays empty.
      std::string_view below = std::string_view(*here).substr(3);
      while (!below.empty()) {
        const auto sep = below.find('\\');
        state.currentDirs[d].emplace_back(below.substr(0, sep));
        below = sep == std::string_view::npos ? std::string_view{} : below.substr(sep + 1);
      }
    } else {
      // When the host directory lies under no mapped root, the lowest mapped letter becomes
      // current, at its root. With no drives it stays kNoDrive.
      for (int d = 0; d < kDrives && state.currentDrive == kNoDrive; ++d)
        if (state.roots[d]) state.currentDrive = d;
    }
  }
};

bool invalidNameChar(char c, detail::Wildcards wildcards, bool last) {
  // Without the cast, bytes above 127 could be negative and be refused as control characters,
  // which would rule out accented names.
  const auto u = static_cast<unsigned char>(c);
  if (u < 32) return true;
  switch (c) {
    case '<':
    case '>':
    case '|':
    case '"':
    case ':':
      return true;
    case '*':
    case '?':
      return !(last && wildcards == detail::Wildcards::allowedInLast);
    default:
      return false;
  }
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

namespace detail {

std::optional<std::string> findEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // symlink_status does not follow the link, so a dangling link counts as an entry. Trying the
  // exact name first also keeps "Readme" and "README" apart on a host that holds both.
  if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
  std::optional<std::string> found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    // Directory order is unspecified, so taking the smallest spelling keeps the answer the same
    // from call to call.
    if (pm::text::equalsNoCase(entry, name) && (!found || entry < *found)) found = std::move(entry);
  }
  return found;
}

std::string platformText(int drive, const std::vector<std::string>& parts) {
  std::string text{static_cast<char>('A' + drive), ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += '\\';
    text += parts[i];
  }
  return text;
}

APIRET resolve(std::string_view input, Resolved& out, Wildcards wildcards) {
  out = Resolved{};
  if (input.empty()) return ERROR_FILE_NOT_FOUND;
  if (input.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  std::string path(input);
  for (char& c : path)
    if (c == '/') c = '\\';

  fs::path root;
  std::vector<std::string> parts;
  {
    // Only the drive's root and current directory are copied under the lock. The host lookups
    // further down run without it, so slow file access does not block other callers.
    Drives& drives = Drives::instance();
    std::lock_guard lock(drives.mutex);
    int d = drives.state.currentDrive;
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
      d = driveIndex(rest[0]);
      if (d == kNoDrive) return ERROR_INVALID_NAME;
      rest.remove_prefix(2);
    }
    if (d == kNoDrive || !drives.state.roots[d]) return ERROR_INVALID_DRIVE;
    if (drives.state.notReady[d]) return ERROR_NOT_READY;
    out.drive = d;
    root = *drives.state.roots[d];
    // "D:X" without a backslash after the colon starts from D's own current directory, and "D:\X"
    // from its root. With D at A\B, "D:X" becomes D:\A\B\X.
    if (rest.empty() || rest[0] != '\\') parts = drives.state.currentDirs[d];
    // rest points into path, so it is copied to a new string before path is overwritten.
    path = std::string(rest);
  }

  std::vector<std::string_view> pieces;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto sep = rest.find('\\');
    // An empty piece comes from a leading, doubled or trailing backslash and is dropped, so
    // "A\\B\" means the same as "A\B".
    if (sep != 0) pieces.push_back(rest.substr(0, sep));
    rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (piece == ".") continue;
    // Works on the text alone, before any host lookup. "X\..\Y" therefore resolves even if X does
    // not exist, and a link named X is not followed.
    if (piece == "..") {
      if (parts.empty()) return ERROR_PATH_NOT_FOUND;  // above the drive's root
      parts.pop_back();
      continue;
    }
    if (piece.size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
    const bool last = i + 1 == pieces.size();
    for (char c : piece)
      if (invalidNameChar(c, wildcards, last)) return ERROR_INVALID_NAME;
    parts.emplace_back(piece);
  }

  // Look every component up on the host; from the first missing one on, the
  // names stay as given.
  fs::path host = root;
  bool missing = false;
  std::size_t missingAt = parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!missing) {
      std::error_code ec;
      // A file in the middle of the path has nothing below it, so the next component counts as
      // missing.
      const bool folder = fs::is_directory(host, ec);
      auto entry = folder ? findEntry(host, parts[i]) : std::nullopt;
      if (entry) {
        parts[i] = *entry;
      } else {
        missing = true;
        missingAt = i;
      }
    }
    host /= parts[i];
  }
  std::error_code ec;
  out.parts = std::move(parts);
  out.host = host;
  out.exists = !missing;
  // For A\B\C with only C missing, missingAt is 2, and 2 + 1 >= 3 holds, so the folder is then
  // checked on the host. With B missing, 1 + 1 >= 3 fails, and missingError reports the path
  // rather than the file.
  out.parentExists =
      missingAt + 1 >= out.parts.size() && (out.parts.empty() || fs::is_directory(host.parent_path(), ec));
  if (out.parts.empty()) out.parentExists = true;
  return NO_ERROR;
}

// Compares r's parts as a prefix of the current directory. With the current directory at A\B, the
// answer is true for A and A\B and false for A\C. A drive's root has no parts and is always true.
bool isCurrentDirectory(const Resolved& r) {
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  const auto& current = drives.state.currentDirs[r.drive];
  if (current.size() < r.parts.size()) return false;
  // A directory that holds the current directory cannot go either.
  for (std::size_t i = 0; i < r.parts.size(); ++i)
    if (!pm::text::equalsNoCase(current[i], r.parts[i])) return false;
  return true;
}

}  // namespace detail

APIRET mapDrive(char letter, const fs::path& hostFolder) {
  const int d = driveIndex(letter);
  if (d == kNoDrive) return ERROR_INVALID_DRIVE;
  // A newline separates the entries of driveMapText, so a folder name containing one would break
  // the map.
  if (hostFolder.native().find('\n') != std::string::npos) return ERROR_INVALID_NAME;
  std::error_code ec;
  if (!fs::is_directory(hostFolder, ec)) return ERROR_PATH_NOT_FOUND;
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  drives.state.roots[d] = canonicalFolder(hostFolder);
  // The old current directory belonged to the previous root and may not exist under the new one.
  drives.state.currentDirs[d].clear();
  drives.state.notReady[d] = false;
  if (drives.state.currentDrive == kNoDrive) drives.state.currentDrive = d;
  return NO_ERROR;
}

APIRET unmapDrive(char letter) {
  const int d = driveIndex(letter);
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  if (d == kNoDrive || !drives.state.roots[d]) return ERROR_INVALID_DRIVE;
  drives.state.roots[d].reset();
  drives.state.currentDirs[d].clear();
  drives.state.notReady[d] = false;
  // Losing the current drive moves to the lowest letter still mapped, or to kNoDrive, after which
  // paths without a letter fail with ERROR_INVALID_DRIVE.
  if (drives.state.currentDrive == d) {
    drives.state.currentDrive = kNoDrive;
    for (int i = 0; i < kDrives && drives.state.currentDrive == kNoDrive; ++i)
      if (drives.state.roots[i]) drives.state.currentDrive = i;
  }
  return NO_ERROR;
}

void resetDrives() {
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  // Leaves no drive mapped. The environment map is read only at construction and is not applied
  // again, so mapDrive has to be called before paths resolve.
  drives.state = DriveState{};
}

std::optional<fs::path> driveRoot(char letter) {
  const int d = driveIndex(letter);
  if (d == kNoDrive) return std::nullopt;
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  return drives.state.roots[d];
}

APIRET setDriveReady(char letter, bool ready) {
  const int d = driveIndex(letter);
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  if (d == kNoDrive || !drives.state.roots[d]) return ERROR_INVALID_DRIVE;
  // The mapping and current directory survive, so a drive made ready again carries on where it
  // was. Meanwhile resolve and DosSetDefaultDisk answer ERROR_NOT_READY.
  drives.state.notReady[d] = !ready;
  return NO_ERROR;
}

std::string driveMapText() {
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  std::string text;
  for (int d = 0; d < kDrives; ++d) {
    if (!drives.state.roots[d]) continue;
    if (!text.empty()) text += '\n';
    text += static_cast<char>('A' + d);
    text += '=';
    text += drives.state.roots[d]->native();
  }
  return text;
}

namespace {
// A path resolved for a caller that wants only the result or the reason.
std::optional<detail::Resolved> resolved(std::string_view platformPath, APIRET* rc) {
  detail::Resolved r;
  const APIRET err = detail::resolve(platformPath, r);
  if (rc) *rc = err;
  if (err) return std::nullopt;
  return r;
}
}  // namespace

// The path need not exist: components found on the host come back in the host's spelling, the rest
// as given. Wildcards are refused.
std::optional<std::string> qualify(std::string_view platformPath, APIRET* rc) {
  const auto r = resolved(platformPath, rc);
  if (!r) return std::nullopt;
  return detail::platformText(r->drive, r->parts);
}

std::optional<fs::path> hostPath(std::string_view platformPath, APIRET* rc) {
  auto r = resolved(platformPath, rc);
  if (!r) return std::nullopt;
  return std::move(r->host);
}

std::optional<std::string> platformPathOf(const fs::path& host) {
  Drives& drives = Drives::instance();
  std::lock_guard lock(drives.mutex);
  return drives.platformPathOfLocked(host);
}

// Compares without regard to case. For a name without a period a final ".*" or "." of the pattern
// is dropped, so "*.*" matches "README" and "README." does too.
bool matchesWildcard(std::string_view pattern, std::string_view name) {
  const bool nameHasPeriod = name.find('.') != std::string_view::npos;
  if (!nameHasPeriod) {
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
      pattern.remove_suffix(2);
    else if (!pattern.empty() && pattern.back() == '.')
      pattern.remove_suffix(1);
  } else if (!pattern.empty() && pattern.back() == '.' && pattern != "." && pattern != "..") {
    return false;
  }
  // Iterative glob with one backtracking point for the last "*".
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching resumes behind it. For
      // "*.c" and "a.b.c" the period first matches at 1, fails on "b", and the star grows until
      // ".c" fits at 3.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace pm::dos

// ---- the platform calls ---------------------------------------------------------

using pm::dos::detail::Resolved;

APIRET DosQueryCurrentDisk(ULONG* pdisknum, ULONG* plogical) {
  if (pdisknum == nullptr || plogical == nullptr) return ERROR_INVALID_PARAMETER;
  auto& drives = pm::dos::Drives::instance();
  std::lock_guard lock(drives.mutex);
  ULONG map = 0;
  // Bit 0 stands for A, so C and D mapped give 4 + 8 = 12, while the disk number counts from 1,
  // making C 3.
  for (int d = 0; d < pm::dos::kDrives; ++d)
    if (drives.state.roots[d]) map |= ULONG{1} << d;
  *pdisknum = static_cast<ULONG>(drives.state.currentDrive + 1);  // 0 when no drive is mapped
  *plogical = map;
  return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG disknum) {
  auto& drives = pm::dos::Drives::instance();
  std::lock_guard lock(drives.mutex);
  // The range is tested first because disknum - 1 indexes the array.
  if (disknum < 1 || disknum > 26 || !drives.state.roots[disknum - 1]) return ERROR_INVALID_DRIVE;
  if (drives.state.notReady[disknum - 1]) return ERROR_NOT_READY;
  drives.state.currentDrive = static_cast<int>(disknum - 1);
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PSZ pBuf, ULONG* pcbBuf) {
  if (pcbBuf == nullptr) return ERROR_INVALID_PARAMETER;
  std::string text;
  {
    auto& drives = pm::dos::Drives::instance();
    std::lock_guard lock(drives.mutex);
    const int d = disknum == 0 ? drives.state.currentDrive : static_cast<int>(disknum) - 1;
    if (d < 0 || d >= pm::dos::kDrives || !drives.state.roots[d]) return ERROR_INVALID_DRIVE;
    // The text carries neither drive letter nor leading backslash, so a drive at its root gives an
    // empty string.
    for (const auto& part : drives.state.currentDirs[d]) {
      if (!text.empty()) text += '\\';
      text += part;
    }
  }
  const auto needed = static_cast<ULONG>(text.size() + 1);
  // The size counts the final zero: "A\B" needs 4. It is stored for the caller to retry with, and
  // nothing is written to the buffer.
  if (pBuf == nullptr || *pcbBuf < needed) {
    *pcbBuf = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(pBuf, text.c_str(), needed);
  return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir) {
  if (pszDir == nullptr) return ERROR_INVALID_PARAMETER;
  Resolved r;
  if (APIRET rc = pm::dos::detail::resolve(pszDir, r)) return rc;
  std::error_code ec;
  if (!r.exists || !std::filesystem::is_directory(r.host, ec)) return ERROR_PATH_NOT_FOUND;
  auto& drives = pm::dos::Drives::instance();
  std::lock_guard lock(drives.mutex);
  // resolve has released the mutex by now, so the drive may have been unmapped in between.
  if (!drives.state.roots[r.drive]) return ERROR_INVALID_DRIVE;
  // Sets the directory of the drive named in the path without making that drive current;
  // DosSetDefaultDisk does that.
  drives.state.currentDirs[r.drive] = r.parts;
  return NO_ERROR;
}
