// Reading and writing records, lists, carried lists and references.
#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "store_parts.h"

namespace dblstore {

namespace {

// Statements (fixed text; every value is bound).
constexpr char kSelectRecord[] = "SELECT owner, type, image FROM dbl_record WHERE id = ?1";
// The first non-empty list of a record at or behind an offset: one step
// along the (owner, list, pos) index finds every filled list head in turn.
constexpr char kNextFilledList[] = "SELECT list FROM dbl_record WHERE owner = ?1 AND list >= ?2 ORDER BY list LIMIT 1";
// Leaves the image out, so that locate does not fetch a blob it has no use for.
constexpr char kSelectPlace[] = "SELECT owner, type FROM dbl_record WHERE id = ?1";
constexpr char kSelectList[] = "SELECT id, type, image FROM dbl_record WHERE owner = ?1 AND list = ?2 ORDER BY pos";
// MAX over an empty list is NULL; COALESCE turns it into 0, so the first element of a list gets
// position 1.
constexpr char kMaxPos[] = "SELECT COALESCE(MAX(pos), 0) FROM dbl_record WHERE owner = ?1 AND list = ?2";
// The id is bound as ?6 instead of being left to SQLite, because insert chooses the number itself.
constexpr char kInsertRecord[] =
    "INSERT INTO dbl_record(id, owner, list, pos, type, image) VALUES (?6, ?1, ?2, ?3, ?4, ?5)";
constexpr char kMaxId[] = "SELECT COALESCE(MAX(id), 0) FROM dbl_record";
constexpr char kUpdateImage[] = "UPDATE dbl_record SET image = ?2 WHERE id = ?1";
// UNION, unlike UNION ALL, drops ids that were already found, so the recursion ends even if
// damaged owner columns form a circle.
constexpr char kDeleteTree[] =
    "WITH RECURSIVE doomed(id) AS (SELECT ?1 UNION SELECT r.id FROM dbl_record r JOIN doomed d ON r.owner = d.id) "
    "DELETE FROM dbl_record WHERE id IN doomed";
// Starts from the elements of one list, so the owner itself and its other lists stay.
constexpr char kDeleteList[] =
    "WITH RECURSIVE doomed(id) AS (SELECT id FROM dbl_record WHERE owner = ?1 AND list = ?2 "
    "UNION SELECT r.id FROM dbl_record r JOIN doomed d ON r.owner = d.id) "
    "DELETE FROM dbl_record WHERE id IN doomed";
}  // namespace

// Resolves a caller's buffer to its file, row, owner and layout through the link block in its
// bytes. The rest of the image is not consulted, so the type comes from the store and not from
// what the caller may have written there. out is filled only on success, and its layout points
// into the file's own schema.
ULONG Store::locate(const void* record, Located& out) {
  if (record == nullptr) return DBL_ERR_BAD_RECORD;
  ULONG fileId = 0;
  std::int64_t row = 0;
  if (!readLink(record, fileId, row)) return DBL_ERR_BAD_RECORD;
  File* f = fileOf(fileId);
  if (f == nullptr) return DBL_ERR_BAD_HANDLE;
  if (!use(*f)) return DBL_ERR_IO;
  std::int64_t owner = 0, type = 0;
  // A place that is already known saves the lookup. This is why remove and clear must forget the
  // caches: a deleted row would otherwise still be found here.
  if (auto known = f->places.find(row); known != f->places.end()) {
    owner = known->second.first;
    type = known->second.second;
  } else if (f->snapshot) {
    const SnapshotRow* stored = f->snapshot->row(row);
    if (stored == nullptr) return DBL_ERR_BAD_RECORD;
    owner = stored->owner;
    // A row with owner 0 is the header and takes the header layout, whatever its type column says.
    type = owner == 0 ? ZT_TYPE_OBJHEAD : stored->type;
  } else {
    Query q = f->query(kSelectPlace);
    if (q->bind(1, row).step() != SQLITE_ROW) return DBL_ERR_BAD_RECORD;
    owner = q->integer(0);
    type = owner == 0 ? ZT_TYPE_OBJHEAD : q->integer(1);
  }
  // The cast wraps: a stored type of 65537 would look up type 1. The range check on the next line
  // rejects such a value before the result of the lookup is used.
  auto it = f->schema.find(static_cast<USHORT>(type));
  if (type < 0 || type > 0xFFFF || it == f->schema.end()) return DBL_ERR_IO;
  f->remember(row, owner, it->second.type);
  out = Located{f, row, owner, &it->second};
  return DBL_OK;
}

// The record for a change: located, and in a file opened for writing.
ULONG Store::locateWritable(const void* record, Located& out) {
  // The test works because DBL_OK is zero; any other code is passed on as it is.
  if (const ULONG error = locate(record, out)) return error;
  return out.file->readOnly ? DBL_ERR_READ_ONLY : DBL_OK;
}

// A list head holds the owner's record number and the list's offset while
// the list has elements, zero bytes while it is empty.
static void setListHead(void* image, std::int64_t owner, USHORT list, bool filled) {
  // The number is cut to 32 bits without loss, since insert gives out none above 0xFFFFFFFF.
  const ULONG words[2] = {filled ? static_cast<ULONG>(owner) : 0u, filled ? ULONG{list} : 0u};
  std::memcpy(static_cast<unsigned char*>(image) + list, words, sizeof words);
}

// Rebuilds the list heads in image from what the store holds; the values that were there before do
// not matter. False means that a lookup failed, and some heads may then be zero although their
// lists are filled.
bool Store::fillListHeads(File& f, std::int64_t row, const ztrec::SchemaStruct& layout, void* image) {
  // Every head is zeroed first, so the searches below only have to mark the filled lists.
  for (USHORT off : layout.listOffsets) setListHead(image, row, off, false);
  if (layout.listOffsets.empty()) return true;
  if (f.snapshot) {
    for (USHORT off : layout.listOffsets)
      if (!f.snapshot->list(row, off).empty()) setListHead(image, row, off, true);
    return true;
  }
  Query q = f.query(kNextFilledList);
  // Takes the last offset as the greatest. With lists at 40 and 60 of which only 60 is filled, the
  // first step from 0 finds 60 and sets its head; from becomes 61, which is past the last offset,
  // and the loop ends after one lookup instead of two.
  for (std::int64_t from = 0; from <= layout.listOffsets.back();) {
    q->bind(1, row).bind(2, from);
    const int rc = q->step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return false;
    const std::int64_t list = q->integer(0);
    // A stored list number that the layout does not know is passed over: writing a head there
    // would overwrite other fields or run past the image.
    if (list >= 0 && list <= 0xFFFF && hasList(layout, static_cast<USHORT>(list)))
      setListHead(image, row, static_cast<USHORT>(list), true);
    // max makes from grow in each round, even if a damaged index hands back a list below the
    // bound, so the loop cannot repeat itself.
    from = std::max(list, from) + 1;
    // SQLite refuses to bind new values to a statement that has been stepped and not reset.
    q->reset();
  }
  return true;
}

// Hands a stored image to the caller's buffer with its link block and list heads.
ULONG Store::deliver(File& f, std::int64_t row, std::int64_t type, std::span<const std::byte> image, void* buffer,
                     ULONG size) {
  // The stored image must have exactly the size of its type, because the link block and the list
  // heads are written at offsets of that layout. The caller's buffer may be larger; the bytes
  // behind the image are left as they were.
  auto it = f.schema.find(static_cast<USHORT>(type));
  if (type < 0 || type > 0xFFFF || it == f.schema.end() || image.size() != it->second.size) return DBL_ERR_IO;
  if (size < it->second.size) return DBL_ERR_BUFFER_SMALL;
  // The copy comes first: the link block and the list heads are then written over whatever the
  // stored image holds in their places.
  std::memcpy(buffer, image.data(), image.size());
  writeLink(buffer, f.id, row);
  return fillListHeads(f, row, it->second, buffer) ? DBL_OK : DBL_ERR_IO;
}

// Reads one row by number into the buffer, from the snapshot if the file has one and otherwise by
// statement; both ways end in deliver, which does the checks.
ULONG Store::readRow(File& f, std::int64_t row, void* buffer, ULONG size) {
  if (f.snapshot) {
    const SnapshotRow* stored = f.snapshot->row(row);
    if (stored == nullptr) return DBL_ERR_BAD_RECORD;
    return deliver(f, row, stored->owner == 0 ? ZT_TYPE_OBJHEAD : stored->type, stored->image, buffer, size);
  }
  Query q = f.query(kSelectRecord);
  if (q->bind(1, row).step() != SQLITE_ROW) return DBL_ERR_BAD_RECORD;
  const std::int64_t type = q->integer(0) == 0 ? ZT_TYPE_OBJHEAD : q->integer(1);
  return deliver(f, row, type, q->blob(2), buffer, size);
}

// Finds the header by its place in the store and not by a link block, so this is how a caller gets
// a first linked record from nothing but a handle.
Answer<ULONG> Store::readHeader(void* buffer, ULONG size, DBLHANDLE h) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (buffer == nullptr || size < DBL_HEADER_SIZE) return fail<ULONG>(DBL_ERR_BUFFER_SMALL);
  if (!use(*f)) return fail<ULONG>(DBL_ERR_IO);
  std::int64_t row = 0;
  if (f->snapshot) {
    const SnapshotRow* header = f->snapshot->header();
    if (header == nullptr) return fail<ULONG>(DBL_ERR_NO_HEADER);
    row = header->id;
    if (const ULONG error = deliver(*f, row, ZT_TYPE_OBJHEAD, header->image, buffer, size)) return fail<ULONG>(error);
  } else {
    Query q = f->query(kSelectHeader);
    if (q->step() != SQLITE_ROW) return fail<ULONG>(DBL_ERR_NO_HEADER);
    row = q->integer(0);
    if (const ULONG error = deliver(*f, row, ZT_TYPE_OBJHEAD, q->blob(1), buffer, size)) return fail<ULONG>(error);
  }
  // Noted as a place, so that a following call with this buffer finds the header in locate without
  // a lookup.
  f->remember(row, 0, ZT_TYPE_OBJHEAD);
  return succeed<ULONG>(DBL_HEADER_SIZE);
}

