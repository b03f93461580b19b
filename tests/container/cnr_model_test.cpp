// Defaults of new container records and the name helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "container/model/cnr_model.h"

namespace {

// One expected value, written into a zero-filled image at its byte offset.
struct Expected {
  size_t offset;
  // Short fills two bytes and Long four, both low byte first. Text copies the characters without
  // their terminator, which the zero-filled image supplies.
  enum { Short, Long, Text } kind;
  long number = 0;
  const char* text = nullptr;
};

Expected s16(size_t off, long v) { return {off, Expected::Short, v}; }
Expected s32(size_t off, long v) { return {off, Expected::Long, v}; }
Expected str(size_t off, const char* t) { return {off, Expected::Text, 0, t}; }

// Builds the record a default function should produce. Rows are applied in order over zeros, so a
// field missing from the list is expected to be zero. An offset plus its field width has to stay
// within size, because the writes are not bounds-checked.
std::vector<unsigned char> imageOf(size_t size, const std::vector<Expected>& fields) {
  std::vector<unsigned char> image(size, 0);
  for (const Expected& f : fields) {
    switch (f.kind) {
      case Expected::Short:
        image[f.offset] = static_cast<unsigned char>(f.number & 0xFF);
        // With s16(26, 1492), 1492 is 0x05D4, so byte 26 gets D4 and byte 27 gets 05.
        image[f.offset + 1] = static_cast<unsigned char>((f.number >> 8) & 0xFF);
        break;
      case Expected::Long:
        for (int i = 0; i < 4; ++i) image[f.offset + i] = static_cast<unsigned char>((f.number >> (8 * i)) & 0xFF);
        break;
      case Expected::Text:
        std::memcpy(image.data() + f.offset, f.text, std::strlen(f.text));
        break;
    }
  }
  return image;
}

struct DefaultsCase {
  const char* record;
  size_t size;
  // Takes void* so that one parameter type can carry default functions for different record types;
  // the lambdas cast back to their own record.
  std::function<void(void*)> makeDefault;
  std::vector<Expected> fields;  // every field with a nonzero default
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DefaultsCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.record; }

class RecordDefaults : public ::testing::TestWithParam<DefaultsCase> {};

// A new record holds exactly its defaults, byte for byte: every field without
// a default is zero, whatever the buffer held before.
TEST_P(RecordDefaults, HoldExactlyTheTabledValues) {
  const DefaultsCase& c = GetParam();
  // The fill is nonzero so that a byte the default function fails to write shows up as a mismatch
  // instead of passing as zero.
  std::vector<unsigned char> record(c.size, 0xAB);
  c.makeDefault(record.data());
  std::vector<unsigned char> expected = imageOf(c.size, c.fields);
  // Stops at the first difference, so a shifted field gives one message with its byte offset
  // instead of a run of follow-on failures.
  for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(record[i], expected[i]) << c.record << " differs at byte " << i;
}

// The value at offset 26 cannot be derived from size: DetailColumn has 864 there in a 763-byte
// record, and DragDropInfo has zero. For ContainerItem the second argument, 7, is expected at
// offset 94. The record string also becomes the test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    NewRecords, RecordDefaults,
    ::testing::Values(
        DefaultsCase{"Container",
                     1492,
                     [](void* p) { CnrDefaultContainer(static_cast<Container*>(p)); },
                     {s16(16, 13),   s16(26, 1492), s16(302, 1),
                      s16(306, 1),   s16(310, 1),   s16(322, 255),
                      s16(324, 255), s16(326, 255), s16(584, 1),
                      s16(586, 1),   s32(596, 4),   s16(600, 1),
                      s16(610, 1),   s16(620, 1),   s16(630, 1),
                      s16(640, 1),   s16(650, 1),   str(652, "Sample Container"),
                      s16(782, 1),   s16(1068, 25), str(1080, "DEFAULT.ICO")}},
        DefaultsCase{"ViewInfo",
                     274,
                     [](void* p) { CnrDefaultViewInfo(static_cast<ViewInfo*>(p)); },
                     {s16(16, 14), s16(26, 274), str(34, "10.Helv"), s16(106, 1)}},
        DefaultsCase{
            "DetailColumn",
            763,
            [](void* p) { CnrDefaultDetailColumn(static_cast<DetailColumn*>(p)); },
            {s16(16, 27), s16(26, 864), s16(30, 1), s16(32, 1), s16(34, 1), s16(298, 1), s16(302, 1), s16(306, 1)}},
        DefaultsCase{"ContainerItem",
                     1724,
                     [](void* p) { CnrDefaultContainerItem(static_cast<ContainerItem*>(p), 7); },
                     {s16(16, 15), s16(26, 1724), s16(94, 7), str(1022, "DEFAULT.ICO")}},
        DefaultsCase{
            "DragDropInfo", 200, [](void* p) { CnrDefaultDragDropInfo(static_cast<DragDropInfo*>(p)); }, {s16(16, 28)}},
        DefaultsCase{"TypeData",
                     286,
                     [](void* p) { CnrDefaultTypeData(static_cast<TypeData*>(p)); },
                     {s16(16, 30), s16(26, 286)}},
        DefaultsCase{
            "RMFData", 400, [](void* p) { CnrDefaultRMFData(static_cast<RMFData*>(p)); }, {s16(16, 29), s16(26, 400)}}),
    [](const auto& info) { return std::string(info.param.record); });

struct NameCase {
  const char* path;
  const char* extension;
  const char* label;
};

