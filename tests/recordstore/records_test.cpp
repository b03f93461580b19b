// The common records' helpers and the record-schema resource.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "records/records.h"
#include "records/schema.h"
#include "records/schema_container.h"
#include "records/schema_notebook.h"

namespace {

// Words lie low byte first: 0xD4 0x05 reads as 0x05D4, which is 1492. Both bytes must lie inside
// the vector, as nothing is checked here.
USHORT wordAt(const std::vector<std::byte>& b, size_t at) {
  return static_cast<USHORT>(std::to_integer<unsigned>(b[at]) | (std::to_integer<unsigned>(b[at + 1]) << 8));
}

TEST(FieldText, CopiesAreBoundedTerminatedAndZeroFilled) {
  char field[8];
  // The field starts full of 'x', so a byte that the copy leaves alone shows up in the loop below.
  std::memset(field, 'x', sizeof field);
  ztSetField(field, "abc");
  EXPECT_EQ(std::string(field), "abc");
  for (size_t i = 3; i < sizeof field; ++i) EXPECT_EQ(field[i], '\0') << i;

  ztSetField(field, "0123456789");
  EXPECT_EQ(std::string(field), "0123456");  // width - 1 characters
  // The string_view form must cut at the same place as the one for C strings.
  ztSetField(field, std::string_view("0123456789", 10));
  EXPECT_EQ(std::string(field), "0123456");
  // A null pointer empties the field; the text of the copy before it must not remain.
  ztSetField(field, static_cast<const char*>(nullptr));
  EXPECT_EQ(std::string(field), "");
}

TEST(FieldText, ReadingStopsAtTheFieldWidth) {
  char field[4] = {'a', 'b', 'c', 'd'};  // no terminator, as a damaged file may hold
  EXPECT_EQ(ztFieldText(field), "abcd");
  field[1] = '\0';
  EXPECT_EQ(ztFieldText(field), "a");
}

TEST(TempHeader, CarriesOnlyTypeIdVersionAndDescription) {
  ObjHead head;
  // Garbage in the whole struct proves that the helper sets every byte: whatever it left at 0xAB
  // would fail the comparison with the zeroed header below.
  std::memset(&head, 0xAB, sizeof head);
  char description[64];
  std::memset(description, 'd', sizeof description);  // unterminated in its field
  ztInitTempHeader(&head, 4711, description);

  ObjHead expected;
  std::memset(&expected, 0, sizeof expected);
  expected.nType = 1;
  expected.lRecID = 4711;
  // Ten bytes are the nine characters and their terminator.
  std::memcpy(expected.szStructureVersion, "1.000.000", 10);
  // The source has 64 characters and no terminator. Only 63 may arrive, since the last byte of the
  // field is kept for the zero.
  std::memset(expected.szDescription, 'd', 63);
  EXPECT_EQ(std::memcmp(&head, &expected, sizeof head), 0);
}

TEST(SchemaBlob, NotebookSchemaHoldsSixStructuresEndingRightAfterTheLastName) {
  const auto blob = ztrec::notebookSchemaBlob();
  const auto parsed = ztrec::parseSchemaBlob(blob);
  ASSERT_TRUE(parsed);
  std::vector<std::string> names;
  for (const auto& s : *parsed) names.push_back(s.name);
  // The order counts as well as the names, because other tests here pick a structure by its index,
  // such as Page at 0.
  EXPECT_EQ(names, (std::vector<std::string>{"Page", "Step", "ObjHead", "Process", "Browser", "Notebook"}));

  // The last descriptor is Notebook's lLink (kind 0 at offset 0) and the end
  // word follows its name directly.
  ASSERT_GE(blob.size(), 2u);
  EXPECT_EQ(wordAt(blob, blob.size() - 2), 0xFFFF);
  const std::string tail = "lLink";
  // Counted from the end: two bytes of end word, one terminator and five letters, so the name
  // starts eight bytes before the end.
  const size_t nameAt = blob.size() - 2 - tail.size() - 1;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data()) + nameAt, tail.size()), tail);
  EXPECT_EQ(blob[blob.size() - 3], std::byte{0});
  // A descriptor's fixed words stand directly before its name, so stepping back over them from the
  // name finds its start.
  const size_t descriptorAt = nameAt - ztrec::kDescriptorBytes;
  EXPECT_EQ(wordAt(blob, descriptorAt), ztrec::kKindLastField);
  EXPECT_EQ(wordAt(blob, descriptorAt + 8), 4);   // count: four words
  EXPECT_EQ(wordAt(blob, descriptorAt + 12), 0);  // offset 0
}

