/*
 * Alters SQLite files beneath the database engine, one byte at a time. SQLite is asked only for
 * the root page of a table or index; the whole file is then read into memory, the b-tree cell is
 * located by hand, one byte is changed and the file is written back. Since this bypasses SQLite, a
 * table and its index can be made to disagree. runSql and recordIds work through an ordinary
 * connection instead.
 */
#include "testsupport/object_damage.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace objdamage {
namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// SQLite normally hands back a handle even when opening fails; Closer releases it, and the failure
// shows at the first statement.
Connection connect(const std::filesystem::path& file, bool write) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
  return Connection(db);
}

std::optional<std::int64_t> rootPage(const std::filesystem::path& file, const char* name) {
  Connection db = connect(file, false);
  sqlite3_stmt* raw = nullptr;
  if (!db || sqlite3_prepare_v2(db.get(), "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &raw, nullptr) !=
                 SQLITE_OK)
    return std::nullopt;
  // Declared after db, so the statement is finalized first; sqlite3_close refuses to close a
  // connection that still has statements.
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
  sqlite3_bind_text(stmt.get(), 1, name, -1, SQLITE_STATIC);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(stmt.get(), 0);
}

// A SQLite variable-length integer at `at`; `at` moves past it.
std::uint64_t varint(const std::vector<unsigned char>& bytes, std::size_t& at) {
  // Seven bits per byte, highest first, with the top bit set while more follow: 0x81 0x00 gives 1
  // * 128 + 0 = 128. A ninth byte contributes all eight bits.
  std::uint64_t v = 0;
  for (int i = 0; i < 9 && at < bytes.size(); ++i) {
    const unsigned char b = bytes[at++];
    if (i == 8) return (v << 8) | b;
    v = (v << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  return v;
}

// The number of body bytes a serial type takes. Types 8 and 9 are the constants 0 and 1 and take
// none; from 12 on the length is part of the type, so 15 is a text of (15 - 12) / 2 = 1 byte.
std::size_t serialSize(std::uint64_t type) {
  static const std::size_t sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (type < 10) return sizes[type];
  return type >= 12 ? static_cast<std::size_t>((type - 12) / 2) : 0;
}

bool fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// The file's bytes with its page size.
struct Pages {
  std::vector<unsigned char> bytes;
  std::size_t size = 0;

  // Pages are numbered from 1; page 1 also holds the 100-byte file header, so its b-tree header
  // starts behind that.
  std::size_t start(std::int64_t page) const { return static_cast<std::size_t>(page - 1) * size; }
  std::size_t header(std::int64_t page) const { return start(page) + (page == 1 ? 100 : 0); }
  std::size_t u16(std::size_t at) const { return (static_cast<std::size_t>(bytes[at]) << 8) | bytes[at + 1]; }
  std::size_t u32(std::size_t at) const { return (u16(at) << 16) | u16(at + 2); }
  std::size_t cells(std::int64_t page) const { return u16(header(page) + 3); }
  // Where cell i of the page starts; interior pages have 4 header bytes more.
  std::size_t cell(std::int64_t page, std::size_t i) const {
    const std::size_t h = header(page);
    const std::size_t pointers = h + ((bytes[h] == 0x02 || bytes[h] == 0x05) ? 12 : 8);
    // Cell pointers count from the start of the page, not from its b-tree header, which matters on
    // page 1.
    return start(page) + u16(pointers + 2 * i);
  }
};

std::optional<Pages> readPages(const std::filesystem::path& file) {
  Pages pages;
  std::ifstream in(file, std::ios::binary);
  pages.bytes.assign(std::istreambuf_iterator<char>(in), {});
  // Anything shorter than the file header cannot be a database, and the page size could not be
  // read from it.
  if (pages.bytes.size() < 100) return std::nullopt;
  pages.size = pages.u16(16);
  // 65536 does not fit the two-byte field, so the format stores it as 1.
  if (pages.size == 1) pages.size = 65536;
  return pages;
}

bool writePages(const std::filesystem::path& file, const Pages& pages, std::string* reason) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pages.bytes.data()), static_cast<std::streamsize>(pages.bytes.size()));
  return out.good() || fail(reason, "cannot write the file");
}

// Changes one column of the record whose header starts at `record` (the
// payload's first byte) by a single byte.
bool setColumn(Pages& pages, std::size_t record, std::size_t column, int value, std::string* reason) {
  // Two positions move together: at steps through the serial types in the record header, body
  // through the values behind it. Skipping a column advances body by the size its type gives.
  std::size_t at = record;
  const std::size_t headerSize = static_cast<std::size_t>(varint(pages.bytes, at));
  std::size_t body = record + headerSize;
  for (std::size_t c = 0; c < column; ++c) body += serialSize(varint(pages.bytes, at));
  const std::size_t typeAt = at;
  const std::uint64_t type = varint(pages.bytes, at);
  // Type 1 is a one-byte signed integer, so only the value byte changes and the record keeps its
  // length.
  if (type == 1 && value >= -128 && value <= 127) {
    pages.bytes[body] = static_cast<unsigned char>(value);
  } else if ((type == 8 || type == 9) && (value == 0 || value == 1)) {
    // The constants have no value byte, so the type itself is switched: 8 + 1 = 9 stands for 1.
    pages.bytes[typeAt] = static_cast<unsigned char>(8 + value);
  } else {
    return fail(reason, "the column's value is not a small constant or a one-byte integer");
  }
  return true;
}

