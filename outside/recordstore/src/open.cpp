// Opening, creating, checking and copying object files, and their schema.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "store_parts.h"

namespace dblstore {

namespace {

constexpr char kFormat[] = "ZTDBL 1";
// A container object with its items is some tens of megabytes: a page cache
// that holds it keeps a long transaction from spilling pages mid-way.
constexpr char kCacheSize[] = "PRAGMA cache_size=-65536";
// Records are 0.5 to 2 KB: larger pages pack them with little slack (a 4 KB
// page holds one item of a container with its link and leaves a quarter
// empty), while small object files stay a few pages. Set on new files only;
// a file keeps the page size it was made with.
constexpr char kPageSize[] = "PRAGMA page_size=16384";

// The schema of the store's own tables; an existing file must hold exactly
// these objects with exactly this text.
constexpr char kCreateMeta[] = "CREATE TABLE dbl_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)";
constexpr char kCreateStruct[] =
    "CREATE TABLE dbl_struct(type INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL, lists BLOB NOT NULL)";
constexpr char kCreateRecord[] =
    "CREATE TABLE dbl_record(id INTEGER PRIMARY KEY, owner INTEGER NOT NULL, list INTEGER NOT NULL, "
    "pos INTEGER NOT NULL, type INTEGER NOT NULL, image BLOB NOT NULL)";
constexpr char kCreateIndex[] = "CREATE INDEX dbl_record_list ON dbl_record(owner, list, pos)";

constexpr char kInsertStruct[] = "INSERT INTO dbl_struct(type, name, size, lists) VALUES (?1, ?2, ?3, ?4)";

// Every record lies under the header: following owners from the header
// down reaches each row once. Rows whose owners form a ring, or hang from a
// second root, are never met by a walk from the header.
bool everyRowReachedFromHeader(const std::vector<std::int64_t>& rows,
                               const std::vector<std::pair<std::int64_t, std::int64_t>>& placement) {
  std::multimap<std::int64_t, std::int64_t> children;  // owner -> row
  std::vector<std::int64_t> pending;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (placement[i].first == 0)
      pending.push_back(rows[i]);
    else
      children.emplace(placement[i].first, rows[i]);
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
            f->db->exec("PRAGMA synchronous=FULL") && f->db->exec(kCacheSize) && f->db->exec("BEGIN IMMEDIATE") &&
            f->db->exec(kCreateMeta) && f->db->exec(kCreateStruct) && f->db->exec(kCreateRecord) &&
            f->db->exec(kCreateIndex);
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

// The store's own schema objects, "type|name|sql", exactly as they are made.
static const std::set<std::string>& expectedObjects() {
  static const std::set<std::string> expected = {
      std::string("index|dbl_record_list|") + kCreateIndex, "index|sqlite_autoindex_dbl_meta_1|",
      std::string("table|dbl_meta|") + kCreateMeta, std::string("table|dbl_record|") + kCreateRecord,
      std::string("table|dbl_struct|") + kCreateStruct};
  return expected;
}

// Whether what a file's tables hold makes it one of the store's files, and
// its layouts when it does. The same judgement for files read through
// SQLite and for snapshots.
static ULONG judgeTables(const StoredTables& tables, Schema& out) {
  if (tables.objects != expectedObjects()) return DBL_ERR_NOT_DBL;
  if (tables.format != kFormat) return DBL_ERR_NOT_DBL;
  Schema schema;
  for (const auto& row : tables.structs) {
    if (row.type < 0 || row.type > 0xFFFF || row.size < ztrec::kCommonPrefixSize || row.size > 0xFFFF)
      return DBL_ERR_NOT_DBL;
    ztrec::SchemaStruct s;
    s.type = static_cast<USHORT>(row.type);
    s.size = static_cast<USHORT>(row.size);
    s.name = row.name;
    auto lists = decodeLists(row.lists, s.size);
    if (!lists) return DBL_ERR_NOT_DBL;
    s.listOffsets = std::move(*lists);
    schema.emplace(s.type, std::move(s));
  }
  for (const auto& [type, layout] : builtinSchema()) {
    auto it = schema.find(type);
    if (it == schema.end() || !sameLayout(it->second, layout)) return DBL_ERR_NOT_DBL;
  }
  out = std::move(schema);
  return DBL_OK;
}

// Checks that the database is one of the store's files and loads its schema.
// Reads only: a foreign or damaged file is never changed.
ULONG Store::validate(File& f) {
  StoredTables tables;
  {
    Statement objects = f.db->prepare("SELECT type, name, COALESCE(sql, '') FROM sqlite_master ORDER BY name");
    int rc;
    while ((rc = objects.step()) == SQLITE_ROW)
      tables.objects.insert(objects.text(0) + "|" + objects.text(1) + "|" + objects.text(2));
    if (rc != SQLITE_DONE) {
      const int primary = rc & 0xFF;
      return primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT ? DBL_ERR_ACCESS : DBL_ERR_NOT_DBL;
    }
    if (tables.objects != expectedObjects()) return DBL_ERR_NOT_DBL;
  }
  {
    Statement meta = f.db->prepare("SELECT value FROM dbl_meta WHERE key = 'format'");
    if (meta.step() == SQLITE_ROW) tables.format = meta.text(0);
  }
  Statement structs = f.db->prepare("SELECT type, name, size, lists FROM dbl_struct");
  int rc;
  while ((rc = structs.step()) == SQLITE_ROW) {
    const auto lists = structs.blob(3);
    tables.structs.push_back({structs.integer(0), structs.text(1), structs.integer(2), {lists.begin(), lists.end()}});
  }
  if (rc != SQLITE_DONE) return DBL_ERR_NOT_DBL;
  return judgeTables(tables, f.schema);
}

// A small file opened read-only, read whole and answered from memory; null
// when the snapshot reader does not vouch for it (the caller then opens it
// through SQLite). Never for a file this process has open: a descriptor of
// it closed again would drop the locks of the other connection.
std::unique_ptr<File> Store::openSnapshot(const fs::path& host) {
  auto snapshot = Snapshot::read(host, [&](const FileStamp& stamp) { return !isOpen(identityOf(stamp)); });
  if (!snapshot) return nullptr;
  // The tables that describe a file are judged once per set of bytes: the
  // files of a workbench share them.
  auto judged = judged_.find(snapshot->describingKey());
  if (judged == judged_.end()) {
    std::optional<Schema> verdict;
    StoredTables tables;
    if (Schema schema; snapshot->describingTables(tables) && judgeTables(tables, schema) == DBL_OK)
      verdict = std::move(schema);
    constexpr size_t kRemembered = 64;
    if (judged_.size() >= kRemembered) judged_.clear();
    judged = judged_.emplace(snapshot->describingKey(), std::move(verdict)).first;
  }
  if (!judged->second) return nullptr;
  auto f = std::make_unique<File>();
  f->schema = *judged->second;
  f->host = host;
  f->readOnly = true;
  f->identity = identityOf(snapshot->stamp());
  f->snapshot = std::move(snapshot);
  return f;
}

// A file opened for writing is read through SQLite by every handle of it,
// so that each sees what the others write, as before.
void Store::dropSnapshots(const FileIdentity& identity) {
  for (auto [at, end] = byIdentity_.equal_range(identity); at != end; ++at)
    if (File* other = fileOf(at->second); other && other->snapshot) {
      other->snapshot.reset();
      ++other->generation;
    }
}

// A writer killed in the middle of a commit leaves a hot journal beside the
// file. A read-only connection cannot roll it back, so a short read-write
// connection restores the last committed state first.
static void recoverInterruptedCommit(const fs::path& host) {
  struct stat journal {};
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
  bool haveHeader =
      inTransaction && known != validated_.end() && known->second.stamp == *stamp && readDatabaseHeader(*f, header);
  if (haveHeader && known->second.header == header) {
    f->schema = known->second.schema;
  } else {
    if (known != validated_.end()) validated_.erase(known);
    error = validate(*f);
    if (error != DBL_OK) return nullptr;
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

// Opens the file at `host` in `mode` through SQLite, making it first where
// the mode says so; null with the reason in `error` when it cannot.
std::unique_ptr<File> Store::openOrCreate(const fs::path& host, ULONG mode, ULONG& error) {
  std::error_code ec;
  const HostStat found = statHost(host);
  const bool exists = found.exists;
  const bool empty = exists && found.regular && found.stamp.size == 0;
  error = DBL_ERR_ACCESS;
  if (exists && found.directory) return nullptr;
  if (mode == DBL_MODE_CREATE) {
    if (exists && isOpen(identityOf(found.stamp))) {
      error = DBL_ERR_IN_USE;
      return nullptr;
    }
    if (exists && (!fs::remove(host, ec) || ec)) return nullptr;
    fs::remove(fs::path(host.string() + "-journal"), ec);
    return createFile(host);
  }
  if (mode == DBL_MODE_UPDATE && (!exists || empty)) return createFile(host);
  if (!exists || empty) {
    error = exists ? DBL_ERR_NOT_DBL : DBL_ERR_FILE_NOT_FOUND;
    return nullptr;
  }
  error = DBL_OK;
  return openFile(host, mode == DBL_MODE_READONLY, error, &found.stamp, true);
}

Answer<DBLHANDLE> Store::open(PCSZ name, ULONG mode) {
  if (mode != DBL_MODE_CREATE && mode != DBL_MODE_UPDATE && mode != DBL_MODE_EXISTING && mode != DBL_MODE_READONLY)
    return fail<DBLHANDLE>(DBL_ERR_BAD_MODE);
  ULONG mapError = DBL_OK;
  const auto host = mapPath(name, &mapError);
  if (!host) return fail<DBLHANDLE>(mapError);
  if (!commitAll()) return fail<DBLHANDLE>(DBL_ERR_IO);

  std::unique_ptr<File> f;
  ULONG error = DBL_OK;
  // A small file opened read-only needs one open and no stat before it.
  if (mode == DBL_MODE_READONLY) f = openSnapshot(*host);
  if (!f) f = openOrCreate(*host, mode, error);
  if (!f) return fail<DBLHANDLE>(error);
  if (f->identity == FileIdentity{}) {
    // A file made here: its identity is the new file's.
    const HostStat made = statHost(*host);
    if (!made.exists) return fail<DBLHANDLE>(DBL_ERR_ACCESS);
    f->identity = identityOf(made.stamp);
  }
  f->readOnly = mode == DBL_MODE_READONLY;
  if (!f->readOnly) dropSnapshots(f->identity);
  if (auto other = byIdentity_.find(f->identity); other != byIdentity_.end())
    f->highestRow = fileOf(other->second)->highestRow;
  f->id = newId();
  const DBLHANDLE h = f->id;
  byIdentity_.emplace(f->identity, h);
  const bool created = f->creating;
  f->creating = false;
  files_.emplace(h, std::move(f));
  if (created) transactionFile_ = h;
  return succeed<DBLHANDLE>(h);
}

Answer<ULONG> Store::close(DBLHANDLE h) {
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
  return succeed<ULONG>(1);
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

Answer<ULONG> Store::copy(PCSZ destination, PCSZ source) {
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
  return succeed<ULONG>(0);
}

// The layouts of `incoming` the file does not know go to `added`; a type it
// knows with another layout is refused.
ULONG Store::mergeSchema(File& f, const Schema& incoming, Schema& added) {
  for (const auto& [type, layout] : incoming) {
    auto it = f.schema.find(type);
    if (it != f.schema.end() && !sameLayout(it->second, layout)) return DBL_ERR_BAD_SCHEMA;
    if (it == f.schema.end()) added.emplace(type, layout);
  }
  return DBL_OK;
}

bool Store::storeSchema(File& f, const Schema& added) {
  for (const auto& [type, layout] : added) {
    Query q = f.query(kInsertStruct);
    if (!q->bind(1, type)
             .bind(2, std::string_view(layout.name))
             .bind(3, layout.size)
             .bind(4, encodeLists(layout.listOffsets))
             .run())
      return false;
  }
  return true;
}

Answer<ULONG> Store::attach(std::span<const std::byte> blob, DBLHANDLE h) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE, 1);
  auto parsed = ztrec::parseSchemaBlob(blob);
  if (!parsed) return fail<ULONG>(DBL_ERR_BAD_SCHEMA, 1);
  Schema incoming;
  for (auto& s : *parsed) incoming.emplace(s.type, storedForm(std::move(s)));
  Schema added;
  if (const ULONG error = mergeSchema(*f, incoming, added)) return fail<ULONG>(error, 1);
  // A read-only handle learns the layouts without writing them.
  if (!f->readOnly && !added.empty() && !write(*f, [&] { return storeSchema(*f, added); }))
    return fail<ULONG>(DBL_ERR_IO, 1);
  f->schema.merge(added);
  return succeed<ULONG>(0);
}

}  // namespace dblstore
