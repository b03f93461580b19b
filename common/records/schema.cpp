/*
 * Turns record descriptions into the bytes of the schema resource and reads such bytes back into
 * structures. Writing runs from buildSchemaBlob through typeWordsOf and putDescriptor. Reading
 * runs in parseSchemaBlob, where DescriptorReader advances one descriptor at a time and takeField
 * checks each field. typeWordsOf and kindOfDescriptor mirror each other and must change together,
 * or a field comes back as another kind. One malformed structure discards the whole result,
 * including structures already read.
 */
#include "records/schema.h"

#include <algorithm>
#include <set>

namespace ztrec {
namespace {

void putWord(std::vector<std::byte>& out, USHORT w) {
  out.push_back(static_cast<std::byte>(w & 0xFF));
  out.push_back(static_cast<std::byte>(w >> 8));
}

// The name is written without a length, so its zero byte is what lets a reader find the next
// descriptor: "nType" takes 14 + 5 + 1 = 20 bytes.
void putDescriptor(std::vector<std::byte>& out, const USHORT (&words)[7], const char* name) {
  for (USHORT w : words) putWord(out, w);
  for (const char* p = name; *p != '\0'; ++p) out.push_back(static_cast<std::byte>(*p));
  out.push_back(std::byte{0});
}

struct TypeWords {
  USHORT type;
  USHORT count;
  USHORT unit;
};

// Count times unit gives the field's size, and count 0 means a single value of one unit. A link
// block is 4 * 4 = 16 bytes, a list head 2 * 4 = 8, a SHORT just its unit, 2.
TypeWords typeWordsOf(const FieldDesc& f) {
  switch (f.kind) {
    case FieldKind::LINK:
      return {kTypeList, 4, 4};
    case FieldKind::LIST:
      return {kTypeList, 2, 4};
    case FieldKind::CHAR:
      return {kTypeChar, 0, 1};
    case FieldKind::SHORT:
      return {kTypeShort, 0, 2};
    case FieldKind::LONG:
      return {kTypeLong, 0, 4};
    case FieldKind::STRING:
      return {kTypeString, f.width, 1};
    case FieldKind::BYTES:
      return {kTypeChar, f.width, 1};
  }
  return {0, 0, 0};
}

// The kind of a field descriptor: its type word, and the count that tells a
// link block from a list head and a single number from an array.
FieldKind kindOfDescriptor(USHORT type, USHORT count) {
  switch (type) {
    case kTypeList:
      // takeField has already refused list counts other than 2 and 4, so everything but 4 is a
      // list head here.
      return count == 4 ? FieldKind::LINK : FieldKind::LIST;
    case kTypeChar:
      return count == 0 ? FieldKind::CHAR : FieldKind::BYTES;
    case kTypeShort:
      return count == 0 ? FieldKind::SHORT : FieldKind::BYTES;
    case kTypeLong:
      return count == 0 ? FieldKind::LONG : FieldKind::BYTES;
    case kTypeString:
      return FieldKind::STRING;
    default:
      return FieldKind::BYTES;
  }
}

// Reads descriptors out of a byte span without ever running past its end.
class DescriptorReader {
 public:
  explicit DescriptorReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ + 2 <= bytes_.size() && word(pos_) == kSchemaEnd; }
  bool exhausted() const { return pos_ + 2 > bytes_.size(); }

  // Call only after atEnd and exhausted, or inside a structure. The position moves only on success
  // and never passes the end, so the subtraction cannot wrap. On failure the words and name may
  // already be overwritten.
  bool read(USHORT (&words)[7], std::string& name) {
    if (bytes_.size() - pos_ < kDescriptorBytes) return false;
    for (size_t i = 0; i < 7; ++i) words[i] = word(pos_ + 2 * i);
    size_t p = pos_ + kDescriptorBytes;
    name.clear();
    while (p < bytes_.size() && bytes_[p] != std::byte{0}) name.push_back(static_cast<char>(bytes_[p++]));
    if (p >= bytes_.size()) return false;  // unterminated name
    pos_ = p + 1;
    return true;
  }

 private:
  USHORT word(size_t at) const {
    return static_cast<USHORT>(std::to_integer<unsigned>(bytes_[at]) |
                               (std::to_integer<unsigned>(bytes_[at + 1]) << 8));
  }
  std::span<const std::byte> bytes_;
  size_t pos_ = 0;
};

bool fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// Checks one field descriptor of a structure and records what it tells.
bool takeField(const USHORT (&w)[7], const std::string& name, SchemaStruct& s, bool& sawLink, std::string* reason) {
  const USHORT type = w[3], count = w[4], unit = w[5], offset = w[6];
  // Unsigned arithmetic holds the extreme case: 65535 * 65535 + 65535 is still below 2^32, so an
  // oversized field cannot wrap around and pass the bounds check. Passing it also means the size
  // fits the USHORT stored below.
  const unsigned size = count ? unsigned(count) * unit : unit;
  if (size == 0 || unsigned(offset) + size > s.size)
    return fail(reason, "field " + name + " of " + s.name + " lies outside the record");
  if (type == kTypeList) {
    if (unit != 4 || (count != 2 && count != 4))
      return fail(reason, "list field " + name + " of " + s.name + " has a bad size");
    if (count == 4) {
      if (offset != 0) return fail(reason, "link block of " + s.name + " is not at offset 0");
      sawLink = true;
    } else {
      // A list head inside the link block is still accepted here; listHeadsFit refuses it once all
      // offsets are known.
      s.listOffsets.push_back(offset);
    }
  }
  s.fields.push_back({name, kindOfDescriptor(type, count), offset, static_cast<USHORT>(size)});
  return true;
}

}  // namespace

