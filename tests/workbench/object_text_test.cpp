// The text format on layouts read from a schema resource, without files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "object_text.h"
#include "objfile/objfile.h"
#include "records/records.h"
#include "records/schema.h"

namespace {

using testing::HasSubstr;

// A record type whose schema leaves bytes 22 to 25 undescribed.
constexpr ztrec::FieldDesc kGappedFields[] = {
    {"lLink", ztrec::FieldKind::LINK, 0, 0},   {"nType", ztrec::FieldKind::SHORT, 16, 0},
    {"lRecID", ztrec::FieldKind::LONG, 18, 0}, {"szName", ztrec::FieldKind::STRING, 26, 6},
    {"lItems", ztrec::FieldKind::LIST, 32, 0},
};
// Type 60 in 40 bytes. The described fields fill 0 to 21 and 26 to 39 (the name takes 26 to 31,
// the list head 32 to 39), which leaves one four-byte hole for the tests to put a value in.
constexpr ztrec::RecordDesc kGapped{"Gapped", 60, 40, std::span<const ztrec::FieldDesc>(kGappedFields)};

// Takes the layout through the resource form instead of using kGapped directly, so the tests see
// what addSchema reads back. The check is an EXPECT because an ASSERT can only stand in a function
// returning void.
wb::Layouts gappedLayouts() {
  const ztrec::RecordDesc* records[] = {&kGapped};
  const auto blob = ztrec::buildSchemaBlob(records);
  wb::Layouts layouts;
  std::string reason;
  EXPECT_TRUE(layouts.addSchema(blob, &reason)) << reason;
  return layouts;
}

// Builds the image by hand at the offsets of kGappedFields: byte 16 is the low byte of nType, and
// byte 23 is the second byte of the hole. The name is copied without its terminator or a length
// check, so it has to be at most five characters; the zero fill then ends it at byte 31.
ztrec::ObjRecord gappedRecord(const char* name, std::byte gapByte) {
  ztrec::ObjRecord r;
  r.image.assign(kGapped.size, std::byte{0});
  r.image[16] = std::byte{60};
  r.image[23] = gapByte;
  std::memcpy(r.image.data() + 26, name, std::strlen(name));
  return r;
}

// An object whose header holds these records in its lChildList.
ztrec::ObjFile objectHolding(std::vector<ztrec::ObjRecord> children) {
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  // Lists are keyed by the offset of their list head in the owning record's image, here that of
  // lChildList.
  return ztrec::ObjFile{ztrec::ObjRecord::of(head, {{offsetof(ObjHead, lChildList), std::move(children)}})};
}

// The round trip has to keep the two things easily lost: bytes the schema doesn't mention, and a
// list inside a record of a list.
TEST(ObjectText, BytesNoFieldDescribesAndNestedListsComeBackUnchanged) {
  const wb::Layouts layouts = gappedLayouts();
  ztrec::ObjRecord outer = gappedRecord("outer", std::byte{0xAB});
  // 32 is the offset of lItems in kGappedFields; another key would name no list field of this
  // record.
  outer.lists[32] = {gappedRecord("inner", std::byte{0x01})};
  const ztrec::ObjFile object = objectHolding({outer});

  std::string reason;
  auto text = wb::objectToText(object, layouts, &reason);
  ASSERT_TRUE(text) << reason;
  // An undescribed run is named by its offset and written as hex. The outer record's 0xAB sits at
  // 23, so bytes 22 to 25 read 00ab0000.
  EXPECT_THAT(*text, HasSubstr("\"@22\": {\n"));
  EXPECT_THAT(*text, HasSubstr("\"hex\": \"00ab0000\""));
  auto back = wb::objectFromText(*text, layouts, &reason);
  ASSERT_TRUE(back) << reason;
  EXPECT_TRUE(*back == object);
  // The count includes the header: header, outer and inner make 3.
  EXPECT_EQ(wb::recordCount(*back), 3u);
}

TEST(ObjectText, AnArrayFieldIsWrittenAndReadAsItsBytesUnderItsName) {
  // Static storage is required: the constexpr descriptor below holds a span over this array, and
  // the address of an automatic array is no constant expression.
  static constexpr ztrec::FieldDesc fields[] = {
      {"lLink", ztrec::FieldKind::LINK, 0, 0},   {"nType", ztrec::FieldKind::SHORT, 16, 0},
      {"lRecID", ztrec::FieldKind::LONG, 18, 0}, {"achCode", ztrec::FieldKind::BYTES, 22, 3},
      {"lItems", ztrec::FieldKind::LIST, 25, 0},
  };
  static constexpr ztrec::RecordDesc coded{"Coded", 61, 33, std::span<const ztrec::FieldDesc>(fields)};
  const ztrec::RecordDesc* records[] = {&coded};
  wb::Layouts layouts;
  std::string reason;
  ASSERT_TRUE(layouts.addSchema(ztrec::buildSchemaBlob(records), &reason)) << reason;

  ztrec::ObjRecord record;
  record.image.assign(coded.size, std::byte{0});
  record.image[16] = std::byte{61};
  record.image[22] = std::byte{0x41};
  record.image[24] = std::byte{0xFF};
  const ztrec::ObjFile object = objectHolding({record});
  auto text = wb::objectToText(object, layouts, &reason);
  ASSERT_TRUE(text) << reason;
  EXPECT_THAT(*text, HasSubstr("\"achCode\": {\n        \"hex\": \"4100ff\""));
  auto back = wb::objectFromText(*text, layouts, &reason);
  // The test of `back` comes first, so a refused text reports its reason instead of dereferencing
  // an empty result.
  EXPECT_TRUE(back && *back == object) << reason;
}

TEST(ObjectText, ARecordOfATypeNoSchemaDescribesCannotBeWrittenAsText) {
  // The same kind of record that converts above fails here because the Layouts are empty. The
  // header passes without a schema, as the complaint is about lChildList[0].
  const ztrec::ObjFile object = objectHolding({gappedRecord("x", std::byte{0})});
  std::string reason;
  EXPECT_FALSE(wb::objectToText(object, wb::Layouts{}, &reason));
  EXPECT_THAT(reason, HasSubstr("lChildList[0]: a record of type 60 that no schema describes"));
  EXPECT_THAT(wb::checkRecords(object, wb::Layouts{}),
              testing::ElementsAre(HasSubstr("lChildList[0]: a record of type 60 that no schema describes")));
}

TEST(ObjectText, AMalformedSchemaResourceIsRefused) {
  const std::byte truncated[] = {std::byte{2}, std::byte{0}, std::byte{60}};
  wb::Layouts layouts;
  std::string reason;
  // Three bytes are too few for a complete record description; the refusal has to come as false
  // together with a reason.
  EXPECT_FALSE(layouts.addSchema(truncated, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(layouts.byName("Gapped"), nullptr);
}

// The limits of the text reader hold while the text is parsed, on a text of
// any form; each refusal names its place.
TEST(ObjectText, LimitsAreHeldWhileTheTextIsParsed) {
  std::string manySteps = "{\"type\": \"ObjHead\", \"lChildList\": [";
  // The loop runs to kMaxListRecords inclusive, so the list is exactly one record over its cap.
  for (size_t i = 0; i <= ztrec::kMaxListRecords; ++i)
    manySteps += i ? ",{\"type\": \"Step\"}" : "{\"type\": \"Step\"}";
  manySteps += "]}";
  // Eleven lists of 100,000 records each: within the cap of a list, beyond
  // the cap of a text.
  std::string manyRecords = "{\"type\": \"ObjHead\", \"lChildList\": [";
  // Each outer Step brings 100,001 records, itself and its list. The header and nine of them make
  // 900,010, and the tenth Step is 900,011. Its child 99989 is then record 1,000,001, the first
  // beyond the cap and the place the expected reason names.
  for (int list = 0; list < 11; ++list) {
    manyRecords += list ? ",{\"type\": \"Step\", \"lChildList\": [{}" : "{\"type\": \"Step\", \"lChildList\": [{}";
    for (int i = 1; i < 100000; ++i) manyRecords += ",{}";
    manyRecords += "]}";
  }
  manyRecords += "]}";
  // The text is a std::string so that a zero byte survives. In the NUL case 23 characters are 19
  // of JSON, the NUL at byte 19, the two braces and the literal's own terminator.
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"a list beyond the cap", manySteps, "lChildList: the list holds more than 100000 records"},
      {"more records than a text may hold", manyRecords,
       "lChildList[9].lChildList[99989]: the text holds more than 1000000 records"},
      {"a field no record has, before the type", "{\"szNoSuch\": 1, \"type\": \"ObjHead\"}",
       "szNoSuch: no record of this object has such a field"},
      {"a store-owned field", "{\"type\": \"ObjHead\", \"lLink\": {\"hex\": \"00\"}}",
       "lLink: a ObjHead record has no such field"},
      {"a number beyond 64 bits", "{\"type\": \"ObjHead\", \"lRecID\": 99999999999999999999999}",
       "expected a whole number"},
      {"a negative number beyond the double range", "{\"type\": \"ObjHead\", \"lRecID\": -1e999}",
       "lRecID: the number -1e999 is out of range"},
      {"a key twice in a hex value", "{\"type\": \"ObjHead\", \"szLabel\": {\"hex\": \"00\", \"hex\": \"00\"}}",
       "szLabel.hex: the field is given twice in one record"},
      {"a type twice", "{\"type\": \"ObjHead\", \"type\": \"Step\"}", "type: the field is given twice"},
      {"a second value behind the first", "{\"type\": \"ObjHead\"}[]", "not valid JSON"},
      {"a NUL behind the text", std::string("{\"type\": \"ObjHead\"}\0{}", 23),
       "not valid JSON: a zero byte at byte 19"},
      {"nothing at all", "", "not valid JSON"},
  };
  // No schema is added: the cases use just ObjHead and Step, so a refusal comes from the limit or
  // form under test.
  const wb::Layouts layouts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    EXPECT_FALSE(wb::objectFromText(c.text, layouts, &reason));
    EXPECT_THAT(reason, HasSubstr(c.reason));
  }
  std::string reason;
  // The counterpart of the refusals about trailing content: blanks, tabs and line ends around the
  // value are accepted.
  EXPECT_TRUE(wb::objectFromText("  {\"type\": \"ObjHead\"} \r\n\t ", layouts, &reason)) << reason;
}

}  // namespace