// Stores one row under a number chosen here and returns that number, or nothing if the number
// range is used up or a statement fails. The counters move only after the row is stored.
std::optional<std::int64_t> Store::insert(File& f, std::int64_t owner, USHORT list, std::int64_t pos, USHORT type,
                                          std::span<const std::byte> image) {
  // The table is asked for its highest id only while maxRow is unset; after that each insert moves
  // it on in memory.
  if (!f.maxRow) {
    Query q = f.query(kMaxId);
    if (q->step() != SQLITE_ROW) return std::nullopt;
    f.maxRow = q->integer(0);
  }
  // The new number lies above both marks: with 7 as the table's highest id and 9 as the highest
  // given out, the row becomes 10. A link block that still names the deleted row 9 therefore
  // cannot come to mean the new record.
  const std::int64_t row = std::max(*f.maxRow, *f.highestRow) + 1;
  // Link blocks carry 32-bit record numbers.
  if (row <= 0 || row > 0xFFFFFFFFll) return std::nullopt;
  Query q = f.query(kInsertRecord);
  if (!q->bind(1, owner).bind(2, list).bind(3, pos).bind(4, type).bindView(5, image).bind(6, row).run())
    return std::nullopt;
  *f.highestRow = row;
  f.maxRow = row;
  // Marks where the new rows begin. lastPosition relies on it: an owner at or above this number
  // had no stored elements before.
  if (f.firstNewRow == 0) f.firstNewRow = row;
  try {
    f.remember(row, owner, owner == 0 ? USHORT{ZT_TYPE_OBJHEAD} : type);
  } catch (...) {
    f.forgetCaches();  // the record is stored: only what is known of it goes
  }
  return row;
}

