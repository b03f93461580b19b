#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <system_error>

#include "pm/dos.h"
#include "pm/host_temp.h"
#include "pm/resources.h"

namespace dblstore {
namespace fs = std::filesystem;

thread_local ULONG tLastError = DBL_OK;

namespace {

constexpr ULONG kLinkMagic = 0x4C42445A;  // "ZDBL"
constexpr const char* kFormat = "ZTDBL 1";
// A container object with its items is some tens of megabytes: a page cache
// that holds it keeps a long transaction from spilling pages mid-way.
constexpr const char* kCacheSize = "PRAGMA cache_size=-65536";
// Records are 0.5 to 2 KB: larger pages pack them with little slack (a 4 KB
// page holds one item of a container with its link and leaves a quarter
// empty), while small object files stay a few pages. Set on new files only;
// a file keeps the page size it was made with.
constexpr const char* kPageSize = "PRAGMA page_size=16384";
constexpr USHORT kTypeOffset = 16;

// The schema of the store's own tables; an existing file must hold exactly
// these objects with exactly this text.
constexpr const char* kCreateMeta = "CREATE TABLE dbl_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)";
constexpr const char* kCreateStruct =
    "CREATE TABLE dbl_struct(type INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL, lists BLOB NOT NULL)";
constexpr const char* kCreateRecord =
    "CREATE TABLE dbl_record(id INTEGER PRIMARY KEY, owner INTEGER NOT NULL, list INTEGER NOT NULL, "
    "pos INTEGER NOT NULL, type INTEGER NOT NULL, image BLOB NOT NULL)";
constexpr const char* kCreateIndex = "CREATE INDEX dbl_record_list ON dbl_record(owner, list, pos)";

// Statements (fixed text; every value is bound).
constexpr const char* kSelectRecord = "SELECT owner, type, image FROM dbl_record WHERE id = ?1";
constexpr const char* kSelectHeader = "SELECT id, image FROM dbl_record WHERE owner = 0 AND list = 0 ORDER BY id LIMIT 1";
constexpr const char* kSelectWalk =
    "SELECT id, pos, type, image FROM dbl_record WHERE owner = ?1 AND list = ?2 AND pos > ?3 ORDER BY pos";
// The first non-empty list of a record at or behind an offset: one step
// along the (owner, list, pos) index finds every filled list head in turn.
constexpr const char* kNextFilledList =
    "SELECT list FROM dbl_record WHERE owner = ?1 AND list >= ?2 ORDER BY list LIMIT 1";
constexpr const char* kSelectPlace = "SELECT owner, type FROM dbl_record WHERE id = ?1";
constexpr const char* kSelectList = "SELECT id, type, image FROM dbl_record WHERE owner = ?1 AND list = ?2 ORDER BY pos";
constexpr const char* kMaxPos = "SELECT COALESCE(MAX(pos), 0) FROM dbl_record WHERE owner = ?1 AND list = ?2";
constexpr const char* kInsertRecord =
    "INSERT INTO dbl_record(id, owner, list, pos, type, image) VALUES (?6, ?1, ?2, ?3, ?4, ?5)";
constexpr const char* kMaxId = "SELECT COALESCE(MAX(id), 0) FROM dbl_record";
constexpr const char* kUpdateImage = "UPDATE dbl_record SET image = ?2 WHERE id = ?1";
constexpr const char* kDeleteTree =
    "WITH RECURSIVE doomed(id) AS (SELECT ?1 UNION SELECT r.id FROM dbl_record r JOIN doomed d ON r.owner = d.id) "
    "DELETE FROM dbl_record WHERE id IN doomed";
constexpr const char* kDeleteList =
    "WITH RECURSIVE doomed(id) AS (SELECT id FROM dbl_record WHERE owner = ?1 AND list = ?2 "
    "UNION SELECT r.id FROM dbl_record r JOIN doomed d ON r.owner = d.id) "
    "DELETE FROM dbl_record WHERE id IN doomed";
// Transaction control, prepared once per connection like every statement.
constexpr const char* kBegin = "BEGIN";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
constexpr const char* kSavepoint = "SAVEPOINT dbl_op";
constexpr const char* kRelease = "RELEASE dbl_op";
constexpr const char* kRollbackTo = "ROLLBACK TO dbl_op";
constexpr const char* kInsertStruct = "INSERT INTO dbl_struct(type, name, size, lists) VALUES (?1, ?2, ?3, ?4)";

template <typename T>
T fail(ULONG code, T result = T{}) {
  tLastError = code;
  return result;
}

void succeed() { tLastError = DBL_OK; }

// SQLite's answer for a file whose pages contradict each other.
bool isCorruption(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

// ---- byte images --------------------------------------------------------------

USHORT typeOfImage(const void* image) {
  unsigned char b[2];
  std::memcpy(b, static_cast<const unsigned char*>(image) + kTypeOffset, 2);
  return static_cast<USHORT>(b[0] | (b[1] << 8));
}

ULONG linkCheck(ULONG file, ULONG row) { return kLinkMagic ^ (file * 0x9E3779B1u) ^ (row * 0x85EBCA77u); }

void writeLink(void* image, ULONG file, std::int64_t row) {
  const ULONG words[4] = {kLinkMagic, file, static_cast<ULONG>(row), linkCheck(file, static_cast<ULONG>(row))};
  std::memcpy(image, words, sizeof words);
}

bool readLink(const void* image, ULONG& file, std::int64_t& row) {
  ULONG words[4];
  std::memcpy(words, image, sizeof words);
  if (words[0] != kLinkMagic || words[1] == 0 || words[2] == 0 || words[3] != linkCheck(words[1], words[2]))
    return false;
  file = words[1];
  row = words[2];
  return true;
}

std::vector<std::byte> normalized(std::span<const std::byte> image, const ztrec::SchemaStruct& layout) {
  std::vector<std::byte> out(image.begin(), image.end());
  std::fill_n(out.begin(), std::min<size_t>(DBL_LINK_SIZE, out.size()), std::byte{0});
  for (USHORT off : layout.listOffsets)
    if (off + DBL_LISTHEAD_SIZE <= out.size()) std::fill_n(out.begin() + off, DBL_LISTHEAD_SIZE, std::byte{0});
  return out;
}

std::span<const std::byte> bytesOf(const void* p, size_t n) { return {static_cast<const std::byte*>(p), n}; }

bool hasList(const ztrec::SchemaStruct& layout, USHORT offset) {
  return std::binary_search(layout.listOffsets.begin(), layout.listOffsets.end(), offset);
}

std::vector<std::byte> encodeLists(const std::vector<USHORT>& offsets) {
  std::vector<std::byte> out;
  for (USHORT o : offsets) {
    out.push_back(static_cast<std::byte>(o & 0xFF));
    out.push_back(static_cast<std::byte>(o >> 8));
  }
  return out;
}

std::optional<std::vector<USHORT>> decodeLists(std::span<const std::byte> blob, USHORT size) {
  if (blob.size() % 2 != 0) return std::nullopt;
  std::vector<USHORT> out;
  for (size_t i = 0; i < blob.size(); i += 2) {
    const auto o = static_cast<USHORT>(std::to_integer<unsigned>(blob[i]) | (std::to_integer<unsigned>(blob[i + 1]) << 8));
    if (o < DBL_LINK_SIZE || o + DBL_LISTHEAD_SIZE > size) return std::nullopt;
    if (!out.empty() && o < out.back() + DBL_LISTHEAD_SIZE) return std::nullopt;
    out.push_back(o);
  }
  return out;
}

bool sameLayout(const ztrec::SchemaStruct& a, const ztrec::SchemaStruct& b) {
  return a.size == b.size && a.listOffsets == b.listOffsets;
}

// The layouts every object file knows from its creation.
const Schema& builtinSchema() {
  static const Schema schema = [] {
    Schema s;
    for (const ztrec::RecordDesc* d : {&ztrec::kObjHeadDesc, &ztrec::kStepDesc, &ztrec::kProcessDesc, &ztrec::kBrowserDesc})
      s.emplace(d->type, ztrec::schemaStructOf(*d));
    return s;
  }();
  return schema;
}

// ---- host files ---------------------------------------------------------------

// Platform path (drive letter, backslashes) to host path, through the
// control program's drive map.
// `error` gets the control program's reason when the path cannot be mapped
// (file not found for an empty name).
std::optional<fs::path> mapPath(PCSZ platformPath, ULONG* error = nullptr) {
  if (error) *error = DBL_ERR_FILE_NOT_FOUND;
  if (platformPath == nullptr || *platformPath == '\0') return std::nullopt;
  APIRET rc = NO_ERROR;
  auto host = pm::dos::hostPath(platformPath, &rc);
  if (!host && error && rc != NO_ERROR) *error = rc;
  return host;
}

ULONG accessErrorOf(int err) {
  switch (err) {
    case ENOENT: return DBL_ERR_FILE_NOT_FOUND;
    case ENOTDIR: return 3;
    default: return DBL_ERR_ACCESS;
  }
}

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
  struct stat old{};
  const mode_t mode = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777)
                                                                                   : (0666 & ~currentUmask());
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

// One stat of a host file: what it is, which file it is and when it last changed.
struct HostStat {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  FileStamp stamp;
};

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

// Every record lies under the header: following owners from the header
// down reaches each row once. Rows whose owners form a ring, or hang from a
// second root, are never met by a walk from the header.
bool everyRowReachedFromHeader(const std::vector<std::int64_t>& rows,
                               const std::vector<std::pair<std::int64_t, std::int64_t>>& placement) {
  std::multimap<std::int64_t, std::int64_t> children;  // owner -> row
  std::vector<std::int64_t> pending;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (placement[i].first == 0) pending.push_back(rows[i]);
    else children.emplace(placement[i].first, rows[i]);
  }
  size_t reached = 0;
  std::set<std::int64_t> seen;
  while (!pending.empty()) {
    const std::int64_t row = pending.back();
    pending.pop_back();
    if (!seen.insert(row).second) return false;
    ++reached;
    auto [from, to] = children.equal_range(row);
    for (auto c = from; c != to; ++c) pending.push_back(c->second);
  }
  return reached == rows.size();
}

}  // namespace