TEST(SchemaBlob, ReaderStopsAtTheEndWord) {
  // The blob already ends with its end word, so the two bytes added here are neither a valid
  // descriptor nor a second end word. A reader that went on would fail or give more than six
  // structures.
  auto blob = ztrec::notebookSchemaBlob();
  blob.push_back(std::byte{0x42});  // whatever lies behind the end is not read
  blob.push_back(std::byte{0x42});
  const auto parsed = ztrec::parseSchemaBlob(blob);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 6u);
}

TEST(SchemaBlob, DescriptorsFollowTheResourceLayout) {
  const ztrec::RecordDesc* one[] = {&ztrec::kBrowserDesc};
  const auto blob = ztrec::buildSchemaBlob(one);
  // Structure header: kind 2, nType, 0, 25, 0, size, 0, "Browser".
  const USHORT header[7] = {2, 4, 0, 25, 0, 192, 0};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(wordAt(blob, 2 * i), header[i]) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data()) + 14), "Browser");
  // First field: the one with the highest offset, lReservedList (list of 2 words at 184).
  const size_t field = 14 + sizeof "Browser";
  // The leading 1 says that more fields follow, where the last one has 0. Two elements of four
  // bytes at 184 end at 192, the size given in the structure header.
  const USHORT first[7] = {1, 7, 0, 14, 2, 4, 184};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(wordAt(blob, field + 2 * i), first[i]) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data()) + field + 14), "lReservedList");
}

TEST(SchemaBlob, ContainerSchemaDescribesElevenRecordsWithTheirLists) {
  const auto parsed = ztrec::parseSchemaBlob(ztrec::containerSchemaBlob());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 11u);
  // Pairs of record type and size, in the order of the schema. The index matters below, where
  // entry 6 is type 15.
  const std::pair<USHORT, USHORT> sizes[] = {{1, 634},   {2, 669},  {3, 685},  {4, 192},  {13, 1492}, {14, 274},
                                             {15, 1724}, {27, 763}, {28, 200}, {29, 400}, {30, 286}};
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ((*parsed)[i].type, sizes[i].first);
    EXPECT_EQ((*parsed)[i].size, sizes[i].second);
  }
  // The offsets come out rising although the resource gives its fields from the highest offset
  // down.
  EXPECT_EQ((*parsed)[0].listOffsets, (std::vector<USHORT>{132, 140, 148, 156, 626}));
  EXPECT_EQ((*parsed)[6].listOffsets, (std::vector<USHORT>{96, 106, 114, 1278, 1286, 1294, 1302, 1708, 1716}));
}