// Keeps a single header: an existing one gets the new image under its old row number, so its lists
// stay attached, and only a file without one gets a new row.
Answer<ULONG> Store::writeHeader(DBLHANDLE h, void* buffer, ULONG size) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (f->readOnly) return fail<ULONG>(DBL_ERR_READ_ONLY);
  if (buffer == nullptr || size != DBL_HEADER_SIZE) return fail<ULONG>(DBL_ERR_BAD_SIZE);
  const ztrec::SchemaStruct& layout = f->schema.at(ZT_TYPE_OBJHEAD);
  // The layout is the header's own, so the type named in the caller's bytes plays no part.
  const auto image = normalized(bytesOf(buffer, size), layout);
  std::optional<std::int64_t> row;
  const bool ok = writeOne(*f, [&] {
    {
      // The inner block ends this query's life before the same row is updated.
      Query q = f->query(kSelectHeader);
      if (q->step() == SQLITE_ROW) row = q->integer(0);
    }
    if (row) {
      Query q = f->query(kUpdateImage);
      return q->bind(1, *row).bindView(2, image).run();
    }
    // Owner 0 and list 0 are what mark a row as the header.
    row = insert(*f, 0, 0, 1, ZT_TYPE_OBJHEAD, image);
    return row.has_value();
  });
  if (!ok) return fail<ULONG>(DBL_ERR_IO);
  // The caller's buffer is touched only after the write has succeeded; a failed call leaves it as
  // it was.
  writeLink(buffer, f->id, *row);
  fillListHeads(*f, *row, layout, buffer);
  return succeed<ULONG>(1);
}

