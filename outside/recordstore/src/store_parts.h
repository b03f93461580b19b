// What the parts of the record store share: the answer of an operation,
// the statements more than one part runs, the image and host-file helpers
// and the store itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "store.h"

namespace dblstore {
namespace fs = std::filesystem;

// What an operation of the store answers: the entry's result and the error
// its exported function leaves for dblLastError (DBL_OK when it succeeded).
template <typename T>
struct Answer {
  T value{};
  ULONG error = DBL_OK;
};

template <typename T>
Answer<T> fail(ULONG code, T result = T{}) {
  return {result, code};
}

template <typename T>
Answer<T> succeed(T result) {
  return {result, DBL_OK};
}

// Statements (fixed text; every value is bound).
inline constexpr char kSelectHeader[] =
    "SELECT id, image FROM dbl_record WHERE owner = 0 AND list = 0 ORDER BY id LIMIT 1";
inline constexpr char kSelectWalk[] =
    "SELECT id, pos, type, image FROM dbl_record WHERE owner = ?1 AND list = ?2 AND pos > ?3 ORDER BY pos";
// Transaction control, prepared once per connection like every statement.
inline constexpr char kBegin[] = "BEGIN";
inline constexpr char kCommit[] = "COMMIT";
inline constexpr char kRollback[] = "ROLLBACK";
inline constexpr char kSavepoint[] = "SAVEPOINT dbl_op";
inline constexpr char kRelease[] = "RELEASE dbl_op";
inline constexpr char kRollbackTo[] = "ROLLBACK TO dbl_op";

// SQLite's answer for a file whose pages contradict each other.
inline bool isCorruption(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

// ---- link and list images (images.cpp) ----

USHORT typeOfImage(const void* image);
void writeLink(void* image, ULONG file, std::int64_t row);
bool readLink(const void* image, ULONG& file, std::int64_t& row);
// A copy of an image as it is stored: link block and list heads zeroed.
std::vector<std::byte> normalized(std::span<const std::byte> image, const ztrec::SchemaStruct& layout);
std::span<const std::byte> bytesOf(const void* p, size_t n);
bool hasList(const ztrec::SchemaStruct& layout, USHORT offset);
std::vector<std::byte> encodeLists(const std::vector<USHORT>& offsets);
std::optional<std::vector<USHORT>> decodeLists(std::span<const std::byte> blob, USHORT size);
bool sameLayout(const ztrec::SchemaStruct& a, const ztrec::SchemaStruct& b);
// A structure as a file keeps it: its fields left behind.
ztrec::SchemaStruct storedForm(ztrec::SchemaStruct s);
// The layouts every object file knows from its creation.
const Schema& builtinSchema();

// ---- host files (host_files.cpp) ----

// Platform path (drive letter, backslashes) to host path, through the
// control program's drive map. `error` gets the control program's reason
// when the path cannot be mapped (file not found for an empty name).
std::optional<fs::path> mapPath(PCSZ platformPath, ULONG* error = nullptr);
ULONG accessErrorOf(int err);
bool writeAtomically(const fs::path& target, std::span<const std::byte> bytes);

// One stat of a host file: what it is, which file it is and when it last changed.
struct HostStat {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  FileStamp stamp;
};

HostStat statHost(const fs::path& host);
FileIdentity identityOf(const FileStamp& stamp);
bool readDatabaseHeader(File& f, DatabaseHeader& header);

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
  Answer<DBLHANDLE> open(PCSZ name, ULONG mode);
  Answer<ULONG> close(DBLHANDLE h);
  LONG check(PCSZ name);
  Answer<ULONG> copy(PCSZ destination, PCSZ source);
  Answer<ULONG> attach(std::span<const std::byte> blob, DBLHANDLE h);

  // ---- records ----
  Answer<ULONG> readHeader(void* buffer, ULONG size, DBLHANDLE h);
  Answer<ULONG> writeHeader(DBLHANDLE h, void* buffer, ULONG size);
  Answer<DBLCURSOR> first(const void* record, USHORT list);
  Answer<DBLCURSOR> next(void* buffer, ULONG size, DBLCURSOR c);
  Answer<ULONG> append(void* owner, USHORT list, void* record, ULONG size);
  Answer<ULONG> update(void* record);
  Answer<ULONG> remove(void* record);
  Answer<ULONG> clear(void* record, USHORT list);
  Answer<DBLLIST> getList(const void* record, USHORT list);
  Answer<ULONG> putList(DBLLIST l, void* record, USHORT list);
  void freeList(DBLLIST l) { lists_.erase(l); }
  Answer<DBLREF> recordRef(const void* record);
  Answer<DBLHANDLE> refHandle(DBLREF r);
  Answer<ULONG> readRef(DBLREF r, void* buffer, ULONG size);
  Answer<ULONG> recordCount(DBLHANDLE h, ULONG* count);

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
  static ULONG validate(File& f);  // DBL_OK for one of the store's files
  std::unique_ptr<File> openSnapshot(const fs::path& host);
  std::unique_ptr<File> openOrCreate(const fs::path& host, ULONG mode, ULONG& error);
  void dropSnapshots(const FileIdentity& identity);

  // Find the stored record behind a caller's buffer: DBL_OK, or why not.
  ULONG locate(const void* record, Located& out);
  ULONG locateWritable(const void* record, Located& out);
  bool fillListHeads(File& f, std::int64_t row, const ztrec::SchemaStruct& layout, void* image);
  ULONG deliver(File& f, std::int64_t row, std::int64_t type, std::span<const std::byte> image, void* buffer,
                ULONG size);
  ULONG readRow(File& f, std::int64_t row, void* buffer, ULONG size);
  std::optional<std::int64_t> insert(File& f, std::int64_t owner, USHORT list, std::int64_t pos, USHORT type,
                                     std::span<const std::byte> image);
  ULONG mergeSchema(File& f, const Schema& incoming, Schema& added);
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
  // Snapshots' describing tables by their bytes: the layouts they hold, or
  // nothing when they do not make a file of the store's.
  std::unordered_map<std::string, std::optional<Schema>> judged_;
  ULONG lastId_ = 0;
  ULONG transactionFile_ = 0;  // the one handle with an open transaction, 0 = none
};

}  // namespace dblstore