TEST(SchemaBlob, ReaderGivesEveryStructureAsItsDescriptionHasIt) {
  // Each resource is paired with the descriptions it was built from, so what is read back can be
  // compared field by field.
  const std::pair<std::vector<std::byte>, std::span<const ztrec::RecordDesc* const>> schemas[] = {
      {ztrec::containerSchemaBlob(), ztrec::kContainerSchema}, {ztrec::notebookSchemaBlob(), ztrec::kNotebookSchema}};
  for (const auto& [blob, descs] : schemas) {
    const auto parsed = ztrec::parseSchemaBlob(blob);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), descs.size());
    for (size_t i = 0; i < descs.size(); ++i) {
      SCOPED_TRACE(descs[i]->name);
      const ztrec::SchemaStruct& s = (*parsed)[i];
      EXPECT_EQ(s, ztrec::schemaStructOf(*descs[i]));
      ASSERT_EQ(s.fields.size(), descs[i]->fields.size());
      // The link block comes first here but last in the resource, so these two checks would catch
      // a reader that kept the resource's order.
      EXPECT_EQ(s.fields.front(), (ztrec::SchemaField{"lLink", ztrec::FieldKind::LINK, 0, 16}));
      EXPECT_EQ(s.fields[1], (ztrec::SchemaField{"nType", ztrec::FieldKind::SHORT, 16, 2}));
    }
  }
  const auto notebook = ztrec::parseSchemaBlob(ztrec::notebookSchemaBlob());
  ASSERT_TRUE(notebook);
  const auto& page = (*notebook)[0].fields;
  const auto reserved = std::find_if(page.begin(), page.end(), [](const auto& f) { return f.name == "nReserved1"; });
  ASSERT_NE(reserved, page.end());
  EXPECT_EQ(*reserved, (ztrec::SchemaField{"nReserved1", ztrec::FieldKind::SHORT, 744, 2}));
}

// A resource written by hand, word by word.
class HandWrittenSchema {
 public:
  // Appends the words low byte first and then the name with its terminator, without checking them,
  // so malformed descriptors can be written too. It returns the object so that calls can be
  // chained.
  HandWrittenSchema& descriptor(std::initializer_list<USHORT> words, const char* name) {
    for (USHORT w : words) {
      bytes_.push_back(static_cast<std::byte>(w & 0xFF));
      bytes_.push_back(static_cast<std::byte>(w >> 8));
    }
    for (const char* p = name; *p; ++p) bytes_.push_back(static_cast<std::byte>(*p));
    bytes_.push_back(std::byte{0});
    return *this;
  }
  std::vector<std::byte> end() {
    // The end word goes on a copy; the object itself stays open for more descriptors.
    auto out = bytes_;
    out.push_back(std::byte{0xFF});
    out.push_back(std::byte{0xFF});
    return out;
  }

 private:
  std::vector<std::byte> bytes_;
};

TEST(SchemaBlob, FieldsOfKindsTheRecordsDoNotUseAreReadAsBytesInOffsetOrder) {
  // The fields must be given from the highest offset down, as in a generated resource, and the one
  // that starts with 0 closes the structure.
  const auto blob = HandWrittenSchema()
                        .descriptor({2, 70, 0, 25, 0, 60, 0}, "Odd")
                        .descriptor({1, 7, 0, 14, 2, 4, 48}, "lItems")
                        .descriptor({1, 7, 0, 5, 3, 2, 40}, "anShorts")
                        .descriptor({1, 7, 0, 6, 0, 4, 36}, "lValue")
                        .descriptor({1, 7, 0, 1, 4, 1, 30}, "achBytes")
                        .descriptor({1, 7, 0, 3, 0, 8, 22}, "dValue")
                        .descriptor({1, 7, 0, 1, 0, 1, 20}, "cFlag")
                        .descriptor({1, 7, 0, 5, 0, 2, 16}, "nType")
                        .descriptor({0, 7, 0, 14, 4, 4, 0}, "lLink")
                        .end();
  std::string reason;
  const auto parsed = ztrec::parseSchemaBlob(blob, &reason);
  ASSERT_TRUE(parsed) << reason;
  ASSERT_EQ(parsed->size(), 1u);
  using K = ztrec::FieldKind;
  // A size is count times element size, and a count of 0 means a single element: 3 shorts of 2
  // bytes give 6, while count 0 with size 8 gives 8. Words 14, 2, 4 make a list and 14, 4, 4 the
  // link block. Gaps such as bytes 18 and 19 are allowed and yield no field.
  const std::vector<ztrec::SchemaField> want = {{"lLink", K::LINK, 0, 16},     {"nType", K::SHORT, 16, 2},
                                                {"cFlag", K::CHAR, 20, 1},     {"dValue", K::BYTES, 22, 8},
                                                {"achBytes", K::BYTES, 30, 4}, {"lValue", K::LONG, 36, 4},
                                                {"anShorts", K::BYTES, 40, 6}, {"lItems", K::LIST, 48, 8}};
  EXPECT_EQ((*parsed)[0].fields, want);
  EXPECT_EQ((*parsed)[0].listOffsets, (std::vector<USHORT>{48}));
}