// Opens a walk over one list. Cursor 0 together with success means that the list is empty, and no
// cursor is kept in that case.
Answer<DBLCURSOR> Store::first(const void* record, USHORT list) {
  Located loc;
  if (const ULONG error = locate(record, loc)) return fail<DBLCURSOR>(error);
  if (!hasList(*loc.layout, list)) return fail<DBLCURSOR>(DBL_ERR_BAD_LIST);
  File& f = *loc.file;
  if (f.snapshot && f.snapshot->list(loc.row, list).empty()) return succeed<DBLCURSOR>(0);
  // The cursor's statement finds out whether the list is empty and stays on
  // its first element for the first dblNext.
  const ULONG id = newId();
  auto it = cursors_.try_emplace(id).first;
  f.cursors.insert(id);
  Cursor& cursor = it->second;
  cursor.file = f.id;
  cursor.owner = loc.row;
  cursor.list = list;
  if (f.snapshot) {
    // The walk of a snapshot is its position alone: dblNext finds what lies behind it.
    cursor.generation = f.generation;
    return succeed<DBLCURSOR>(id);
  }
  Statement* walk = walkOf(id, cursor, f);
  // INT64_MIN as the last position lets the walk begin at the list's first element.
  const int rc = walk->bind(1, loc.row).bind(2, list).bind(3, INT64_MIN).step();
  if (rc != SQLITE_ROW) {
    dropCursor(it);
    if (rc == SQLITE_DONE) {
      return succeed<DBLCURSOR>(0);
    }
    return fail<DBLCURSOR>(isCorruption(rc) ? DBL_ERR_NOT_DBL : DBL_ERR_IO);
  }
  // Tells next to read the row the walk already stands on; a further step would skip the first
  // element.
  cursor.ahead = true;
  cursor.generation = f.generation;
  return succeed<DBLCURSOR>(id);
}

