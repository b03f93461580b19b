// Object files as readable, diffable text (JSON): every record is an object
// whose "type" names its record type, followed by every field by name in
// the record's order; lists are arrays of such records. Strings are text,
// numbers are numbers; a string field holding bytes behind its terminator,
// and any byte no field describes, is kept as {"hex": "..."} so nothing is
// lost. The store's link blocks, list heads and nType are not written.
#pragma once

#include <optional>
#include <string>

#include "objfile/objfile.h"
#include "schema_layouts.h"

namespace wb {

// The text of an object; nothing (and a reason) when a record has a type the
// layouts do not know.
std::optional<std::string> objectToText(const ztrec::ObjFile& object, const Layouts& layouts, std::string* reason);

// The most bytes an object's text may hold when it is imported: beyond the
// text of any real object (a container of ten thousand items writes some
// thirty megabytes).
inline constexpr size_t kMaxTextBytes = size_t{64} << 20;

// The object a text describes; nothing (and a reason naming the place, such
// as "lChildList[0].szClassName") when the text is not a valid object.
std::optional<ztrec::ObjFile> objectFromText(const std::string& text, const Layouts& layouts, std::string* reason);

// Problems a walk through the records finds: a header that is no ObjHead, a
// record type the layouts do not know, a string field without a terminator.
// Each problem is one line naming the place.
std::vector<std::string> checkRecords(const ztrec::ObjFile& object, const Layouts& layouts);

// The number of records in an object, the header included.
size_t recordCount(const ztrec::ObjFile& object);

}  // namespace wb
