// Directory search: DosFindFirst, DosFindNext, DosFindClose.
//
// A search takes its whole list at DosFindFirst, sorted without regard to case
// ("." and ".." first), so that the order is the same on every host.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "control_internal.h"

namespace fs = std::filesystem;
using namespace pm::dos::detail;

namespace {

// Answers directory searches from a list taken once. The first call resolves the pattern, collects
// and sorts the matching entries with their status, and fills the caller's buffer; only then is
// the search stored under a handle. Later calls continue from the stored position, so files
// created or deleted meanwhile do not change the result. A mutex guards the stored searches but is
// not held while a folder is read.
struct Entry {
  std::string name;
  FILESTATUS3 status;
};

struct Search {
  std::vector<Entry> entries;
  // Index of the first entry not yet handed out; fill advances it past those it has copied.
  std::size_t next = 0;
};

class Searches {
 public:
  static Searches& instance() {
    static Searches searches;
    return searches;
  }
  std::mutex mutex;
  std::map<HDIR, Search> open;
  HDIR nextHandle = 2;  // 1 is HDIR_SYSTEM
};

constexpr ULONG kSelectable = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// An entry is found when it has every must-have attribute and no hidden,
// system or directory attribute the caller did not allow; read-only and
// archived entries are found unless the caller demands those attributes.
bool attributesMatch(ULONG entry, ULONG wanted) {
  // The second byte holds the attributes demanded, the low byte those allowed. With FILE_DIRECTORY
  // as 0x10, 0x0010 finds plain files and folders, while 0x1010 finds folders only. A demanded
  // attribute is allowed as well.
  const ULONG must = (wanted >> 8) & 0xFF;
  const ULONG may = (wanted & 0xFF) | must;
  return (entry & must) == must && (entry & kSelectable & ~may) == 0;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool beforeNoCase(const Entry& a, const Entry& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  const bool less = std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                                 [](char x, char y) { return lower(x) < lower(y); });
  if (less) return true;
  // Names that differ only in case are ordered by their bytes, so README comes before readme and
  // the order does not depend on how the host lists them.
  if (pm::text::equalsNoCase(a.name, b.name)) return a.name < b.name;
  return false;
}

APIRET collect(const char* spec, ULONG attributes, std::vector<Entry>& found) {
  Resolved r;
  if (APIRET rc = resolve(spec, r, Wildcards::allowedInLast)) return rc;
  if (r.parts.empty()) return ERROR_PATH_NOT_FOUND;  // a drive's root names no entry
  if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
  const std::string pattern = r.parts.back();
  const fs::path folder = r.host.parent_path();
  const bool root = r.parts.size() == 1;

  auto consider = [&](const std::string& name, const fs::path& where) {
    struct stat st {};
    // An entry that vanished since it was listed is left out and does not fail the search.
    if (!hostStat(where, st)) return;
    const ULONG attr = attributesOf(name, st);
    if (!pm::dos::matchesWildcard(pattern, name) || !attributesMatch(attr, attributes)) return;
    Entry e{name, {}};
    fillStatus(st, attr, e.status);
    found.push_back(std::move(e));
  };
  // directory_iterator does not deliver these two, so they are added by hand; a drive's root has
  // neither.
  if (!root) {
    consider(".", folder);
    consider("..", folder.parent_path());
  }
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // fill copies the name into achName without a length check, so long names must stop here. A
    // backslash would read as a separator when the caller passes the name back.
    if (name.size() >= CCHMAXPATHCOMP || name.find('\\') != std::string::npos) continue;
    consider(name, it->path());
  }
  if (ec && found.empty()) return ERROR_PATH_NOT_FOUND;
  std::sort(found.begin(), found.end(), beforeNoCase);
  return found.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

// Copies entries from the search into the caller's buffer, chained by
// oNextEntryOffset, as many as asked for and as fit.
APIRET fill(Search& search, PVOID buffer, ULONG cbBuf, ULONG* pcFileNames) {
  // A request for 0 entries is treated as one for 1.
  const ULONG wanted = std::max<ULONG>(*pcFileNames, 1);
  *pcFileNames = 0;
  if (search.next >= search.entries.size()) return ERROR_NO_MORE_FILES;
  auto* out = static_cast<std::byte*>(buffer);
  std::size_t used = 0;
  FILEFINDBUF3* previous = nullptr;
  ULONG count = 0;
  while (count < wanted && search.next < search.entries.size()) {
    const Entry& e = search.entries[search.next];
    // Records vary in length: the fixed part, the name and its terminating zero.
    const std::size_t size = offsetof(FILEFINDBUF3, achName) + e.name.size() + 1;
    // Rounds up to a multiple of 4: after 45 used bytes the next record starts at 48.
    const std::size_t start = (used + 3) & ~std::size_t{3};
    // The entry that does not fit stays the next one, for the following call.
    if (start + size > cbBuf) break;
    // Zeroed, so oNextEntryOffset stays 0 in the last record and ends the chain.
    FILEFINDBUF3 record{};
    record.fdateCreation = e.status.fdateCreation;
    record.ftimeCreation = e.status.ftimeCreation;
    record.fdateLastAccess = e.status.fdateLastAccess;
    record.ftimeLastAccess = e.status.ftimeLastAccess;
    record.fdateLastWrite = e.status.fdateLastWrite;
    record.ftimeLastWrite = e.status.ftimeLastWrite;
    record.cbFile = e.status.cbFile;
    record.cbFileAlloc = e.status.cbFileAlloc;
    record.attrFile = e.status.attrFile;
    record.cchName = static_cast<UCHAR>(e.name.size());
    std::memcpy(record.achName, e.name.c_str(), e.name.size() + 1);
    // The link is written only once a following record is known to fit.
    if (previous)
      previous->oNextEntryOffset = static_cast<ULONG>(start - (reinterpret_cast<std::byte*>(previous) - out));
    std::memcpy(out + start, &record, size);
    previous = reinterpret_cast<FILEFINDBUF3*>(out + start);
    used = start + size;
    ++count;
    ++search.next;
  }
  // Not even one entry fitted. The position has not moved, so DosFindNext can be repeated with a
  // larger buffer.
  if (count == 0) return ERROR_BUFFER_OVERFLOW;
  *pcFileNames = count;
  return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, ULONG* pcFileNames,
                    ULONG ulInfoLevel) {
  if (pszFileSpec == nullptr || phdir == nullptr || pfindbuf == nullptr || pcFileNames == nullptr)
    return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  auto& searches = Searches::instance();
  {
    std::lock_guard lock(searches.mutex);
    const HDIR h = *phdir;
    if (h != HDIR_CREATE && h != HDIR_SYSTEM && !searches.open.contains(h)) return ERROR_INVALID_HANDLE;
    if (h != HDIR_CREATE) searches.open.erase(h);  // a handle given again starts a new search
    // Refuses early, before the folder is read; the lock is then released, so the limit is checked
    // again before the search is stored.
    if (h == HDIR_CREATE && searches.open.size() >= pm::dos::kSearchLimit) {
      *pcFileNames = 0;
      return ERROR_NO_MORE_SEARCH_HANDLES;
    }
  }
  Search search;
  if (APIRET rc = collect(pszFileSpec, flAttribute, search.entries)) {
    *pcFileNames = 0;
    return rc;
  }
  // Runs before a handle is given out, so a buffer that is too small leaves no search open.
  if (APIRET rc = fill(search, pfindbuf, cbBuf, pcFileNames)) return rc;
  std::lock_guard lock(searches.mutex);
  if (*phdir == HDIR_CREATE && searches.open.size() >= pm::dos::kSearchLimit) {
    *pcFileNames = 0;
    return ERROR_NO_MORE_SEARCH_HANDLES;
  }
  // A handle passed in keeps its number; HDIR_CREATE draws a new one.
  const HDIR h = *phdir == HDIR_CREATE ? searches.nextHandle++ : *phdir;
  searches.open[h] = std::move(search);
  *phdir = h;
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, ULONG* pcFilenames) {
  if (pfindbuf == nullptr || pcFilenames == nullptr) return ERROR_INVALID_PARAMETER;
  auto& searches = Searches::instance();
  // Held during the copying too, so that DosFindClose cannot remove the search while it is being
  // read. A search that has run out stays open until it is closed.
  std::lock_guard lock(searches.mutex);
  auto it = searches.open.find(hDir);
  if (it == searches.open.end()) return ERROR_INVALID_HANDLE;
  return fill(it->second, pfindbuf, cbfindbuf, pcFilenames);
}

std::size_t pm::dos::openSearches() {
  auto& searches = Searches::instance();
  std::lock_guard lock(searches.mutex);
  return searches.open.size();
}

APIRET DosFindClose(HDIR hDir) {
  auto& searches = Searches::instance();
  std::lock_guard lock(searches.mutex);
  return searches.open.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