// Delivers the element behind the cursor's last position and returns the same cursor, or 0 with
// success at the end of the list. The cursor is released at the end and on every failure, even for
// a buffer that is too small, so a caller cannot repeat the call with a larger one.
Answer<DBLCURSOR> Store::next(void* buffer, ULONG size, DBLCURSOR c) {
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
  if (f->snapshot) {
    const SnapshotRow* element = f->snapshot->after(cursor.owner, cursor.list, cursor.lastPos);
    if (element == nullptr) {
      dropCursor(it);
      return succeed<DBLCURSOR>(0);
    }
    row = element->id;
    pos = element->pos;
    if (const ULONG error = deliver(*f, row, element->type, element->image, buffer, size)) {
      dropCursor(it);
      return fail<DBLCURSOR>(error);
    }
    f->remember(row, cursor.owner, static_cast<USHORT>(element->type));
  } else {
    // The walk steps on while nothing changed the file since the cursor last
    // moved; otherwise it seeks behind the last position anew.
    const bool current = cursor.walk && cursor.generation == f->generation;
    Statement* walk = walkOf(c, cursor, *f);
    // Stays SQLITE_ROW when the walk is current and already stands on an unread row, as after
    // first; the other two cases replace it with the result of their step.
    int rc = SQLITE_ROW;
    if (!current) {
      walk->reset();
      rc = walk->bind(1, cursor.owner).bind(2, cursor.list).bind(3, cursor.lastPos).step();
    } else if (!cursor.ahead) {
      rc = walk->step();
    }
    // Cleared in all three cases: the row under the walk is consumed below.
    cursor.ahead = false;
    if (rc != SQLITE_ROW) {
      dropCursor(it);
      if (rc == SQLITE_DONE) {
        return succeed<DBLCURSOR>(0);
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
    if (const ULONG error = deliver(*f, row, type, walk->blob(3), buffer, size)) {
      dropCursor(it);
      return fail<DBLCURSOR>(error);
    }
    f->remember(row, cursor.owner, static_cast<USHORT>(type));  // deliver checked the type
  }
  // Moved on only after the element was delivered. The new generation lets the next call step on
  // without seeking, as long as nothing changes the file in between.
  cursor.lastPos = pos;
  cursor.generation = f->generation;
  std::int64_t& passed = f->passed[{cursor.owner, cursor.list}];
  // Only ever raised, since several cursors may walk the same list and the furthest one counts.
  // lastPosition reads it.
  passed = std::max(passed, pos);
  return succeed<DBLCURSOR>(c);
}

// The position behind which a new element goes: after the list's last
// element and after every position a cursor of the list has reached, so that
// a cursor whose last element was deleted still meets what is appended.
bool Store::lastPosition(File& f, std::int64_t owner, USHORT list, std::int64_t& pos) {
  // Tries the cheapest source first: the position noted by an earlier append, then the knowledge
  // that the owner is new, and the table last.
  if (auto cached = f.tailPos.find({owner, list}); cached != f.tailPos.end()) {
    pos = cached->second;
  } else if (f.firstNewRow != 0 && owner >= f.firstNewRow) {
    pos = 0;  // appended in this transaction, and nothing since into this list
  } else {
    Query q = f.query(kMaxPos);
    if (q->bind(1, owner).bind(2, list).step() != SQLITE_ROW) return false;
    pos = q->integer(0);
  }
  // If a cursor has reached position 5 and that element is then deleted, the table's maximum may
  // be 4. Taking 5 from passed puts the next element at 6, where the cursor still finds it; at 5
  // the cursor would pass it by.
  if (auto it = f.passed.find({owner, list}); it != f.passed.end()) pos = std::max(pos, it->second);
  return true;
}

// The part of append that runs inside the write. On false, error keeps the value the caller set,
// and the record's buffer is unchanged because the link is written only after the insert.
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
    // Saves the next append to this list the query for the highest position.
    f.tailPos[{owner.row, list}] = pos;
  } catch (...) {
    f.forgetCaches();
  }
  writeLink(record, f.id, *row);
  // A new record owns no elements yet. The buffer may have been filled from another record, so
  // heads left over from it are zeroed.
  for (USHORT off : f.schema.at(type).listOffsets) std::memset(static_cast<char*>(record) + off, 0, DBL_LISTHEAD_SIZE);
  error = DBL_OK;
  return true;
}