Query File::query(const char* sql) {
  auto& slot = statements[sql];
  if (!slot) slot = std::make_unique<Statement>(db->handle(), sql);
  return Query(*slot);
}

// ---- the store ------------------------------------------------------------------

class Store {
 public:
  static Store& instance() {
    static Store store;
    return store;
  }

  // The store serialises every call and counts no memory: SQLite's own
  // memory statistics would only add a lock to every allocation.
  Store() { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }

  std::mutex mutex;

  // A program that ends without closing its files still keeps what it wrote.
  ~Store() { commitAll(); }

  // ---- files ----
  DBLHANDLE open(PCSZ name, ULONG mode);
  ULONG close(DBLHANDLE h);
  LONG check(PCSZ name);
  ULONG copy(PCSZ destination, PCSZ source);
  ULONG attach(std::span<const std::byte> blob, DBLHANDLE h);

  // ---- records ----
  ULONG readHeader(void* buffer, ULONG size, DBLHANDLE h);
  ULONG writeHeader(DBLHANDLE h, void* buffer, ULONG size);
  DBLCURSOR first(const void* record, USHORT list);
  DBLCURSOR next(void* buffer, ULONG size, DBLCURSOR c);
  ULONG append(void* owner, USHORT list, void* record, ULONG size);
  ULONG update(void* record);
  ULONG remove(void* record);
  ULONG clear(void* record, USHORT list);
  DBLLIST getList(const void* record, USHORT list);
  ULONG putList(DBLLIST l, void* record, USHORT list);
  void freeList(DBLLIST l) { lists_.erase(l); }
  DBLREF recordRef(const void* record);
  DBLHANDLE refHandle(DBLREF r);
  ULONG readRef(DBLREF r, void* buffer, ULONG size);
  ULONG recordCount(DBLHANDLE h, ULONG* count);

 private:
  ULONG newId() {
    if (++lastId_ == 0) ++lastId_;
    return lastId_;
  }
  File* fileOf(ULONG id) {
    auto it = files_.find(id);
    return it == files_.end() ? nullptr : it->second.get();
  }
  bool isOpen(const FileIdentity& identity) const { return byIdentity_.contains(identity); }

  // Transactions.
  bool commit(File& f);
  bool commitAll();
  bool use(File& f);  // opens f's transaction, ending another handle's first
  void stopWalks(File& f);
  // Runs `body` as one write, rolled back when it fails; false when the write
  // cannot begin or `body` fails. Operations of one statement use writeOne:
  // a statement that fails changes nothing by itself.
  template <typename Body>
  bool write(File& f, Body&& body) {
    if (!use(f) || !f.run(kSavepoint)) return false;
    ++f.generation;
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      undoWrite(f);
      f.run(kRelease);
      throw;
    }
    if (!ok) undoWrite(f);
    f.run(kRelease);
    return ok;
  }
  void undoWrite(File& f) {
    stopWalks(f);
    f.run(kRollbackTo);
    f.forgetCaches();
  }
  template <typename Body>
  bool writeOne(File& f, Body&& body) {
    if (!use(f)) return false;
    ++f.generation;
    try {
      return body();
    } catch (...) {
      f.forgetCaches();
      throw;
    }
  }

  // Cursors' statements.
  Statement* walkOf(ULONG id, Cursor& cursor, File& f);
  void releaseWalk(ULONG id, Cursor& cursor, File& f);
  void dropCursor(std::map<ULONG, Cursor>::iterator it);

  // Opening.
  std::unique_ptr<File> createFile(const fs::path& host);
  std::unique_ptr<File> openFile(const fs::path& host, bool readOnly, ULONG& error, const FileStamp* stamp = nullptr,
                                 bool keepTransaction = false);
  static bool validate(File& f, ULONG& error);

  std::optional<Located> locate(const void* record);
  std::optional<Located> locateWritable(const void* record);
  bool fillListHeads(File& f, std::int64_t row, const ztrec::SchemaStruct& layout, void* image);
  bool deliver(File& f, std::int64_t row, std::int64_t type, std::span<const std::byte> image, void* buffer,
               ULONG size, ULONG& error);
  bool readRow(File& f, std::int64_t row, void* buffer, ULONG size, ULONG& error);
  std::optional<std::int64_t> insert(File& f, std::int64_t owner, USHORT list, std::int64_t pos, USHORT type,
                                     std::span<const std::byte> image);
  bool mergeSchema(File& f, const Schema& incoming, Schema& added, ULONG& error);
  bool storeSchema(File& f, const Schema& added);
  bool lastPosition(File& f, std::int64_t owner, USHORT list, std::int64_t& pos);
  bool tryAppend(Located& owner, USHORT list, void* record, ULONG size, ULONG& error);
  bool tryPut(Located& owner, USHORT list, const CarriedList& carried, ULONG& error);

  std::map<ULONG, std::unique_ptr<File>> files_;
  std::map<ULONG, Cursor> cursors_;
  std::map<ULONG, CarriedList> lists_;
  std::map<ULONG, RecordRef> refs_;
  // Open handles by the file they name.
  std::multimap<FileIdentity, ULONG> byIdentity_;
  // Files found valid, with what proves them unchanged since.
  std::map<FileIdentity, Validated> validated_;
  ULONG lastId_ = 0;
  ULONG transactionFile_ = 0;  // the one handle with an open transaction, 0 = none
};

