#include "object_text.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "records/records.h"

namespace wb {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kTypeKey = "type";
constexpr const char* kHexKey = "hex";
// Lists nest no deeper than this in a text; deeper nesting is refused rather
// than followed to the end of the stack.
constexpr int kMaxDepth = 64;

// The most records (JSON objects) an imported text may hold: some thirty
// times the records of a container of ten thousand items.
constexpr size_t kMaxTextRecords = 1000000;

// JSON nesting that a text within kMaxDepth levels of lists can need: a
// record and its list are two levels each, a field value one more. Deeper
// nesting is refused while the text is parsed, before it is built.
constexpr size_t kMaxJsonDepth = 2 * kMaxDepth + 4;

// Thrown inside the text reader with the place of the fault.
struct TextError {
  std::string where;
  std::string what;
};

std::string childPlace(const std::string& place, const std::string& name) {
  return place.empty() ? name : place + "." + name;
}

// ---- bytes and numbers ------------------------------------------------------

std::string hexOf(const std::byte* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned b = std::to_integer<unsigned>(p[i]);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

long long readSigned(const std::byte* p, size_t n) {
  unsigned long long v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<unsigned long long>(std::to_integer<unsigned>(p[i])) << (8 * i);
  const unsigned long long sign = 1ull << (8 * n - 1);
  return (v & sign) ? static_cast<long long>(v) - static_cast<long long>(sign << 1) : static_cast<long long>(v);
}

void writeLittleEndian(std::byte* p, size_t n, long long value) {
  const auto v = static_cast<unsigned long long>(value);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

// ---- text: bytes 1..255 as the code points U+0001..U+00FF -------------------

std::string utf8OfBytes(const std::byte* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const unsigned b = std::to_integer<unsigned>(p[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// The bytes of a text whose every character is U+0001..U+00FF.
std::optional<std::string> bytesOfUtf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return std::nullopt;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      const auto d = static_cast<unsigned char>(text[++i]);
      if ((d & 0xC0) != 0x80) return std::nullopt;
      out.push_back(static_cast<char>(((c & 0x1F) << 6) | (d & 0x3F)));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// ---- writing text --------------------------------------------------------------

// A string field is written as text when everything behind its terminator is
// zero; otherwise as its bytes.
Json stringValue(const std::byte* p, size_t width) {
  const void* nul = std::memchr(p, 0, width);
  const size_t length = nul ? static_cast<size_t>(static_cast<const std::byte*>(nul) - p) : width;
  for (size_t i = length; i < width; ++i)
    if (p[i] != std::byte{0}) return Json{{kHexKey, hexOf(p, width)}};
  return utf8OfBytes(p, length);
}

Json charValue(std::byte b) {
  const unsigned c = std::to_integer<unsigned>(b);
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  return c;
}

// A field's value other than a list.
Json leafValue(const FieldLayout& field, const ztrec::ObjRecord& record) {
  const std::byte* p = record.image.data() + field.offset;
  switch (field.kind) {
    case ztrec::FieldKind::CHAR:
      return charValue(p[0]);
    case ztrec::FieldKind::SHORT:
    case ztrec::FieldKind::LONG:
      return readSigned(p, field.size);
    case ztrec::FieldKind::STRING:
      return stringValue(p, field.size);
    case ztrec::FieldKind::LIST:
    case ztrec::FieldKind::LINK:
    case ztrec::FieldKind::BYTES:
      break;
  }
  return Json{{kHexKey, hexOf(p, field.size)}};
}

bool storeOwned(const FieldLayout& field) {
  return field.kind == ztrec::FieldKind::LINK || (field.name == "nType" && field.offset == 16);
}

// The place, as the text names it ("lChildList[0].lItems[2]"), of the record
// that the last of `owners` is at: each owner's current list field is the
// one before `field`, its current element the one before `element`. Spelled
// out only when a fault is reported, so that a deep walk does not copy ever
// longer places.
template <typename Frame>
std::string placeBelow(const std::vector<Frame>& owners) {
  std::string place;
  for (const Frame& owner : owners)
    place =
        childPlace(place, owner.layout->fields[owner.field - 1].name) + "[" + std::to_string(owner.element - 1) + "]";
  return place;
}

// Writes the text of a record tree in the layout the JSON library's indented
// output has (two blanks a level), with an explicit stack instead of
// recursion, so that a chain of records of any depth can be written. Below
// the depth an import accepts, records are not indented further: the text
// of a deep chain grows with its records, not with their square.
class TextWriter {
 public:
  explicit TextWriter(const Layouts& layouts) : layouts_(layouts) {}

  std::string write(const ztrec::ObjRecord& root) {
    open(root, 0);
    while (!stack_.empty()) step();
    out_ += "\n";
    return std::move(out_);
  }

 private:
  struct Frame {
    const ztrec::ObjRecord* record;
    const RecordLayout* layout;
    size_t indent;
    size_t field = 0;                                         // the next field (one past the current)
    const std::vector<ztrec::ObjRecord>* elements = nullptr;  // the list being written
    size_t element = 0;                                       // the next element (one past the current)
  };

  static constexpr size_t kDeepestIndent = 4 * (kMaxDepth + 1);

  void open(const ztrec::ObjRecord& record, size_t indent) {
    const RecordLayout* layout = layouts_.byType(record.type());
    if (!layout || record.image.size() != layout->size)
      throw TextError{placeBelow(stack_),
                      "a record of type " + std::to_string(record.type()) + " that no schema describes"};
    out_ += "{\n" + blanks(indent + 2) + Json(kTypeKey).dump() + ": " + Json(layout->name).dump();
    stack_.push_back(Frame{&record, layout, indent});
  }

  void step() {
    Frame& top = stack_.back();
    if (top.elements) return nextElement(top);
    if (top.field == top.layout->fields.size()) {
      out_ += "\n" + blanks(top.indent) + "}";
      stack_.pop_back();
      return;
    }
    const FieldLayout& field = top.layout->fields[top.field++];
    if (storeOwned(field)) return;
    out_ += ",\n" + blanks(top.indent + 2) + Json(field.name).dump() + ": ";
    if (field.kind != ztrec::FieldKind::LIST) {
      out_ += indented(leafValue(field, *top.record).dump(2), top.indent + 2);
      return;
    }
    auto it = top.record->lists.find(field.offset);
    if (it == top.record->lists.end() || it->second.empty()) {
      out_ += "[]";
      return;
    }
    out_ += "[\n";
    top.elements = &it->second;
    top.element = 0;
  }

  void nextElement(Frame& top) {
    if (top.element == top.elements->size()) {
      out_ += "\n" + blanks(top.indent + 2) + "]";
      top.elements = nullptr;
      return;
    }
    const size_t i = top.element++;
    if (i > 0) out_ += ",\n";
    const size_t indent = std::min(top.indent + 4, kDeepestIndent);
    out_ += blanks(indent);
    open((*top.elements)[i], indent);  // may move `top`: not used after
  }

  static std::string blanks(size_t n) { return std::string(n, ' '); }

  // A value's own indented text, its inner lines moved right by `indent`.
  static std::string indented(const std::string& text, size_t indent) {
    std::string result;
    for (char c : text) {
      result += c;
      if (c == '\n') result.append(indent, ' ');
    }
    return result;
  }

  const Layouts& layouts_;
  std::vector<Frame> stack_;
  std::string out_;
};

// ---- reading text ----------------------------------------------------------------

long long integerOf(const Json& value, long long low, long long high, const std::string& place) {
  if (!value.is_number_integer())
    throw TextError{place, "expected a whole number, found " + std::string(value.type_name())};
  long long v = 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(high))
      throw TextError{place, "the number " + std::to_string(u) + " is out of range"};
    v = static_cast<long long>(u);
  } else {
    v = value.get<long long>();
  }
  if (v < low || v > high)
    throw TextError{place, "the number " + std::to_string(v) + " is out of range " + std::to_string(low) + " to " +
                               std::to_string(high)};
  return v;
}

void readHex(const Json& value, std::byte* p, size_t n, const std::string& place) {
  if (!value.is_object() || value.size() != 1 || !value.contains(kHexKey) || !value[kHexKey].is_string())
    throw TextError{place, "expected {\"hex\": \"...\"}"};
  const std::string& hex = value[kHexKey].get_ref<const std::string&>();
  if (hex.size() != 2 * n)
    throw TextError{place,
                    "expected " + std::to_string(2 * n) + " hexadecimal digits, found " + std::to_string(hex.size())};
  for (size_t i = 0; i < n; ++i) {
    const int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw TextError{place, "not a hexadecimal digit in \"" + hex + "\""};
    p[i] = static_cast<std::byte>(hi * 16 + lo);
  }
}

void readString(const Json& value, std::byte* p, size_t width, const std::string& place) {
  if (value.is_object()) return readHex(value, p, width, place);
  if (!value.is_string()) throw TextError{place, "expected a text, found " + std::string(value.type_name())};
  auto bytes = bytesOfUtf8(value.get<std::string>());
  if (!bytes) throw TextError{place, "the text holds a character outside U+0001 to U+00FF"};
  if (bytes->size() > width)
    throw TextError{place, "the text has " + std::to_string(bytes->size()) + " characters, the field holds " +
                               std::to_string(width)};
  std::memcpy(p, bytes->data(), bytes->size());
}

void readChar(const Json& value, std::byte* p, const std::string& place) {
  if (value.is_string()) {
    auto bytes = bytesOfUtf8(value.get<std::string>());
    if (!bytes || bytes->size() != 1) throw TextError{place, "expected one character"};
    p[0] = static_cast<std::byte>((*bytes)[0]);
    return;
  }
  p[0] = static_cast<std::byte>(integerOf(value, 0, 255, place));
}

ztrec::ObjRecord recordFromValue(const Json& value, const Layouts& layouts, const std::string& place, int depth);

void readField(const FieldLayout& field, const Json& value, ztrec::ObjRecord& record, const Layouts& layouts,
               const std::string& place, int depth) {
  std::byte* p = record.image.data() + field.offset;
  switch (field.kind) {
    case ztrec::FieldKind::LIST: {
      if (!value.is_array()) throw TextError{place, "expected a list, found " + std::string(value.type_name())};
      std::vector<ztrec::ObjRecord> elements;
      for (size_t i = 0; i < value.size(); ++i)
        elements.push_back(recordFromValue(value[i], layouts, place + "[" + std::to_string(i) + "]", depth + 1));
      if (!elements.empty()) record.lists[field.offset] = std::move(elements);
      return;
    }
    case ztrec::FieldKind::CHAR:
      return readChar(value, p, place);
    case ztrec::FieldKind::SHORT:
      return writeLittleEndian(p, 2, integerOf(value, -32768, 65535, place));
    case ztrec::FieldKind::LONG:
      return writeLittleEndian(p, 4, integerOf(value, -2147483648LL, 4294967295LL, place));
    case ztrec::FieldKind::STRING:
      return readString(value, p, field.size, place);
    case ztrec::FieldKind::LINK:
    case ztrec::FieldKind::BYTES:
      return readHex(value, p, field.size, place);
  }
}

ztrec::ObjRecord recordFromValue(const Json& value, const Layouts& layouts, const std::string& place, int depth) {
  const std::string where = place.empty() ? "the top" : place;
  if (depth > kMaxDepth) throw TextError{where, "lists nest deeper than " + std::to_string(kMaxDepth) + " levels"};
  if (!value.is_object()) throw TextError{where, "expected a record, found " + std::string(value.type_name())};
  auto type = value.find(kTypeKey);
  if (type == value.end() || !type->is_string()) throw TextError{where, "the record has no \"type\""};
  const RecordLayout* layout = layouts.byName(type->get<std::string>());
  if (!layout)
    throw TextError{where, "no schema of this object describes a record of type \"" + type->get<std::string>() + "\""};

  ztrec::ObjRecord record;
  record.image.assign(layout->size, std::byte{0});
  writeLittleEndian(record.image.data() + 16, 2, layout->type);
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == kTypeKey) continue;
    auto field = std::find_if(layout->fields.begin(), layout->fields.end(),
                              [&](const FieldLayout& f) { return f.name == it.key() && !storeOwned(f); });
    if (field == layout->fields.end())
      throw TextError{childPlace(place, it.key()), "a " + layout->name + " record has no such field"};
    readField(*field, it.value(), record, layouts, childPlace(place, it.key()), depth);
  }
  return record;
}

// One record of the check's walk and where the walk through its list
// fields stands.
struct CheckFrame {
  const ztrec::ObjRecord* record;
  const RecordLayout* layout;
  size_t field = 0;    // one past the list field being walked
  size_t element = 0;  // one past the element visited last
};

// The problems of one record's own fields.
void checkFields(const ztrec::ObjRecord& record, const RecordLayout& layout, const std::string& where,
                 std::vector<std::string>& problems) {
  for (const FieldLayout& field : layout.fields)
    if (field.kind == ztrec::FieldKind::STRING && !std::memchr(record.image.data() + field.offset, 0, field.size))
      problems.push_back(childPlace(where, field.name) + ": the text has no terminator within its " +
                         std::to_string(field.size) + " bytes");
}

// Builds the JSON value of a text while it is parsed and holds the limits as
// it goes, so that what a text costs is bounded by its length: nesting no
// deeper than kMaxJsonDepth, no list longer than ztrec::kMaxListRecords, no
// more than kMaxTextRecords records, no key twice in one object and none that
// no record has, numbers within range. The first fault stops the parse with
// its place.
class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedBuilder(const Layouts& layouts) : layouts_(layouts) {
    names_ = {kTypeKey, kHexKey};
    for (const auto& [type, layout] : layouts.all())
      for (const FieldLayout& field : layout.fields)
        if (!storeOwned(field)) names_.insert(field.name);
  }

  bool null() { return add(Json(nullptr)) != nullptr; }
  bool boolean(bool b) { return add(Json(b)) != nullptr; }
  bool number_integer(number_integer_t n) { return add(Json(n)) != nullptr; }
  bool number_unsigned(number_unsigned_t n) { return add(Json(n)) != nullptr; }
  bool number_float(number_float_t n, const string_t&) { return add(Json(n)) != nullptr; }
  bool string(string_t& text) { return add(Json(std::move(text))) != nullptr; }
  bool binary(binary_t& bytes) { return add(Json::binary(std::move(bytes))) != nullptr; }
  bool start_object(std::size_t) {
    if (++objects_ > kMaxTextRecords)
      return refuse(nextPlace(), "the text holds more than " + std::to_string(kMaxTextRecords) + " records");
    return open(Json::object());
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    Frame& top = stack_.back();
    if (!top.keys.insert(name).second)
      return refuse(childPlace(place(), name), "the field is given twice in one record");
    if (top.layout && name != kTypeKey &&
        std::none_of(top.layout->fields.begin(), top.layout->fields.end(),
                     [&](const FieldLayout& f) { return f.name == name && !storeOwned(f); }))
      return refuse(childPlace(place(), name), "a " + top.layout->name + " record has no such field");
    if (!names_.count(name)) return refuse(childPlace(place(), name), "no record of this object has such a field");
    top.key = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string& token, const Json::exception& e) {
    // A number beyond the range of any field (1e400) is no syntax error.
    if (e.id == 406) return refuse(nextPlace(), "the number " + token + " is out of range");
    failure_ = TextError{"", std::string("not valid JSON: ") + e.what()};
    return false;
  }

  Json& root() { return root_; }
  const TextError& failure() const { return failure_; }

 private:
  struct Frame {
    Json* value;
    std::set<std::string> keys;
    std::string key;                       // an object's key read last
    const RecordLayout* layout = nullptr;  // a record's, once its "type" was read
  };

  // The place of the open value at the top, spelled out only for a fault:
  // each open value is the last one of the value that holds it.
  std::string place() const {
    std::string p;
    for (size_t i = 1; i < stack_.size(); ++i) {
      const Frame& holder = stack_[i - 1];
      p = holder.value->is_array() ? p + "[" + std::to_string(holder.value->size() - 1) + "]"
                                   : childPlace(p, holder.key);
    }
    return p;
  }

  // The place of the value that comes next.
  std::string nextPlace() const {
    if (stack_.empty()) return "";
    const Frame& top = stack_.back();
    if (top.value->is_array()) return place() + "[" + std::to_string(top.value->size()) + "]";
    return childPlace(place(), top.key);
  }

  bool refuse(const std::string& where, std::string what) {
    failure_ = TextError{where.empty() ? "the top" : where, std::move(what)};
    return false;
  }

  // Puts a value where the text has it; null when a limit refuses it.
  Json* add(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& top = stack_.back();
    Json& parent = *top.value;
    if (parent.is_array()) {
      if (parent.size() >= ztrec::kMaxListRecords) {
        refuse(place(), "the list holds more than " + std::to_string(ztrec::kMaxListRecords) + " records");
        return nullptr;
      }
      parent.push_back(std::move(value));
      return &parent.back();
    }
    if (top.key == kTypeKey && value.is_string()) top.layout = layouts_.byName(value.get_ref<const std::string&>());
    Json& slot = parent[top.key];
    slot = std::move(value);
    return &slot;
  }

  bool open(Json container) {
    if (stack_.size() >= kMaxJsonDepth)
      return refuse(nextPlace(), "lists nest deeper than " + std::to_string(kMaxDepth) + " levels");
    Json* at = add(std::move(container));
    if (!at) return false;
    stack_.push_back(Frame{at, {}, {}, nullptr});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  const Layouts& layouts_;
  std::set<std::string> names_;  // every field name a record of the object may have
  Json root_;
  std::vector<Frame> stack_;
  size_t objects_ = 0;
  TextError failure_;
};

}  // namespace

std::optional<std::string> objectToText(const ztrec::ObjFile& object, const Layouts& layouts, std::string* reason) {
  try {
    return TextWriter(layouts).write(object.header);
  } catch (const TextError& e) {
    if (reason) *reason = (e.where.empty() ? "header" : e.where) + ": " + e.what;
    return std::nullopt;
  }
}

std::optional<ztrec::ObjFile> objectFromText(const std::string& text, const Layouts& layouts, std::string* reason) {
  auto refuse = [reason](const TextError& e) {
    if (reason) *reason = e.where.empty() ? e.what : e.where + ": " + e.what;
    return std::nullopt;
  };
  if (text.size() > kMaxTextBytes)
    return refuse(TextError{"", "the text has " + std::to_string(text.size()) + " bytes, more than the " +
                                    std::to_string(kMaxTextBytes) + " an object text may hold"});
  // The JSON library takes a zero byte for the end of the text; no valid
  // text holds one, so whatever stands behind it is refused here.
  if (const size_t nul = text.find('\0'); nul != std::string::npos)
    return refuse(TextError{"", "not valid JSON: a zero byte at byte " + std::to_string(nul)});
  // Every fault the JSON library knows (syntax, number range, type) is an
  // exception of one family; none of them may escape.
  try {
    BoundedBuilder builder(layouts);
    if (!Json::sax_parse(text, &builder)) return refuse(builder.failure());
    ztrec::ObjFile object;
    object.header = recordFromValue(builder.root(), layouts, "", 0);
    if (object.header.type() != ZT_TYPE_OBJHEAD) throw TextError{"the top", "the outermost record must be an ObjHead"};
    return object;
  } catch (const TextError& e) {
    return refuse(e);
  } catch (const Json::exception& e) {
    return refuse(TextError{"", std::string("not valid JSON: ") + e.what()});
  }
}

std::vector<std::string> checkRecords(const ztrec::ObjFile& object, const Layouts& layouts) {
  std::vector<std::string> problems;
  if (object.header.type() != ZT_TYPE_OBJHEAD)
    problems.push_back("header: the root record has type " + std::to_string(object.header.type()) +
                       ", not ObjHead (1)");
  // Depth first with an explicit stack; a place is spelled out only for a
  // record with a problem.
  std::vector<CheckFrame> stack;
  auto visit = [&](const ztrec::ObjRecord& record) {
    auto place = [&] {
      const std::string p = placeBelow(stack);
      return p.empty() ? std::string("header") : p;
    };
    const RecordLayout* layout = layouts.byType(record.type());
    if (!layout) {
      problems.push_back(place() + ": a record of type " + std::to_string(record.type()) + " that no schema describes");
      return;
    }
    std::vector<std::string> found;
    checkFields(record, *layout, "", found);
    if (!found.empty()) {
      found.clear();
      checkFields(record, *layout, place(), found);
      problems.insert(problems.end(), found.begin(), found.end());
    }
    stack.push_back(CheckFrame{&record, layout});
  };
  visit(object.header);
  while (!stack.empty()) {
    CheckFrame& top = stack.back();
    const ztrec::ObjRecord* next = nullptr;
    while (!next && top.field <= top.layout->fields.size()) {
      if (top.field > 0 && top.layout->fields[top.field - 1].kind == ztrec::FieldKind::LIST) {
        auto it = top.record->lists.find(top.layout->fields[top.field - 1].offset);
        if (it != top.record->lists.end() && top.element < it->second.size()) {
          next = &it->second[top.element++];
          break;
        }
      }
      ++top.field;
      top.element = 0;
    }
    if (!next) {
      stack.pop_back();
      continue;
    }
    visit(*next);  // may move `top`: not used after
  }
  return problems;
}

size_t recordCount(const ztrec::ObjFile& object) {
  size_t n = 0;
  std::vector<const ztrec::ObjRecord*> pending{&object.header};
  while (!pending.empty()) {
    const ztrec::ObjRecord* record = pending.back();
    pending.pop_back();
    ++n;
    for (const auto& [offset, elements] : record->lists)
      for (const auto& element : elements) pending.push_back(&element);
  }
  return n;
}

}  // namespace wb