Answer<ULONG> Store::append(void* owner, USHORT list, void* record, ULONG size) {
  Located loc;
  if (const ULONG error = locateWritable(owner, loc)) return fail<ULONG>(error);
  File& f = *loc.file;
  if (!hasList(*loc.layout, list)) return fail<ULONG>(DBL_ERR_BAD_LIST);
  // The prefix must be there before typeOfImage may read the type from the record; the exact size
  // can be checked only once the type is known.
  if (record == nullptr || size < ztrec::kCommonPrefixSize) return fail<ULONG>(DBL_ERR_BAD_SIZE);
  auto it = f.schema.find(typeOfImage(record));
  if (it == f.schema.end()) return fail<ULONG>(DBL_ERR_UNKNOWN_TYPE);
  if (it->second.size != size) return fail<ULONG>(DBL_ERR_BAD_SIZE);
  // Stands for any failure that tryAppend does not name itself.
  ULONG error = DBL_ERR_IO;
  if (!writeOne(f, [&] { return tryAppend(loc, list, record, size, error); })) return fail<ULONG>(error);
  // The list now has at least one element, so its head can be set without a lookup. The other
  // heads in the owner's buffer are left alone.
  setListHead(owner, loc.row, list, true);
  return succeed<ULONG>(1);
}

Answer<ULONG> Store::update(void* record) {
  Located loc;
  if (const ULONG error = locateWritable(record, loc)) return fail<ULONG>(error);
  File& f = *loc.file;
  // The image keeps the type it was stored with.
  if (loc.owner != 0 && typeOfImage(record) != loc.layout->type) return fail<ULONG>(DBL_ERR_BAD_RECORD);
  // No size is passed in, so the caller's buffer must hold as many bytes as the stored type's
  // layout.
  const auto image = normalized(bytesOf(record, loc.layout->size), *loc.layout);
  if (!writeOne(f, [&] { return f.query(kUpdateImage)->bind(1, loc.row).bindView(2, image).run(); }))
    return fail<ULONG>(DBL_ERR_IO);
  // Heads that went stale in the caller's copy are replaced by the store's present state.
  fillListHeads(f, loc.row, *loc.layout, record);
  return succeed<ULONG>(1);
}

Answer<ULONG> Store::remove(void* record) {
  Located loc;
  if (const ULONG error = locateWritable(record, loc)) return fail<ULONG>(error);
  File& f = *loc.file;
  if (loc.owner == 0) return fail<ULONG>(DBL_ERR_BAD_RECORD);  // the header is no list element
  // Everything below the record goes with it, as its elements could no longer be reached through
  // an owner.
  const bool removed = writeOne(f, [&] { return f.query(kDeleteTree)->bind(1, loc.row).run(); });
  f.forgetCaches();
  if (!removed) return fail<ULONG>(DBL_ERR_IO);
  // The buffer no longer names the deleted row; the rest of its contents stays readable for the
  // caller.
  std::memset(record, 0, DBL_LINK_SIZE);
  return succeed<ULONG>(1);
}

Answer<ULONG> Store::clear(void* record, USHORT list) {
  Located loc;
  if (const ULONG error = locateWritable(record, loc)) return fail<ULONG>(error);
  File& f = *loc.file;
  if (!hasList(*loc.layout, list)) return fail<ULONG>(DBL_ERR_BAD_LIST);
  const bool cleared = writeOne(f, [&] { return f.query(kDeleteList)->bind(1, loc.row).bind(2, list).run(); });
  f.forgetCaches();
  if (!cleared) return fail<ULONG>(DBL_ERR_IO);
  // The cleared list's head becomes zero, and those of the record's other lists are brought up to
  // date as well.
  fillListHeads(f, loc.row, *loc.layout, record);
  return succeed<ULONG>(1);
}