// A cursor's statement that stays open keeps the connection's read lock:
// every transaction end stops them (the cursors seek again when used).
void Store::stopWalks(File& f) {
  for (ULONG id : f.walkHolders)
    if (auto it = cursors_.find(id); it != cursors_.end() && it->second.walk) {
      it->second.walk->reset();
      it->second.ahead = false;
    }
  ++f.generation;
}

bool Store::commit(File& f) {
  if (transactionFile_ != f.id) return true;
  transactionFile_ = 0;
  stopWalks(f);
  f.forgetCaches();
  if (f.run(kCommit)) return true;
  f.run(kRollback);
  return false;
}

bool Store::commitAll() {
  if (transactionFile_ == 0) return true;
  File* f = fileOf(transactionFile_);
  if (f == nullptr) {
    transactionFile_ = 0;
    return true;
  }
  return commit(*f);
}

// Every operation runs inside the handle's transaction, opened here when the
// handle has none. Only one handle has a transaction at a time: using another
// handle first ends the previous one's, so its writes reach the disk and no
// lock of this process stands in the way of the next handle.
bool Store::use(File& f) {
  if (transactionFile_ == f.id) return true;
  commitAll();
  if (!f.run(kBegin)) return false;
  transactionFile_ = f.id;
  return true;
}

// A cursor's own statement: a free one of the file, or a new one. At most
// kMaxWalks cursors of a file hold one; beyond that the cursor that took
// its statement longest ago gives it up (and seeks again when used).
Statement* Store::walkOf(ULONG id, Cursor& cursor, File& f) {
  if (cursor.walk) return cursor.walk.get();
  constexpr size_t kMaxWalks = 16;
  if (f.walkHolders.size() >= kMaxWalks) {
    if (auto it = cursors_.find(f.walkHolders.front()); it != cursors_.end()) releaseWalk(it->first, it->second, f);
    else f.walkHolders.pop_front();
  }
  if (!f.idleWalks.empty()) {
    cursor.walk = std::move(f.idleWalks.back());
    f.idleWalks.pop_back();
  } else {
    cursor.walk = std::make_unique<Statement>(f.db->handle(), kSelectWalk);
  }
  cursor.ahead = false;
  f.walkHolders.push_back(id);
  return cursor.walk.get();
}

void Store::releaseWalk(ULONG id, Cursor& cursor, File& f) {
  if (!cursor.walk) return;
  cursor.walk->reset();
  cursor.ahead = false;
  f.idleWalks.push_back(std::move(cursor.walk));
  std::erase(f.walkHolders, id);
}

void Store::dropCursor(std::map<ULONG, Cursor>::iterator it) {
  if (File* f = fileOf(it->second.file)) {
    releaseWalk(it->first, it->second, *f);
    f->cursors.erase(it->first);
  }
  cursors_.erase(it);
}

// ---- opening ----------------------------------------------------------------------

// Makes a new file inside a transaction that stays open as the new handle's:
// the file and what is written through the handle reach the disk together,
// with one commit.
std::unique_ptr<File> Store::createFile(const fs::path& host) {
  int rc = SQLITE_OK;
  auto db = Database::open(host, false, true, &rc);
  if (!db) return nullptr;
  auto f = std::make_unique<File>();
  f->host = host;
  f->db = std::move(db);
  bool ok = f->db->exec(kPageSize) && f->db->exec("PRAGMA journal_mode=DELETE") &&
            f->db->exec("PRAGMA synchronous=FULL") && f->db->exec(kCacheSize) &&
            f->db->exec("BEGIN IMMEDIATE") && f->db->exec(kCreateMeta) && f->db->exec(kCreateStruct) &&
            f->db->exec(kCreateRecord) && f->db->exec(kCreateIndex);
  if (ok) {
    Statement meta = f->db->prepare("INSERT INTO dbl_meta(key, value) VALUES ('format', ?1)");
    ok = meta.bind(1, std::string_view(kFormat)).run();
  }
  if (ok) ok = storeSchema(*f, builtinSchema());
  if (!ok) {
    f->db->exec("ROLLBACK");
    return nullptr;
  }
  f->schema = builtinSchema();
  f->creating = true;
  return f;
}

// Checks that the database is one of the store's files and loads its schema.
// Reads only: a foreign or damaged file is never changed.
bool Store::validate(File& f, ULONG& error) {
  error = DBL_ERR_NOT_DBL;
  {
    Statement objects = f.db->prepare("SELECT type, name, COALESCE(sql, '') FROM sqlite_master ORDER BY name");
    const std::set<std::string> expected = {std::string("index|dbl_record_list|") + kCreateIndex,
                                            "index|sqlite_autoindex_dbl_meta_1|",
                                            std::string("table|dbl_meta|") + kCreateMeta,
                                            std::string("table|dbl_record|") + kCreateRecord,
                                            std::string("table|dbl_struct|") + kCreateStruct};
    std::set<std::string> found;
    int rc;
    while ((rc = objects.step()) == SQLITE_ROW) found.insert(objects.text(0) + "|" + objects.text(1) + "|" + objects.text(2));
    if (rc != SQLITE_DONE) {
      const int primary = rc & 0xFF;
      if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) error = DBL_ERR_ACCESS;
      return false;
    }
    if (found != expected) return false;
  }
  {
    Statement meta = f.db->prepare("SELECT value FROM dbl_meta WHERE key = 'format'");
    if (meta.step() != SQLITE_ROW || meta.text(0) != kFormat) return false;
  }
  Statement structs = f.db->prepare("SELECT type, name, size, lists FROM dbl_struct");
  Schema schema;
  int rc;
  while ((rc = structs.step()) == SQLITE_ROW) {
    const std::int64_t type = structs.integer(0), size = structs.integer(2);
    if (type < 0 || type > 0xFFFF || size < 22 || size > 0xFFFF) return false;
    ztrec::SchemaStruct s;
    s.type = static_cast<USHORT>(type);
    s.size = static_cast<USHORT>(size);
    s.name = structs.text(1);
    auto lists = decodeLists(structs.blob(3), s.size);
    if (!lists) return false;
    s.listOffsets = std::move(*lists);
    schema.emplace(s.type, std::move(s));
  }
  if (rc != SQLITE_DONE) return false;
  for (const auto& [type, layout] : builtinSchema()) {
    auto it = schema.find(type);
    if (it == schema.end() || !sameLayout(it->second, layout)) return false;
  }
  f.schema = std::move(schema);
  error = DBL_OK;
  return true;
}

// A writer killed in the middle of a commit leaves a hot journal beside the
// file. A read-only connection cannot roll it back, so a short read-write
// connection restores the last committed state first.
static void recoverInterruptedCommit(const fs::path& host) {
  struct stat journal{};
  if (::stat((host.string() + "-journal").c_str(), &journal) != 0 || journal.st_size == 0 ||
      ::access(host.c_str(), W_OK) != 0)
    return;
  int rc = SQLITE_OK;
  if (auto db = Database::open(host, false, false, &rc)) db->exec("SELECT COUNT(*) FROM sqlite_master");
}