// The file's pages and where the entry-th entry of the list index (which must
// fit its root page) starts its record header.
struct IndexEntry {
  Pages pages;
  std::size_t record = 0;
};

std::optional<IndexEntry> findIndexEntry(const std::filesystem::path& file, std::size_t entry, std::string* reason) {
  const auto root = rootPage(file, "dbl_record_list");
  auto pages = readPages(file);
  std::string problem;
  // The order matters: the root and the pages must be known before the page type is read, and the
  // type before the cells are counted. 0x0A is an index leaf page; another type here means that
  // the entries are spread over further pages.
  if (!root || *root < 1 || !pages)
    problem = "no list index";
  else if (pages->bytes[pages->header(*root)] != 0x0A)
    problem = "the index is more than one page";
  else if (entry >= pages->cells(*root))
    problem = "the index has " + std::to_string(pages->cells(*root)) + " entries";
  if (!problem.empty()) {
    fail(reason, std::move(problem));
    return std::nullopt;
  }
  std::size_t at = pages->cell(*root, entry);
  varint(pages->bytes, at);  // payload size
  return IndexEntry{std::move(*pages), at};
}

}  // namespace

bool setIndexEntry(const std::filesystem::path& file, std::size_t entry, IndexColumn column, int value,
                   std::string* reason) {
  auto found = findIndexEntry(file, entry, reason);
  // The file is written only after the column was changed, so a refused change leaves it
  // untouched.
  return found && setColumn(found->pages, found->record, static_cast<std::size_t>(column), value, reason) &&
         writePages(file, found->pages, reason);
}

bool setIndexEntryType(const std::filesystem::path& file, std::size_t entry, IndexColumn column, int serialType,
                       std::string* reason) {
  auto found = findIndexEntry(file, entry, reason);
  if (!found) return false;
  Pages& pages = found->pages;
  std::size_t at = found->record;
  varint(pages.bytes, at);  // record header size
  for (int c = 0; c < static_cast<int>(column); ++c) varint(pages.bytes, at);
  // The type must be a single byte and keep the value's length, or all later columns would shift.
  // Going from 1 to 15 passes, as both take one byte; going from 1 to 8 does not.
  if (pages.bytes[at] >= 0x80 || serialSize(pages.bytes[at]) != serialSize(static_cast<std::uint64_t>(serialType)))
    return fail(reason, "the new type has another length");
  pages.bytes[at] = static_cast<unsigned char>(serialType);
  return writePages(file, pages, reason);
}

bool setRecordColumn(const std::filesystem::path& file, std::int64_t id, RecordColumn column, int value,
                     std::string* reason) {
  const auto root = rootPage(file, "dbl_record");
  auto pages = readPages(file);
  if (!root || *root < 1 || !pages) return fail(reason, "no record table");
  std::int64_t page = *root;
  // Down the interior pages to the leaf that holds the id.
  for (int level = 0; level < 16 && pages->bytes[pages->header(page)] == 0x05; ++level) {
    // The right-most child, taken when the id is greater than every key on the page.
    std::int64_t next = static_cast<std::int64_t>(pages->u32(pages->header(page) + 8));
    for (std::size_t i = 0; i < pages->cells(page); ++i) {
      std::size_t at = pages->cell(page, i);
      const auto child = static_cast<std::int64_t>(pages->u32(at));
      at += 4;
      // A key is the largest id its child may hold. With keys 10 and 20, id 10 goes to the first
      // child, 15 to the second and 25 to the right-most.
      if (static_cast<std::int64_t>(varint(pages->bytes, at)) >= id) {
        next = child;
        break;
      }
    }
    page = next;
  }
  // Also reached after 16 levels without a leaf, so a tree whose pages point in a circle ends in
  // an error, not an endless loop.
  if (pages->bytes[pages->header(page)] != 0x0D) return fail(reason, "no table leaf");
  for (std::size_t i = 0; i < pages->cells(page); ++i) {
    std::size_t at = pages->cell(page, i);
    varint(pages->bytes, at);  // payload size
    // A table cell has the row's id between payload size and record; index cells have none. After
    // this read, at is the start of the record header.
    if (static_cast<std::int64_t>(varint(pages->bytes, at)) != id) continue;
    return setColumn(*pages, at, static_cast<std::size_t>(column), value, reason) && writePages(file, *pages, reason);
  }
  return fail(reason, "no record " + std::to_string(id));
}

bool runSql(const std::filesystem::path& file, const std::string& sql, std::string* reason) {
  Connection db = connect(file, true);
  if (!db) return fail(reason, "cannot open the file");
  char* message = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied before the message is freed, as SQLite allocated it.
    const std::string text = message ? message : "failed";
    sqlite3_free(message);
    return fail(reason, text);
  }
  return true;
}

std::vector<std::int64_t> recordIds(const std::filesystem::path& file) {
  std::vector<std::int64_t> ids;
  Connection db = connect(file, false);
  sqlite3_stmt* raw = nullptr;
  if (!db || sqlite3_prepare_v2(db.get(), "SELECT id FROM dbl_record ORDER BY id", -1, &raw, nullptr) != SQLITE_OK)
    return ids;
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt.get(), 0));
  // Ids read before an error are dropped too, so a partial list is never taken for the whole
  // table.
  if (rc != SQLITE_DONE) ids.clear();  // a table SQLite cannot read to its end
  return ids;
}

}  // namespace objdamage
