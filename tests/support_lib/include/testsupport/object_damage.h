// Damage done to object files on purpose: single bytes of the list index,
// and rewrites of the store's own columns, as a broken disk or a hostile
// sender might leave them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace objdamage {

// The columns of an entry of the store's list index, in their order.
enum class IndexColumn { Owner = 0, List = 1, Position = 2, Row = 3 };

// Sets one column of the entry-th entry (0 = first) of the list index to a
// small value by changing a single byte of the file: the value byte of a
// one-byte integer, or the type byte of a constant 0 or 1. The index must
// fit its root page. Nothing but that byte changes; false with a reason when
// the entry cannot be changed so.
bool setIndexEntry(const std::filesystem::path& file, std::size_t entry, IndexColumn column, int value,
                   std::string* reason);

// Changes the type byte of one column of an index entry to another SQLite
// serial type of the same length (a one-byte integer becomes a one-character
// text with type 15), so that the entry still parses but sorts and reads as
// something else.
bool setIndexEntryType(const std::filesystem::path& file, std::size_t entry, IndexColumn column, int serialType,
                       std::string* reason);

// The columns of a stored record, in their order (the id is the row's key).
enum class RecordColumn { Owner = 1, List = 2, Position = 3, Type = 4 };

// Sets one column of the record with the given id to a small value by
// changing a single byte of its row, as setIndexEntry does; the list index
// keeps the old value.
bool setRecordColumn(const std::filesystem::path& file, std::int64_t id, RecordColumn column, int value,
                     std::string* reason);

// Runs SQL on the file directly, past the store (tests only: the text is the
// test's own). False with SQLite's message on failure.
bool runSql(const std::filesystem::path& file, const std::string& sql, std::string* reason);

// The ids of the records of the file, in id order; none when SQLite cannot
// read the table to its end.
std::vector<std::int64_t> recordIds(const std::filesystem::path& file);

}  // namespace objdamage