// Opens an existing file and checks that it is one of the store's. A file
// validated before whose stamp (one stat, taken by the caller) and database
// header are still as they were then is not checked again: the header's
// change counter moves with every commit of any process, and a file put in
// its place is another inode.
std::unique_ptr<File> Store::openFile(const fs::path& host, bool readOnly, ULONG& error, const FileStamp* stamp,
                                      bool keepTransaction) {
  if (readOnly) recoverInterruptedCommit(host);
  int rc = SQLITE_OK;
  auto db = Database::open(host, readOnly, false, &rc);
  if (!db) {
    error = DBL_ERR_ACCESS;
    return nullptr;
  }
  auto f = std::make_unique<File>();
  f->host = host;
  f->readOnly = readOnly;
  f->db = std::move(db);
  if (stamp) f->identity = identityOf(*stamp);
  DatabaseHeader header{};
  // One read transaction, so that the header read belongs to the state validated.
  const bool inTransaction = f->run(kBegin);
  auto known = stamp ? validated_.find(identityOf(*stamp)) : validated_.end();
  bool haveHeader = inTransaction && known != validated_.end() && known->second.stamp == *stamp &&
                    readDatabaseHeader(*f, header);
  if (haveHeader && known->second.header == header) {
    f->schema = known->second.schema;
  } else {
    if (known != validated_.end()) validated_.erase(known);
    if (!validate(*f, error)) return nullptr;
    if (!haveHeader) haveHeader = inTransaction && stamp && readDatabaseHeader(*f, header);
    if (haveHeader && stamp->settled()) {
      constexpr size_t kRemembered = 4096;
      if (validated_.size() >= kRemembered) validated_.clear();
      validated_[identityOf(*stamp)] = Validated{*stamp, header, f->schema};
    }
  }
  if (!readOnly) {
    // The pragmas below take no effect inside a transaction.
    if (inTransaction) f->run(kCommit);
    if (!(f->db->exec(kCacheSize) && f->db->exec("PRAGMA journal_mode=DELETE") &&
          f->db->exec("PRAGMA synchronous=FULL"))) {
      error = DBL_ERR_ACCESS;
      return nullptr;
    }
  } else if (inTransaction && keepTransaction) {
    // The read transaction that validated the file stays open as the new
    // handle's: its first read needs no lock and no check of its own.
    f->creating = true;
  } else if (inTransaction) {
    f->run(kCommit);
  }
  return f;
}

DBLHANDLE Store::open(PCSZ name, ULONG mode) {
  if (mode != DBL_MODE_CREATE && mode != DBL_MODE_UPDATE && mode != DBL_MODE_EXISTING && mode != DBL_MODE_READONLY)
    return fail<DBLHANDLE>(DBL_ERR_BAD_MODE);
  ULONG mapError = DBL_OK;
  const auto host = mapPath(name, &mapError);
  if (!host) return fail<DBLHANDLE>(mapError);
  if (!commitAll()) return fail<DBLHANDLE>(DBL_ERR_IO);

  std::error_code ec;
  const HostStat found = statHost(*host);
  const bool exists = found.exists;
  const bool empty = exists && found.regular && found.stamp.size == 0;
  if (exists && found.directory) return fail<DBLHANDLE>(DBL_ERR_ACCESS);

  std::unique_ptr<File> f;
  ULONG error = DBL_OK;
  if (mode == DBL_MODE_CREATE) {
    if (exists && isOpen(identityOf(found.stamp))) return fail<DBLHANDLE>(DBL_ERR_IN_USE);
    if (exists && (!fs::remove(*host, ec) || ec)) return fail<DBLHANDLE>(DBL_ERR_ACCESS);
    fs::remove(fs::path(host->string() + "-journal"), ec);
    f = createFile(*host);
    error = DBL_ERR_ACCESS;
  } else if (mode == DBL_MODE_UPDATE && (!exists || empty)) {
    f = createFile(*host);
    error = DBL_ERR_ACCESS;
  } else if (!exists) {
    return fail<DBLHANDLE>(DBL_ERR_FILE_NOT_FOUND);
  } else if (empty) {
    return fail<DBLHANDLE>(DBL_ERR_NOT_DBL);
  } else {
    f = openFile(*host, mode == DBL_MODE_READONLY, error, &found.stamp, true);
  }
  if (!f) return fail<DBLHANDLE>(error);
  if (f->identity == FileIdentity{}) {
    // A file made here: its identity is the new file's.
    const HostStat made = statHost(*host);
    if (!made.exists) return fail<DBLHANDLE>(DBL_ERR_ACCESS);
    f->identity = identityOf(made.stamp);
  }
  f->readOnly = mode == DBL_MODE_READONLY;
  if (auto other = byIdentity_.find(f->identity); other != byIdentity_.end())
    f->highestRow = fileOf(other->second)->highestRow;
  f->id = newId();
  const DBLHANDLE h = f->id;
  byIdentity_.emplace(f->identity, h);
  const bool created = f->creating;
  f->creating = false;
  files_.emplace(h, std::move(f));
  if (created) transactionFile_ = h;
  succeed();
  return h;
}

ULONG Store::close(DBLHANDLE h) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  const bool committed = commit(*f);
  // The file's own cursors and references go with it (not a search through
  // those of every open file: a deep tree keeps thousands open).
  for (ULONG c : f->cursors) cursors_.erase(c);
  for (ULONG r : f->refs) refs_.erase(r);
  for (auto [at, end] = byIdentity_.equal_range(f->identity); at != end; ++at)
    if (at->second == h) {
      byIdentity_.erase(at);
      break;
    }
  files_.erase(h);
  if (!committed) return fail<ULONG>(DBL_ERR_IO);
  succeed();
  return 1;
}

LONG Store::check(PCSZ name) {
  ULONG mapError = DBL_OK;
  const auto host = mapPath(name, &mapError);
  if (!host) return static_cast<LONG>(mapError);
  commitAll();
  if (::access(host->c_str(), R_OK) != 0) return static_cast<LONG>(accessErrorOf(errno));
  std::error_code ec;
  if (!fs::is_regular_file(*host, ec)) return static_cast<LONG>(DBL_ERR_ACCESS);
  if (fs::file_size(*host, ec) == 0) return DBL_CHECK_NOT_DBL;
  ULONG error = DBL_OK;
  auto f = openFile(*host, true, error);
  if (!f) return error == DBL_ERR_NOT_DBL ? DBL_CHECK_NOT_DBL : static_cast<LONG>(error);
  // The full check: besides the pages, every index entry must match its row,
  // or a walk through a list would meet records out of order or miss one.
  {
    Statement full = f->db->prepare("PRAGMA integrity_check(1)");
    if (full.step() != SQLITE_ROW || full.text(0) != "ok") return DBL_CHECK_NOT_DBL;
  }
  // Every record has a known type with the right size, lies in a list its
  // owner's type has (or is the single header), and has an existing owner.
  std::map<std::int64_t, USHORT> typeOfRow;
  std::vector<std::int64_t> rowIds;
  std::vector<std::pair<std::int64_t, std::int64_t>> placement;  // owner, list
  Statement rows = f->db->prepare("SELECT id, owner, list, type, length(image) FROM dbl_record");
  int headers = 0, rc;
  while ((rc = rows.step()) == SQLITE_ROW) {
    auto it = f->schema.find(static_cast<USHORT>(rows.integer(3)));
    if (rows.integer(3) < 0 || rows.integer(3) > 0xFFFF || it == f->schema.end() || rows.integer(4) != it->second.size)
      return DBL_CHECK_NOT_DBL;
    typeOfRow[rows.integer(0)] = it->second.type;
    rowIds.push_back(rows.integer(0));
    placement.emplace_back(rows.integer(1), rows.integer(2));
    if (rows.integer(1) == 0) ++headers;
  }
  if (rc != SQLITE_DONE || headers > 1) return DBL_CHECK_NOT_DBL;
  for (const auto& [owner, list] : placement) {
    if (owner == 0) {
      if (list != 0) return DBL_CHECK_NOT_DBL;
      continue;
    }
    auto it = typeOfRow.find(owner);
    if (it == typeOfRow.end() || list < 0 || list > 0xFFFF ||
        !hasList(f->schema.at(it->second), static_cast<USHORT>(list)))
      return DBL_CHECK_NOT_DBL;
  }
  if (!everyRowReachedFromHeader(rowIds, placement)) return DBL_CHECK_NOT_DBL;
  return DBL_CHECK_VALID;
}