// Copies a list with everything below it into memory, level by level, together with the layouts it
// uses, so that putList can store it in another file. For a list of A and B where A owns C, the
// entries are A and B with parent -1, then C with parent 0. A parent thus always comes before its
// elements, which tryPut depends on.
Answer<DBLLIST> Store::getList(const void* record, USHORT list) {
  Located loc;
  if (const ULONG error = locate(record, loc)) return fail<DBLLIST>(error);
  if (!hasList(*loc.layout, list)) return fail<DBLLIST>(DBL_ERR_BAD_LIST);
  File& f = *loc.file;
  CarriedList carried;
  std::deque<std::pair<std::int64_t, std::int64_t>> pending;  // stored row, entry index
  std::set<std::int64_t> visited;
  // Reads one stored list into entries owned by `parent`.
  auto take = [&](std::int64_t row, std::int64_t type, std::span<const std::byte> image, USHORT listOffset,
                  std::int64_t parent) {
    // A row that was visited before fails the whole call: in a sound file each record has one
    // owner, and following a circle would never end.
    auto it = f.schema.find(static_cast<USHORT>(type));
    if (type < 0 || type > 0xFFFF || it == f.schema.end() || image.size() != it->second.size ||
        !visited.insert(row).second)
      return false;
    carried.schema.emplace(it->second.type, it->second);
    carried.entries.push_back(CarriedEntry{parent, listOffset, it->second.type, normalized(image, it->second)});
    // Queued with the index of the entry just added, which its own elements will name as their
    // parent.
    pending.emplace_back(row, static_cast<std::int64_t>(carried.entries.size() - 1));
    return true;
  };
  auto takeList = [&](std::int64_t ownerRow, USHORT listOffset, std::int64_t parent) {
    if (f.snapshot) {
      for (const SnapshotRow& element : f.snapshot->list(ownerRow, listOffset))
        if (!take(element.id, element.type, element.image, listOffset, parent)) return false;
      return true;
    }
    Query q = f.query(kSelectList);
    q->bind(1, ownerRow).bind(2, listOffset);
    int rc;
    while ((rc = q->step()) == SQLITE_ROW)
      if (!take(q->integer(0), q->integer(1), q->blob(2), listOffset, parent)) return false;
    // Anything but SQLITE_DONE means the list was cut short, and a partial copy must not pass for
    // a whole one.
    return rc == SQLITE_DONE;
  };
  if (!takeList(loc.row, list, -1)) return fail<DBLLIST>(DBL_ERR_IO);
  while (!pending.empty()) {
    const auto [row, index] = pending.front();
    pending.pop_front();
    // A copy, because takeList can add layouts to carried.schema while these offsets are being
    // walked.
    const std::vector<USHORT> offsets = carried.schema.at(carried.entries[index].type).listOffsets;
    for (USHORT off : offsets)
      if (!takeList(row, off, index)) return fail<DBLLIST>(DBL_ERR_IO);
  }
  if (carried.entries.empty()) {
    return succeed<DBLLIST>(0);
  }
  const ULONG id = newId();
  lists_.emplace(id, std::move(carried));
  return succeed<DBLLIST>(id);
}

// The part of putList that runs inside the write: first the layouts the file lacks, then the
// records. An error from mergeSchema reaches the caller as it is; later failures are reported as
// DBL_ERR_IO.
bool Store::tryPut(Located& owner, USHORT list, const CarriedList& carried, ULONG& error) {
  File& f = *owner.file;
  Schema added;
  error = mergeSchema(f, carried.schema, added);
  if (error != DBL_OK) return false;
  error = DBL_ERR_IO;
  if (!storeSchema(f, added)) return false;
  std::int64_t pos = 0;
  if (!lastPosition(f, owner.row, list, pos)) return false;
  // Maps each entry's index to the row number it gets in this file.
  std::vector<std::int64_t> rows(carried.entries.size());
  for (size_t i = 0; i < carried.entries.size(); ++i) {
    const CarriedEntry& e = carried.entries[i];
    const std::int64_t ownerRow = e.parent < 0 ? owner.row : rows[static_cast<size_t>(e.parent)];
    // One counter serves all levels. Behind a last position of 3, A and B get 4 and 5, and C in
    // A's own list gets 6. Gaps do no harm, as only the order within a list counts.
    const auto row = insert(f, ownerRow, e.parent < 0 ? list : e.list, ++pos, e.type, e.image);
    if (!row) return false;
    rows[i] = *row;
  }
  // The file's schema in memory takes the new layouts only after every record is stored.
  f.schema.merge(added);
  error = DBL_OK;
  return true;
}

