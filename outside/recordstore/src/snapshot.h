// A read-only image of a small object file, taken without SQLite.
//
// Opening a file through SQLite costs a connection, a parse of the schema and
// a prepared statement for every query; for the few pages of a typical
// object file that is several times the cost of reading them. A read-only
// open of a small file therefore reads the whole file once, under the same
// shared lock a SQLite reader takes, and parses its pages here: the schema
// table, the store's three tables and both indexes. Every table row is
// checked against its index entry, every page against the b-tree rules.
//
// The reader only ever accepts: a file it does not find plainly sound and
// simple (a journal beside it, a write-ahead log, overflow pages, a value of
// an unexpected kind, any page that breaks a rule) yields no snapshot, and
// the caller opens the file through SQLite, which decides as always.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pm/dos.h"

namespace dblstore {

// What the validation of a file judges, read from its tables.
struct StoredTables {
  struct StructRow {
    std::int64_t type = 0;
    std::string name;
    std::int64_t size = 0;
    std::vector<std::byte> lists;
  };
  std::set<std::string> objects;      // "type|name|sql" of every schema object
  std::optional<std::string> format;  // dbl_meta's 'format' value
  std::vector<StructRow> structs;
};

struct SnapshotRow {
  std::int64_t id = 0;
  std::int64_t owner = 0;
  std::int64_t list = 0;
  std::int64_t pos = 0;
  std::int64_t type = 0;
  std::span<const std::byte> image;  // inside the snapshot's copy of the file
};

class Snapshot {
 public:
  // Files larger than this are read through SQLite.
  static constexpr std::size_t kMaxFileSize = std::size_t{1} << 20;

  // Reads `host`: null when it is no regular file of at most kMaxFileSize
  // bytes, when `usable` refuses its stamp (taken from the opened file),
  // when another process holds it for writing or when it is not plainly
  // sound.
  static std::unique_ptr<Snapshot> read(const std::filesystem::path& host,
                                        const std::function<bool(const pm::dos::FileStamp&)>& usable);

  const pm::dos::FileStamp& stamp() const { return stamp_; }

  // The bytes of the tables that describe the file (its schema objects,
  // format marker and layouts, with their row ids), as one key: files with
  // equal keys are judged alike.
  const std::string& describingKey() const { return key_; }
  // Those tables decoded for judging; false when a value is not of the kind
  // the store writes or the format marker's index disagrees with its table.
  bool describingTables(StoredTables& tables) const;
  const SnapshotRow* row(std::int64_t id) const;
  // The header: the lowest record number among records of owner 0, list 0.
  const SnapshotRow* header() const;
  // The elements of one list in their order.
  std::span<const SnapshotRow> list(std::int64_t owner, std::int64_t list) const;
  // The first element of a list behind a position, null when none.
  const SnapshotRow* after(std::int64_t owner, std::int64_t list, std::int64_t pos) const;
  std::size_t rowCount() const { return rows_.size(); }

 private:
  pm::dos::FileStamp stamp_;
  std::unique_ptr<std::byte[]> bytes_;  // the whole file
  std::size_t size_ = 0;
  // A row of a describing table: its row id (0 for an index) and payload.
  struct Described {
    std::int64_t rowid;
    std::span<const std::byte> payload;
  };
  std::vector<Described> master_, meta_, metaIndex_, structs_;
  std::string key_;
  std::vector<SnapshotRow> rows_;                             // by (owner, list, pos, id)
  std::vector<std::pair<std::int64_t, std::uint32_t>> byId_;  // row id, index in rows_
  const SnapshotRow* header_ = nullptr;

  bool parse(int fd);  // under the shared lock, through the file's descriptor
};

}  // namespace dblstore