ULONG Store::copy(PCSZ destination, PCSZ source) {
  const auto dst = mapPath(destination);
  const auto src = mapPath(source);
  if (!dst || !src) return fail<ULONG>(DBL_ERR_FILE_NOT_FOUND, 1);
  if (!commitAll()) return fail<ULONG>(DBL_ERR_IO, 1);
  std::error_code ec;
  const HostStat from = statHost(*src), to = statHost(*dst);
  if (to.exists && from.exists && identityOf(to.stamp) == identityOf(from.stamp)) return fail<ULONG>(DBL_ERR_IN_USE, 1);
  if (!from.exists) return fail<ULONG>(DBL_ERR_FILE_NOT_FOUND, 1);
  if (to.exists && isOpen(identityOf(to.stamp))) return fail<ULONG>(DBL_ERR_IN_USE, 1);

  // A read transaction on the source: a journal left by a crash is rolled back
  // first, and no writer can change the file while its bytes are read.
  ULONG error = DBL_OK;
  auto f = openFile(*src, false, error);
  if (!f) f = openFile(*src, true, error);
  if (!f) return fail<ULONG>(error, 1);
  if (!f->db->exec("BEGIN") || !f->db->exec("SELECT COUNT(*) FROM dbl_meta")) return fail<ULONG>(DBL_ERR_IO, 1);
  std::vector<std::byte> bytes;
  {
    std::ifstream in(*src, std::ios::binary);
    if (!in) return fail<ULONG>(DBL_ERR_ACCESS, 1);
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail<ULONG>(DBL_ERR_IO, 1);
  }
  f->db->exec("COMMIT");
  f.reset();
  // A journal left beside the destination belongs to the file being replaced:
  // roll it back into that file, never onto the copy.
  const fs::path journal(dst->string() + "-journal");
  if (fs::exists(journal, ec)) {
    recoverInterruptedCommit(*dst);
    fs::remove(journal, ec);
  }
  if (!writeAtomically(*dst, bytes)) return fail<ULONG>(DBL_ERR_ACCESS, 1);
  succeed();
  return 0;
}

bool Store::mergeSchema(File& f, const Schema& incoming, Schema& added, ULONG& error) {
  for (const auto& [type, layout] : incoming) {
    auto it = f.schema.find(type);
    if (it == f.schema.end()) {
      added.emplace(type, layout);
    } else if (!sameLayout(it->second, layout)) {
      error = DBL_ERR_BAD_SCHEMA;
      return false;
    }
  }
  return true;
}

bool Store::storeSchema(File& f, const Schema& added) {
  for (const auto& [type, layout] : added) {
    Query q = f.query(kInsertStruct);
    if (!q->bind(1, type).bind(2, std::string_view(layout.name)).bind(3, layout.size)
             .bind(4, encodeLists(layout.listOffsets)).run())
      return false;
  }
  return true;
}

ULONG Store::attach(std::span<const std::byte> blob, DBLHANDLE h) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE, 1);
  auto parsed = ztrec::parseSchemaBlob(blob);
  if (!parsed) return fail<ULONG>(DBL_ERR_BAD_SCHEMA, 1);
  Schema incoming;
  for (auto& s : *parsed) incoming.emplace(s.type, std::move(s));
  Schema added;
  ULONG error = DBL_OK;
  if (!mergeSchema(*f, incoming, added, error)) return fail<ULONG>(error, 1);
  // A read-only handle learns the layouts without writing them.
  if (!f->readOnly && !added.empty() && !write(*f, [&] { return storeSchema(*f, added); }))
    return fail<ULONG>(DBL_ERR_IO, 1);
  f->schema.merge(added);
  succeed();
  return 0;
}

// ---- records ----------------------------------------------------------------------

std::optional<Located> Store::locate(const void* record) {
  if (record == nullptr) return fail<std::optional<Located>>(DBL_ERR_BAD_RECORD);
  ULONG fileId = 0;
  std::int64_t row = 0;
  if (!readLink(record, fileId, row)) return fail<std::optional<Located>>(DBL_ERR_BAD_RECORD);
  File* f = fileOf(fileId);
  if (f == nullptr) return fail<std::optional<Located>>(DBL_ERR_BAD_HANDLE);
  if (!use(*f)) return fail<std::optional<Located>>(DBL_ERR_IO);
  std::int64_t owner = 0, type = 0;
  if (auto known = f->places.find(row); known != f->places.end()) {
    owner = known->second.first;
    type = known->second.second;
  } else {
    Query q = f->query(kSelectPlace);
    if (q->bind(1, row).step() != SQLITE_ROW) return fail<std::optional<Located>>(DBL_ERR_BAD_RECORD);
    owner = q->integer(0);
    type = owner == 0 ? ZT_TYPE_OBJHEAD : q->integer(1);
  }
  auto it = f->schema.find(static_cast<USHORT>(type));
  if (type < 0 || type > 0xFFFF || it == f->schema.end()) return fail<std::optional<Located>>(DBL_ERR_IO);
  f->remember(row, owner, it->second.type);
  return Located{f, row, owner, &it->second};
}

// The record for a change: located, and in a file opened for writing.
std::optional<Located> Store::locateWritable(const void* record) {
  auto loc = locate(record);
  if (loc && loc->file->readOnly) return fail<std::optional<Located>>(DBL_ERR_READ_ONLY);
  return loc;
}

// A list head holds the owner's record number and the list's offset while
// the list has elements, zero bytes while it is empty.
static void setListHead(void* image, std::int64_t owner, USHORT list, bool filled) {
  const ULONG words[2] = {filled ? static_cast<ULONG>(owner) : 0u, filled ? ULONG{list} : 0u};
  std::memcpy(static_cast<unsigned char*>(image) + list, words, sizeof words);
}

bool Store::fillListHeads(File& f, std::int64_t row, const ztrec::SchemaStruct& layout, void* image) {
  for (USHORT off : layout.listOffsets) setListHead(image, row, off, false);
  if (layout.listOffsets.empty()) return true;
  Query q = f.query(kNextFilledList);
  for (std::int64_t from = 0; from <= layout.listOffsets.back();) {
    q->bind(1, row).bind(2, from);
    const int rc = q->step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return false;
    const std::int64_t list = q->integer(0);
    if (list >= 0 && list <= 0xFFFF && hasList(layout, static_cast<USHORT>(list)))
      setListHead(image, row, static_cast<USHORT>(list), true);
    from = std::max(list, from) + 1;
    q->reset();
  }
  return true;
}

// Hands a stored image to the caller's buffer with its link block and list heads.
bool Store::deliver(File& f, std::int64_t row, std::int64_t type, std::span<const std::byte> image, void* buffer,
                    ULONG size, ULONG& error) {
  auto it = f.schema.find(static_cast<USHORT>(type));
  if (type < 0 || type > 0xFFFF || it == f.schema.end() || image.size() != it->second.size) {
    error = DBL_ERR_IO;
    return false;
  }
  if (size < it->second.size) {
    error = DBL_ERR_BUFFER_SMALL;
    return false;
  }
  std::memcpy(buffer, image.data(), image.size());
  writeLink(buffer, f.id, row);
  if (!fillListHeads(f, row, it->second, buffer)) {
    error = DBL_ERR_IO;
    return false;
  }
  return true;
}