Answer<ULONG> Store::putList(DBLLIST l, void* record, USHORT list) {
  auto node = lists_.extract(l);  // the carried list is released whatever happens
  if (node.empty()) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  Located loc;
  if (const ULONG error = locateWritable(record, loc)) return fail<ULONG>(error);
  File& f = *loc.file;
  if (!hasList(*loc.layout, list)) return fail<ULONG>(DBL_ERR_BAD_LIST);
  ULONG error = DBL_ERR_IO;
  const bool put = write(f, [&] { return tryPut(loc, list, node.mapped(), error); });
  // tryPut does not keep tailPos up to date, so a position noted before it would be too low for
  // the next append.
  f.forgetCaches();
  if (!put) return fail<ULONG>(error);
  fillListHeads(f, loc.row, *loc.layout, record);
  return succeed<ULONG>(1);
}

// Gives each row one reference: a second call for the same record returns the id that already
// exists.
Answer<DBLREF> Store::recordRef(const void* record) {
  Located loc;
  if (const ULONG error = locate(record, loc)) return fail<DBLREF>(error);
  for (const auto& [id, ref] : refs_)
    if (ref.file == loc.file->id && ref.row == loc.row) {
      return succeed<DBLREF>(id);
    }
  const ULONG id = newId();
  refs_[id] = RecordRef{loc.file->id, loc.row};
  loc.file->refs.push_back(id);
  return succeed<DBLREF>(id);
}

Answer<DBLHANDLE> Store::refHandle(DBLREF r) {
  auto it = refs_.find(r);
  if (it == refs_.end()) return fail<DBLHANDLE>(DBL_ERR_BAD_HANDLE);
  return succeed<DBLHANDLE>(it->second.file);
}

Answer<ULONG> Store::readRef(DBLREF r, void* buffer, ULONG size) {
  auto it = refs_.find(r);
  if (it == refs_.end()) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  File* f = fileOf(it->second.file);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (buffer == nullptr) return fail<ULONG>(DBL_ERR_BUFFER_SMALL);
  if (!use(*f)) return fail<ULONG>(DBL_ERR_IO);
  if (const ULONG error = readRow(*f, it->second.row, buffer, size)) return fail<ULONG>(error);
  // The size of the type the row is stored as: the image's own nType may
  // name another type, or none (a header's, or a damaged image's).
  Located loc;
  // Uses the link block that readRow has just written into the buffer to find the stored type.
  if (locate(buffer, loc) != DBL_OK) return fail<ULONG>(DBL_ERR_IO);
  return succeed<ULONG>(static_cast<ULONG>(loc.layout->size));
}

// Counted over the table itself: an index that lost an entry must not make
// the count agree with a walk that lost the same record.
Answer<ULONG> Store::recordCount(DBLHANDLE h, ULONG* count) {
  File* f = fileOf(h);
  if (f == nullptr) return fail<ULONG>(DBL_ERR_BAD_HANDLE);
  if (count == nullptr) return fail<ULONG>(DBL_ERR_BAD_RECORD);
  if (!use(*f)) return fail<ULONG>(DBL_ERR_IO);
  std::int64_t n = 0;
  if (f->snapshot) {
    n = static_cast<std::int64_t>(f->snapshot->rowCount());
  } else {
    Statement q(f->connection(), "SELECT COUNT(*) FROM dbl_record NOT INDEXED");
    const int rc = q.step();
    if (rc != SQLITE_ROW) return fail<ULONG>(isCorruption(rc) ? DBL_ERR_NOT_DBL : DBL_ERR_IO);
    n = q.integer(0);
  }
  // A count outside the 32-bit range cannot come from insert, whose row numbers end there, so the
  // file is taken as damaged.
  if (n < 0 || n > 0xFFFFFFFFll) return fail<ULONG>(DBL_ERR_NOT_DBL);
  *count = static_cast<ULONG>(n);
  // The answer only signals success; the number itself goes out through count, which is left
  // untouched on failure.
  return succeed<ULONG>(1);
}

}  // namespace dblstore