bool listHeadsFit(std::span<const USHORT> offsets, USHORT size) {
  // Starting behind the 16-byte link block makes the first list head obey the same test as the
  // later ones. Heads may touch: offsets 28 and 36 pass, 28 and 35 do not.
  unsigned next = fieldSize(FieldKind::LINK, 0);
  for (USHORT offset : offsets) {
    if (offset < next || offset + fieldSize(FieldKind::LIST, 0) > size) return false;
    next = offset + fieldSize(FieldKind::LIST, 0);
  }
  return true;
}

std::vector<std::byte> buildSchemaBlob(std::span<const RecordDesc* const> records) {
  std::vector<std::byte> out;
  for (const RecordDesc* rec : records) {
    putDescriptor(out, {kKindStruct, rec->type, 0, kTypeStruct, 0, rec->size, 0}, rec->name);
    // Walking the ascending table backwards puts the link block last, where kind 0 tells the
    // reader that the structure is complete. Browser's lChildList, for example, becomes the words
    // 1, 7, 0, 14, 2, 4, 100.
    for (auto it = rec->fields.rbegin(); it != rec->fields.rend(); ++it) {
      const TypeWords tw = typeWordsOf(*it);
      const USHORT kind = it->offset == 0 ? kKindLastField : kKindField;
      putDescriptor(out, {kind, kFieldB, 0, tw.type, tw.count, tw.unit, it->offset}, it->name);
    }
  }
  putWord(out, kSchemaEnd);
  return out;
}

std::optional<std::vector<SchemaStruct>> parseSchemaBlob(std::span<const std::byte> bytes, std::string* reason) {
  std::vector<SchemaStruct> result;
  std::set<USHORT> types;
  DescriptorReader reader(bytes);
  USHORT w[7];
  std::string name;
  while (!reader.atEnd()) {
    if (reader.exhausted()) {
      fail(reason, "the schema has no end word");
      return std::nullopt;
    }
    if (!reader.read(w, name) || w[0] != kKindStruct || w[3] != kTypeStruct) {
      fail(reason, "a structure header is missing or truncated");
      return std::nullopt;
    }
    SchemaStruct s;
    s.type = w[1];
    s.size = w[5];
    // Copied now because the field loop reuses the name buffer.
    s.name = name;
    if (s.size < kCommonPrefixSize) {
      fail(reason, "structure " + name + " is too small for the common prefix");
      return std::nullopt;
    }
    if (!types.insert(s.type).second) {
      fail(reason, "structure type " + std::to_string(s.type) + " is given twice");
      return std::nullopt;
    }
    bool sawLink = false;
    for (;;) {
      if (!reader.read(w, name) || (w[0] != kKindField && w[0] != kKindLastField)) {
        fail(reason, "the fields of " + s.name + " are truncated");
        return std::nullopt;
      }
      if (!takeField(w, name, s, sawLink, reason)) return std::nullopt;
      if (w[0] == kKindLastField) break;
    }
    if (!sawLink) {
      fail(reason, "structure " + s.name + " has no link block");
      return std::nullopt;
    }
    // Offsets were collected from the highest down, while listHeadsFit compares each head with the
    // one before it and needs them ascending.
    std::sort(s.listOffsets.begin(), s.listOffsets.end());
    if (!listHeadsFit(s.listOffsets, s.size)) {
      fail(reason, "list heads of " + s.name + " overlap");
      return std::nullopt;
    }
    // The resource gives the fields from the highest offset down.
    std::stable_sort(s.fields.begin(), s.fields.end(),
                     [](const SchemaField& a, const SchemaField& b) { return a.offset < b.offset; });
    result.push_back(std::move(s));
  }
  return result;
}

// Needs no sorting or checking because the description's fields already ascend; it trusts the
// table to be contiguous.
SchemaStruct schemaStructOf(const RecordDesc& rec) {
  SchemaStruct s;
  s.type = rec.type;
  s.size = rec.size;
  s.name = rec.name;
  for (const FieldDesc& f : rec.fields) {
    s.fields.push_back({f.name, f.kind, f.offset, fieldSize(f.kind, f.width)});
    if (f.kind == FieldKind::LIST) s.listOffsets.push_back(f.offset);
  }
  return s;
}

}  // namespace ztrec