bool Store::readRow(File& f, std::int64_t row, void* buffer, ULONG size, ULONG& error) {
  Query q = f.query(kSelectRecord);
  if (q->bind(1, row).step() != SQLITE_ROW) {
    error = DBL_ERR_BAD_RECORD;
    return false;
  }
  const std::int64_t type = q->integer(0) == 0 ? ZT_TYPE_OBJHEAD : q->integer(1);
  return deliver(f, row, type, q->blob(2), buffer, size, error);
}

ULONG Store::readHeader(void* buffer, ULONG size, DBLHANDLE h) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (buffer == nullptr || size < DBL_HEADER_SIZE) return fail<ULONG>(DBL_ERR_BUFFER_SMALL);
  if (!use(*f)) return fail<ULONG>(DBL_ERR_IO);
  Query q = f->query(kSelectHeader);
  if (q->step() != SQLITE_ROW) return fail<ULONG>(DBL_ERR_NO_HEADER);
  const std::int64_t row = q->integer(0);
  ULONG error = DBL_OK;
  if (!deliver(*f, row, ZT_TYPE_OBJHEAD, q->blob(1), buffer, size, error)) return fail<ULONG>(error);
  f->remember(row, 0, ZT_TYPE_OBJHEAD);
  succeed();
  return DBL_HEADER_SIZE;
}

std::optional<std::int64_t> Store::insert(File& f, std::int64_t owner, USHORT list, std::int64_t pos, USHORT type,
                                          std::span<const std::byte> image) {
  if (!f.maxRow) {
    Query q = f.query(kMaxId);
    if (q->step() != SQLITE_ROW) return std::nullopt;
    f.maxRow = q->integer(0);
  }
  const std::int64_t row = std::max(*f.maxRow, *f.highestRow) + 1;
  // Link blocks carry 32-bit record numbers.
  if (row <= 0 || row > 0xFFFFFFFFll) return std::nullopt;
  Query q = f.query(kInsertRecord);
  if (!q->bind(1, owner).bind(2, list).bind(3, pos).bind(4, type).bindView(5, image).bind(6, row).run())
    return std::nullopt;
  *f.highestRow = row;
  f.maxRow = row;
  if (f.firstNewRow == 0) f.firstNewRow = row;
  try {
    f.remember(row, owner, owner == 0 ? USHORT{ZT_TYPE_OBJHEAD} : type);
  } catch (...) {
    f.forgetCaches();  // the record is stored: only what is known of it goes
  }
  return row;
}

ULONG Store::writeHeader(DBLHANDLE h, void* buffer, ULONG size) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (f->readOnly) return fail<ULONG>(DBL_ERR_READ_ONLY);
  if (buffer == nullptr || size != DBL_HEADER_SIZE) return fail<ULONG>(DBL_ERR_BAD_SIZE);
  const ztrec::SchemaStruct& layout = f->schema.at(ZT_TYPE_OBJHEAD);
  const auto image = normalized(bytesOf(buffer, size), layout);
  std::optional<std::int64_t> row;
  const bool ok = writeOne(*f, [&] {
    {
      Query q = f->query(kSelectHeader);
      if (q->step() == SQLITE_ROW) row = q->integer(0);
    }
    if (row) {
      Query q = f->query(kUpdateImage);
      return q->bind(1, *row).bindView(2, image).run();
    }
    row = insert(*f, 0, 0, 1, ZT_TYPE_OBJHEAD, image);
    return row.has_value();
  });
  if (!ok) return fail<ULONG>(DBL_ERR_IO);
  writeLink(buffer, f->id, *row);
  fillListHeads(*f, *row, layout, buffer);
  succeed();
  return 1;
}

DBLCURSOR Store::first(const void* record, USHORT list) {
  auto loc = locate(record);
  if (!loc) return 0;
  if (!hasList(*loc->layout, list)) return fail<DBLCURSOR>(DBL_ERR_BAD_LIST);
  File& f = *loc->file;
  // The cursor's statement finds out whether the list is empty and stays on
  // its first element for the first dblNext.
  const ULONG id = newId();
  auto it = cursors_.try_emplace(id).first;
  f.cursors.insert(id);
  Cursor& cursor = it->second;
  cursor.file = f.id;
  cursor.owner = loc->row;
  cursor.list = list;
  Statement* walk = walkOf(id, cursor, f);
  const int rc = walk->bind(1, loc->row).bind(2, list).bind(3, INT64_MIN).step();
  if (rc != SQLITE_ROW) {
    dropCursor(it);
    if (rc == SQLITE_DONE) {
      succeed();
      return 0;
    }
    return fail<DBLCURSOR>(isCorruption(rc) ? DBL_ERR_NOT_DBL : DBL_ERR_IO);
  }
  cursor.ahead = true;
  cursor.generation = f.generation;
  succeed();
  return id;
}

DBLCURSOR Store::next(void* buffer, ULONG size, DBLCURSOR c) {
  auto it = cursors_.find(c);
  if (it == cursors_.end()) return fail<DBLCURSOR>(DBL_ERR_BAD_HANDLE);
  Cursor& cursor = it->second;
  File* f = fileOf(cursor.file);
  if (f == nullptr || buffer == nullptr) {
    dropCursor(it);
    return fail<DBLCURSOR>(f == nullptr ? DBL_ERR_BAD_HANDLE : DBL_ERR_BUFFER_SMALL);
  }
  if (!use(*f)) {
    dropCursor(it);
    return fail<DBLCURSOR>(DBL_ERR_IO);
  }
  std::int64_t row = 0, pos = 0;
  {
    // The walk steps on while nothing changed the file since the cursor last
    // moved; otherwise it seeks behind the last position anew.
    const bool current = cursor.walk && cursor.generation == f->generation;
    Statement* walk = walkOf(c, cursor, *f);
    int rc = SQLITE_ROW;
    if (!current) {
      walk->reset();
      rc = walk->bind(1, cursor.owner).bind(2, cursor.list).bind(3, cursor.lastPos).step();
    } else if (!cursor.ahead) {
      rc = walk->step();
    }
    cursor.ahead = false;
    if (rc != SQLITE_ROW) {
      dropCursor(it);
      if (rc == SQLITE_DONE) {
        succeed();
        return 0;
      }
      return fail<DBLCURSOR>(isCorruption(rc) ? DBL_ERR_NOT_DBL : DBL_ERR_IO);
    }
    row = walk->integer(0);
    pos = walk->integer(1);
    const std::int64_t type = walk->integer(2);
    // Positions only grow along a list. A damaged index can hand back one
    // that does not: followed, the walk would never end.
    if (pos <= cursor.lastPos) {
      dropCursor(it);
      return fail<DBLCURSOR>(DBL_ERR_NOT_DBL);
    }
    ULONG error = DBL_OK;
    if (!deliver(*f, row, type, walk->blob(3), buffer, size, error)) {
      dropCursor(it);
      return fail<DBLCURSOR>(error);
    }
    f->remember(row, cursor.owner, static_cast<USHORT>(type));  // deliver checked the type
  }
  cursor.lastPos = pos;
  cursor.generation = f->generation;
  std::int64_t& passed = f->passed[{cursor.owner, cursor.list}];
  passed = std::max(passed, pos);
  succeed();
  return c;
}