TEST(SchemaBlob, ListHeadsFitBehindTheLinkBlockApartAndInsideTheRecord) {
  // A head takes 8 bytes, must start at 16 or later and may not overlap the one before. At 30 it
  // ends at 38, so a record of 38 bytes fits and one of 37 does not. At 0xFFFC the end is 65540,
  // which would wrap to 4 in 16 bits and wrongly seem to fit.
  struct Case {
    std::vector<USHORT> offsets;
    USHORT size;
    bool fits;
  } cases[] = {
      {{}, 22, true},    {{16, 24}, 32, true},  {{22, 40}, 48, true},
      {{8}, 40, false},  {{16, 20}, 40, false}, {{24, 16}, 40, false},
      {{30}, 37, false}, {{30}, 38, true},      {{0xFFFC}, 0xFFFF, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ztrec::listHeadsFit(c.offsets, c.size), c.fits) << testing::PrintToString(c.offsets) << " in " << c.size;
}

TEST(SchemaBlob, MalformedResourcesAreRefused) {
  const auto good = ztrec::notebookSchemaBlob();
  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
  };
  // Overwrites one word in a copy of the good resource, so each case built with it differs from a
  // valid one in a single place.
  auto with = [&](size_t at, USHORT word) {
    auto b = good;
    b[at] = static_cast<std::byte>(word & 0xFF);
    b[at + 1] = static_cast<std::byte>(word >> 8);
    return b;
  };
  // The structure header takes 14 bytes and "Page" with its terminator 5, so the first field
  // starts at 19. Its count is the word at +8 and its offset the one at +12. The cut after 20
  // bytes thus leaves one byte of this descriptor.
  const size_t firstField = 14 + sizeof "Page";
  std::vector<Case> cases = {
      {"empty", {}},
      {"no end word", std::vector<std::byte>(good.begin(), good.end() - 2)},
      {"cut inside a descriptor", std::vector<std::byte>(good.begin(), good.begin() + 20)},
      {"not a structure header", with(0, 1)},
      {"field beyond the record", with(firstField + 12, 900)},
      {"list head of odd size", with(firstField + 8, 3)},
      {"record smaller than the prefix", with(10, 10)},
  };
  auto twice = good;
  // The first copy loses its end word, or the reader would stop there and never meet the repeated
  // types.
  twice.erase(twice.end() - 2, twice.end());
  twice.insert(twice.end(), good.begin(), good.end());
  cases.push_back({"type given twice", twice});
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(ztrec::parseSchemaBlob(c.bytes, &reason)) << c.what;
    EXPECT_FALSE(reason.empty()) << c.what;
  }
}

TEST(SchemaDescription, OffsetsCanBeLookedUpByName) {
  EXPECT_EQ(ztrec::offsetOf(ztrec::kContainerDesc, "lContainerItemList"), 1054);
  EXPECT_EQ(ztrec::offsetOf(ztrec::kPageDesc, "nReserved1"), 744);
  // 0xFFFF marks a name that is not found; 0 could not, as it is the offset of lLink.
  EXPECT_EQ(ztrec::offsetOf(ztrec::kStepDesc, "noSuchField"), 0xFFFF);
}

}  // namespace
