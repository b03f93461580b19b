// Inner working of the record store: open files, their schema, cursors,
// carried lists and record references.
//
// One object file is one SQLite database:
//   dbl_meta(key, value)                       format marker
//   dbl_struct(type, name, size, lists)        record layouts (lists: LE 16-bit list-head offsets)
//   dbl_record(id, owner, list, pos, type, image)
// The header is the record with owner 0 and list 0; every other record lies
// in the list at byte offset `list` of record `owner`, ordered by `pos`.
// Images are stored with their link block and list heads zeroed.
//
// The operations of a handle run in one open transaction that is committed
// at well defined points: dblClose, dblCopyFile, dblCheckFile, dblOpen, and
// whenever another handle is used (only one handle has a transaction at a
// time). Each write is a savepoint inside it, so a failed operation changes
// nothing. With a rollback journal and full synchronous mode a kill at any
// moment leaves the file as of its last commit.
//
// A file of at most a megabyte opened read-only is read instead into a
// snapshot (snapshot.h) and answered from memory, as the tree opens many
// small files once each; the handle takes a connection only when an
// operation needs one, or when the file is opened for writing.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dbl.h"
#include "pm/dos.h"
#include "records/schema.h"
#include "snapshot.h"
#include "sqlite_db.h"

namespace dblstore {

// A cached prepared statement, reset when the holder goes.
class Query {
 public:
  explicit Query(Statement& s) : s_(s) {}
  ~Query() { s_.reset(); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  Statement* operator->() { return &s_; }
  Statement& operator*() { return s_; }

 private:
  Statement& s_;
};

// Which file a host path names: device and inode, taken once at open.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};

using FileStamp = pm::dos::FileStamp;

// The first 100 bytes of a database file (change counter at 24, schema cookie at 40).
using DatabaseHeader = std::array<unsigned char, 100>;

// The structures a file knows, as its table keeps them: type, name, size and
// list heads, without the fields of the resource they came from.
using Schema = std::map<USHORT, ztrec::SchemaStruct>;

// A file found valid: its stamp and header then, and the layouts it holds.
struct Validated {
  FileStamp stamp;
  DatabaseHeader header{};
  Schema schema;
};

struct File {
  ULONG id = 0;
  std::filesystem::path host;
  FileIdentity identity;
  bool readOnly = false;
  bool creating = false;              // opened with its transaction begun, to become the handle's
  std::unordered_set<ULONG> cursors;  // the cursors and references of this file
  std::vector<ULONG> refs;
  std::unique_ptr<Database> db;
  std::map<const char*, std::unique_ptr<Statement>> statements;  // destroyed before db
  // A small read-only file is read whole at open and answered from memory:
  // it has no connection until an operation the snapshot does not answer
  // needs one, or the snapshot is dropped because the file is written.
  std::unique_ptr<Snapshot> snapshot;
  // The connection, opened read-only on first use for a snapshot's file.
  sqlite3* connection();
  Schema schema;
  // The highest list position any cursor has reached, per (owner, list).
  std::map<std::pair<std::int64_t, USHORT>, std::int64_t> passed;
  // The highest record number handed out while the file is open, shared by
  // every handle of the file: a deleted record's number is never given to a
  // new record, so a stale link block cannot come to name another record.
  std::shared_ptr<std::int64_t> highestRow = std::make_shared<std::int64_t>(0);

  // Known inside the open transaction only: the highest record number and
  // the last position of lists appended to. Another process may change the
  // file once the transaction ends, and a delete, clear or put-list changes
  // them here, so each of those forgets them.
  std::optional<std::int64_t> maxRow;
  std::map<std::pair<std::int64_t, USHORT>, std::int64_t> tailPos;
  // Where records read or appended in the transaction lie (owner, type),
  // and the first record appended in it: a record from there on that has
  // no tailPos entry for a list has that list still empty.
  std::unordered_map<std::int64_t, std::pair<std::int64_t, USHORT>> places;
  std::int64_t firstNewRow = 0;
  void forgetCaches() {
    maxRow.reset();
    tailPos.clear();
    places.clear();
    firstNewRow = 0;
  }
  void remember(std::int64_t row, std::int64_t owner, USHORT type) {
    constexpr size_t kMaxPlaces = 1 << 17;
    if (places.size() >= kMaxPlaces) places.clear();
    places[row] = {owner, type};
  }
  // Counts the changes made through this handle and the transactions it
  // ended: a cursor's statement that saw an older count seeks again.
  std::uint64_t generation = 0;
  // Statements of cursors: free ones, and the cursors holding one (oldest first).
  std::vector<std::unique_ptr<Statement>> idleWalks;
  std::deque<ULONG> walkHolders;

  // A prepared statement for fixed SQL text, cached per connection.
  Query query(const char* sql);
  // Runs a cached statement that returns no rows: true when done.
  bool run(const char* sql) { return query(sql)->run(); }
  ~File() {
    idleWalks.clear();
    statements.clear();
  }
};

struct Cursor {
  ULONG file = 0;
  std::int64_t owner = 0;
  USHORT list = 0;
  std::int64_t lastPos = INT64_MIN;
  // The cursor keeps its walk along the list: the statement steps on to the
  // next element as long as nothing changed the file since (same
  // generation); otherwise it seeks again behind lastPos. `ahead` = the
  // statement stands on an element not yet handed out (read by dblFirst).
  std::unique_ptr<Statement> walk;
  std::uint64_t generation = 0;
  bool ahead = false;
};

struct CarriedEntry {
  std::int64_t parent = -1;  // index of the owning entry, -1 for the list's own elements
  USHORT list = 0;           // list offset in the owning entry
  USHORT type = 0;
  std::vector<std::byte> image;
};

struct CarriedList {
  std::vector<CarriedEntry> entries;  // owners always before their elements
  Schema schema;                      // layouts of every type the entries use
};

struct RecordRef {
  ULONG file = 0;
  std::int64_t row = 0;
};

// A stored record behind a caller's buffer.
struct Located {
  File* file = nullptr;
  std::int64_t row = 0;
  std::int64_t owner = 0;
  const ztrec::SchemaStruct* layout = nullptr;
};

}  // namespace dblstore