// The position behind which a new element goes: after the list's last
// element and after every position a cursor of the list has reached, so that
// a cursor whose last element was deleted still meets what is appended.
bool Store::lastPosition(File& f, std::int64_t owner, USHORT list, std::int64_t& pos) {
  if (auto cached = f.tailPos.find({owner, list}); cached != f.tailPos.end()) {
    pos = cached->second;
  } else if (f.firstNewRow != 0 && owner >= f.firstNewRow) {
    pos = 0;  // appended in this transaction, and nothing since into this list
  } else {
    Query q = f.query(kMaxPos);
    if (q->bind(1, owner).bind(2, list).step() != SQLITE_ROW) return false;
    pos = q->integer(0);
  }
  if (auto it = f.passed.find({owner, list}); it != f.passed.end()) pos = std::max(pos, it->second);
  return true;
}

bool Store::tryAppend(Located& owner, USHORT list, void* record, ULONG size, ULONG& error) {
  File& f = *owner.file;
  std::int64_t pos = 0;
  if (!lastPosition(f, owner.row, list, pos)) return false;
  ++pos;
  const USHORT type = typeOfImage(record);
  const auto image = normalized(bytesOf(record, size), f.schema.at(type));
  const auto row = insert(f, owner.row, list, pos, type, image);
  if (!row) return false;
  try {
    f.tailPos[{owner.row, list}] = pos;
  } catch (...) {
    f.forgetCaches();
  }
  writeLink(record, f.id, *row);
  for (USHORT off : f.schema.at(type).listOffsets) std::memset(static_cast<char*>(record) + off, 0, DBL_LISTHEAD_SIZE);
  error = DBL_OK;
  return true;
}

ULONG Store::append(void* owner, USHORT list, void* record, ULONG size) {
  auto loc = locateWritable(owner);
  if (!loc) return 0;
  File& f = *loc->file;
  if (!hasList(*loc->layout, list)) return fail<ULONG>(DBL_ERR_BAD_LIST);
  if (record == nullptr || size < 22) return fail<ULONG>(DBL_ERR_BAD_SIZE);
  auto it = f.schema.find(typeOfImage(record));
  if (it == f.schema.end()) return fail<ULONG>(DBL_ERR_UNKNOWN_TYPE);
  if (it->second.size != size) return fail<ULONG>(DBL_ERR_BAD_SIZE);
  ULONG error = DBL_ERR_IO;
  if (!writeOne(f, [&] { return tryAppend(*loc, list, record, size, error); })) return fail<ULONG>(error);
  setListHead(owner, loc->row, list, true);
  succeed();
  return 1;
}

ULONG Store::update(void* record) {
  auto loc = locateWritable(record);
  if (!loc) return 0;
  File& f = *loc->file;
  // The image keeps the type it was stored with.
  if (loc->owner != 0 && typeOfImage(record) != loc->layout->type) return fail<ULONG>(DBL_ERR_BAD_RECORD);
  const auto image = normalized(bytesOf(record, loc->layout->size), *loc->layout);
  if (!writeOne(f, [&] { return f.query(kUpdateImage)->bind(1, loc->row).bindView(2, image).run(); }))
    return fail<ULONG>(DBL_ERR_IO);
  fillListHeads(f, loc->row, *loc->layout, record);
  succeed();
  return 1;
}

ULONG Store::remove(void* record) {
  auto loc = locateWritable(record);
  if (!loc) return 0;
  File& f = *loc->file;
  if (loc->owner == 0) return fail<ULONG>(DBL_ERR_BAD_RECORD);  // the header is no list element
  const bool removed = writeOne(f, [&] { return f.query(kDeleteTree)->bind(1, loc->row).run(); });
  f.forgetCaches();
  if (!removed) return fail<ULONG>(DBL_ERR_IO);
  std::memset(record, 0, DBL_LINK_SIZE);
  succeed();
  return 1;
}

ULONG Store::clear(void* record, USHORT list) {
  auto loc = locateWritable(record);
  if (!loc) return 0;
  File& f = *loc->file;
  if (!hasList(*loc->layout, list)) return fail<ULONG>(DBL_ERR_BAD_LIST);
  const bool cleared = writeOne(f, [&] { return f.query(kDeleteList)->bind(1, loc->row).bind(2, list).run(); });
  f.forgetCaches();
  if (!cleared) return fail<ULONG>(DBL_ERR_IO);
  fillListHeads(f, loc->row, *loc->layout, record);
  succeed();
  return 1;
}

DBLLIST Store::getList(const void* record, USHORT list) {
  auto loc = locate(record);
  if (!loc) return 0;
  if (!hasList(*loc->layout, list)) return fail<DBLLIST>(DBL_ERR_BAD_LIST);
  File& f = *loc->file;
  CarriedList carried;
  std::deque<std::pair<std::int64_t, std::int64_t>> pending;  // stored row, entry index
  std::set<std::int64_t> visited;
  // Reads one stored list into entries owned by `parent`.
  auto takeList = [&](std::int64_t ownerRow, USHORT listOffset, std::int64_t parent) {
    Query q = f.query(kSelectList);
    q->bind(1, ownerRow).bind(2, listOffset);
    int rc;
    while ((rc = q->step()) == SQLITE_ROW) {
      const std::int64_t row = q->integer(0), type = q->integer(1);
      auto it = f.schema.find(static_cast<USHORT>(type));
      if (type < 0 || type > 0xFFFF || it == f.schema.end() || q->blob(2).size() != it->second.size ||
          !visited.insert(row).second)
        return false;
      carried.schema.emplace(it->second.type, it->second);
      carried.entries.push_back(CarriedEntry{parent, listOffset, it->second.type, normalized(q->blob(2), it->second)});
      pending.emplace_back(row, static_cast<std::int64_t>(carried.entries.size() - 1));
    }
    return rc == SQLITE_DONE;
  };
  if (!takeList(loc->row, list, -1)) return fail<DBLLIST>(DBL_ERR_IO);
  while (!pending.empty()) {
    const auto [row, index] = pending.front();
    pending.pop_front();
    const std::vector<USHORT> offsets = carried.schema.at(carried.entries[index].type).listOffsets;
    for (USHORT off : offsets)
      if (!takeList(row, off, index)) return fail<DBLLIST>(DBL_ERR_IO);
  }
  if (carried.entries.empty()) {
    succeed();
    return 0;
  }
  const ULONG id = newId();
  lists_.emplace(id, std::move(carried));
  succeed();
  return id;
}

bool Store::tryPut(Located& owner, USHORT list, const CarriedList& carried, ULONG& error) {
  File& f = *owner.file;
  Schema added;
  if (!mergeSchema(f, carried.schema, added, error)) return false;
  error = DBL_ERR_IO;
  if (!storeSchema(f, added)) return false;
  std::int64_t pos = 0;
  if (!lastPosition(f, owner.row, list, pos)) return false;
  std::vector<std::int64_t> rows(carried.entries.size());
  for (size_t i = 0; i < carried.entries.size(); ++i) {
    const CarriedEntry& e = carried.entries[i];
    const std::int64_t ownerRow = e.parent < 0 ? owner.row : rows[static_cast<size_t>(e.parent)];
    const auto row = insert(f, ownerRow, e.parent < 0 ? list : e.list, ++pos, e.type, e.image);
    if (!row) return false;
    rows[i] = *row;
  }
  f.schema.merge(added);
  error = DBL_OK;
  return true;
}