// The extension comes from the file-name part only, so a directory with a
// "." in its name changes neither the extension nor the label.
TEST(CnrNames, ExtensionAndLabelComeFromTheFileNamePart) {
  // The last "." after the last backslash splits the name: ARCHIVE.TAR.PRC gives PRC and
  // ARCHIVE.TAR. A trailing "." yields an empty extension but is still dropped from the label, and
  // a drive prefix without a backslash stays in the label.
  const NameCase cases[] = {
      {"C:\\WORK\\FILES.CNR", "CNR", "C:\\WORK\\FILES"},
      {"MENU1.MNU", "MNU", "MENU1"},
      {"T:\\VORN.TMP\\ZT000001", "", "T:\\VORN.TMP\\ZT000001"},
      {"T:\\VORN.TMP\\ZT000001.DOB", "DOB", "T:\\VORN.TMP\\ZT000001"},
      {"ARCHIVE.TAR.PRC", "PRC", "ARCHIVE.TAR"},
      {"C:PROG.EXE", "EXE", "C:PROG"},
      {"NOEXT", "", "NOEXT"},
      {"TRAILING.", "", "TRAILING"},
      {"", "", ""},
  };
  for (const NameCase& c : cases) {
    // Starting from "junk" proves that an empty result is really written: a function that returned
    // early would leave the old text and fail the comparison.
    char ext[16] = "junk";
    char label[260] = "junk";
    CnrExtensionOf(c.path, ext, sizeof ext);
    CnrLabelOf(c.path, label, sizeof label);
    EXPECT_STREQ(ext, c.extension) << c.path;
    EXPECT_STREQ(label, c.label) << c.path;
  }
}

TEST(CnrNames, OutputIsCutToTheBufferAndTerminated) {
  // Four bytes hold three characters and the terminator, so LONGEXT is cut to LON.
  char ext[4];
  CnrExtensionOf("FILE.LONGEXT", ext, sizeof ext);
  EXPECT_STREQ(ext, "LON");

  char label[32];
  // The name part alone is longer than the buffer: of the 40 letters 31 fit beside the terminator.
  const std::string longName = std::string(40, 'A') + ".MNU";
  CnrLabelOf(longName.c_str(), label, sizeof label);
  EXPECT_EQ(std::string(label), std::string(31, 'A'));
}

// The class code depends on which link field is asked for. The menu links and the Container's
// lReservedList1 give a fixed code whatever the file's extension, so POPUP.XYZ is still MNU. The
// other links tested take the extension of the file name, which may be empty.
TEST(CnrNames, ClassCodeOfEachLink) {
  Container cnr;
  ContainerItem item;
  RMFData rmf;
  // CnrLinkClassCode receives an untyped pointer, so the records are filled first; their defaults
  // put a distinct type number at offset 16: 13, 15 and 29.
  CnrDefaultContainer(&cnr);
  CnrDefaultContainerItem(&item, 0);
  CnrDefaultRMFData(&rmf);
  struct Case {
    const void* record;
    size_t offset;
    const char* file;
    const char* code;
  };
  const Case cases[] = {
      {&cnr, offsetof(Container, lMenuObj), "POPUP.XYZ", "MNU"},
      {&cnr, offsetof(Container, lReservedList1), "DATA.ABC", "DOB"},
      {&item, offsetof(ContainerItem, lMenuObj), "ITEM.XYZ", "MNU"},
      {&item, offsetof(ContainerItem, lOpnActObj), "EDIT.EXE", "EXE"},
      {&item, offsetof(ContainerItem, lDatSrcObj), "T:\\A.B\\CUST.DOB", "DOB"},
      {&item, offsetof(ContainerItem, lDatSrcObj), "T:\\A.B\\PLAIN", ""},
      {&rmf, offsetof(RMFData, lActionObj), "DROP.ACTION.PRC", "PRC"},
  };
  for (const Case& c : cases) {
    char code[16] = "junk";
    CnrLinkClassCode(c.record, static_cast<ULONG>(c.offset), c.file, code, sizeof code);
    EXPECT_STREQ(code, c.code) << c.file;
  }
}

// Linkage 'E' labels the object with its file name up to the first ".", so MY.OLD.CNR becomes MY,
// where CnrLabelOf would cut at the last one. Linkage 'I' or an empty name gives the internal
// label instead.
TEST(CnrNames, HeaderLabelsOfASave) {
  struct Case {
    char linkage;
    const char* file;
    const char* label;
  };
  // Must outlive the table below, which keeps a pointer into it.
  const std::string longFile = "C:\\" + std::string(40, 'L') + ".CNR";
  const Case cases[] = {
      {'E', "C:\\WORK\\FILES.CNR", "FILES"}, {'E', "T:\\VORN.TMP\\MY.OLD.CNR", "MY"},
      {'E', "C:\\WORK\\NOEXT", "NOEXT"},     {'E', longFile.c_str(), "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
      {'E', "", "Internal (CNR)"},           {'I', "C:\\WORK\\FILES.CNR", "Internal (CNR)"},
  };
  for (const Case& c : cases) {
    ObjHead head;
    // Fills the header with the letter A, so a label written without a terminator would run on
    // into visible characters.
    std::memset(&head, 0x41, sizeof head);
    CnrSetHeaderLabels(&head, c.linkage, c.file);
    EXPECT_STREQ(head.szLabel, c.label) << c.file;
    EXPECT_STREQ(head.szObjectName, c.label) << c.file;
    // The fill left a letter in this last byte, so it is zero only if the call wrote it, even for
    // a label as short as MY.
    EXPECT_EQ(head.szObjectName[sizeof head.szObjectName - 1], '\0');
  }
}

}  // namespace