ULONG Store::putList(DBLLIST l, void* record, USHORT list) {
  auto node = lists_.extract(l);  // the carried list is released whatever happens
  if (node.empty()) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  auto loc = locateWritable(record);
  if (!loc) return 0;
  File& f = *loc->file;
  if (!hasList(*loc->layout, list)) return fail<ULONG>(DBL_ERR_BAD_LIST);
  ULONG error = DBL_ERR_IO;
  const bool put = write(f, [&] { return tryPut(*loc, list, node.mapped(), error); });
  f.forgetCaches();
  if (!put) return fail<ULONG>(error);
  fillListHeads(f, loc->row, *loc->layout, record);
  succeed();
  return 1;
}

DBLREF Store::recordRef(const void* record) {
  auto loc = locate(record);
  if (!loc) return 0;
  for (const auto& [id, ref] : refs_)
    if (ref.file == loc->file->id && ref.row == loc->row) {
      succeed();
      return id;
    }
  const ULONG id = newId();
  refs_[id] = RecordRef{loc->file->id, loc->row};
  loc->file->refs.push_back(id);
  succeed();
  return id;
}

DBLHANDLE Store::refHandle(DBLREF r) {
  auto it = refs_.find(r);
  if (it == refs_.end()) return fail<DBLHANDLE>(DBL_ERR_BAD_HANDLE);
  succeed();
  return it->second.file;
}

ULONG Store::readRef(DBLREF r, void* buffer, ULONG size) {
  auto it = refs_.find(r);
  if (it == refs_.end()) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  File* f = fileOf(it->second.file);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (buffer == nullptr) return fail<ULONG>(DBL_ERR_BUFFER_SMALL);
  if (!use(*f)) return fail<ULONG>(DBL_ERR_IO);
  ULONG error = DBL_OK;
  if (!readRow(*f, it->second.row, buffer, size, error)) return fail<ULONG>(error);
  // The size of the type the row is stored as: the image's own nType may
  // name another type, or none (a header's, or a damaged image's).
  auto loc = locate(buffer);
  if (!loc) return fail<ULONG>(DBL_ERR_IO);
  succeed();
  return static_cast<ULONG>(loc->layout->size);
}

// Counted over the table itself: an index that lost an entry must not make
// the count agree with a walk that lost the same record.
ULONG Store::recordCount(DBLHANDLE h, ULONG* count) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (count == nullptr) return fail<ULONG>(DBL_ERR_BAD_RECORD);
  if (!use(*f)) return fail<ULONG>(DBL_ERR_IO);
  Statement q = f->db->prepare("SELECT COUNT(*) FROM dbl_record NOT INDEXED");
  const int rc = q.step();
  if (rc != SQLITE_ROW) return fail<ULONG>(isCorruption(rc) ? DBL_ERR_NOT_DBL : DBL_ERR_IO);
  const std::int64_t n = q.integer(0);
  if (n < 0 || n > 0xFFFFFFFFll) return fail<ULONG>(DBL_ERR_NOT_DBL);
  *count = static_cast<ULONG>(n);
  succeed();
  return 1;
}

}  // namespace dblstore

// ---- exported entry points ----------------------------------------------------------

using dblstore::Store;

namespace {

// Runs an entry under the store's lock. An exception (no memory, a failed
// lock) never leaves the entry: it answers with its failure value and
// dblLastError tells of an I/O failure.
template <typename Result, typename Body>
Result storeCall(Result onFailure, Body&& body) noexcept {
  try {
    std::unique_lock<std::mutex> lock(Store::instance().mutex);
    return body(Store::instance());
  } catch (...) {
    dblstore::tLastError = DBL_ERR_IO;
    return onFailure;
  }
}

}  // namespace

DBLHANDLE dblOpen(PCSZ pszFileName, ULONG ulMode, ULONG) {
  return storeCall<DBLHANDLE>(0, [&](Store& store) { return store.open(pszFileName, ulMode); });
}

ULONG dblClose(DBLHANDLE hdbl) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.close(hdbl); });
}

LONG dblCheckFile(PCSZ pszFileName) {
  return storeCall<LONG>(static_cast<LONG>(DBL_ERR_IO), [&](Store& store) { return store.check(pszFileName); });
}

ULONG dblCopyFile(PCSZ pszDestination, PCSZ pszSource) {
  return storeCall<ULONG>(1, [&](Store& store) { return store.copy(pszDestination, pszSource); });
}

ULONG dblAttachSchema(HMODULE hmod, DBLHANDLE hdbl) try {
  const auto bytes = pm::res::loadData(hmod, RT_RCDATA, 1);
  if (!bytes) {
    dblstore::tLastError = DBL_ERR_BAD_SCHEMA;
    return 1;
  }
  return storeCall<ULONG>(1, [&](Store& store) { return store.attach(*bytes, hdbl); });
} catch (...) {
  dblstore::tLastError = DBL_ERR_IO;
  return 1;
}

ULONG dblAttachSchemaData(const void* pbSchema, size_t cbSchema, DBLHANDLE hdbl) {
  if (pbSchema == nullptr) {
    dblstore::tLastError = DBL_ERR_BAD_SCHEMA;
    return 1;
  }
  return storeCall<ULONG>(1, [&](Store& store) {
    return store.attach({static_cast<const std::byte*>(pbSchema), cbSchema}, hdbl);
  });
}

ULONG dblReadHeader(PVOID pBuffer, ULONG cbBuffer, DBLHANDLE hdbl) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.readHeader(pBuffer, cbBuffer, hdbl); });
}

ULONG dblWriteHeader(DBLHANDLE hdbl, PVOID pBuffer, ULONG cbBuffer) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.writeHeader(hdbl, pBuffer, cbBuffer); });
}

DBLCURSOR dblFirst(const void* pRecord, USHORT usListOffset) {
  return storeCall<DBLCURSOR>(0, [&](Store& store) { return store.first(pRecord, usListOffset); });
}

DBLCURSOR dblNext(PVOID pBuffer, ULONG cbBuffer, DBLCURSOR cursor) {
  return storeCall<DBLCURSOR>(0, [&](Store& store) { return store.next(pBuffer, cbBuffer, cursor); });
}

ULONG dblAppendRecord(PVOID pOwner, USHORT usListOffset, PVOID pRecord, ULONG cbRecord) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.append(pOwner, usListOffset, pRecord, cbRecord); });
}

ULONG dblUpdateRecord(PVOID pRecord) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.update(pRecord); });
}

ULONG dblDeleteRecord(PVOID pRecord) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.remove(pRecord); });
}

ULONG dblClearList(PVOID pRecord, USHORT usListOffset) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.clear(pRecord, usListOffset); });
}

DBLLIST dblGetList(const void* pRecord, USHORT usListOffset) {
  return storeCall<DBLLIST>(0, [&](Store& store) { return store.getList(pRecord, usListOffset); });
}

ULONG dblPutList(DBLLIST list, PVOID pRecord, USHORT usListOffset) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.putList(list, pRecord, usListOffset); });
}

void dblFreeList(DBLLIST list) {
  storeCall<int>(0, [&](Store& store) {
    store.freeList(list);
    dblstore::tLastError = DBL_OK;
    return 0;
  });
}

DBLREF dblRecordRef(const void* pRecord) {
  return storeCall<DBLREF>(0, [&](Store& store) { return store.recordRef(pRecord); });
}

DBLHANDLE dblRefHandle(DBLREF ref) {
  return storeCall<DBLHANDLE>(0, [&](Store& store) { return store.refHandle(ref); });
}

ULONG dblReadRef(DBLREF ref, PVOID pBuffer, ULONG cbBuffer) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.readRef(ref, pBuffer, cbBuffer); });
}

ULONG dblLastError(void) { return dblstore::tLastError; }

ULONG dblRecordCount(DBLHANDLE hdbl, ULONG* pcRecords) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.recordCount(hdbl, pcRecords); });
}
