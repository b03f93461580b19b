// Damaged list indexes and deep record chains: a walk through a damaged file
// always ends and the file is never read as if it were whole; a valid file
// of any depth is read, checked and written.
#include <gtest/gtest.h>

#include "testsupport/object_damage.h"
#include "records/objfile.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using objdamage::IndexColumn;
using objdamage::RecordColumn;

class DamagedIndex : public StoreTest {
 protected:
  // A header with 30 Steps in its child list: index entry 0 is the header,
  // entries 1 to 30 the Steps at positions 1 to 30 (records 2 to 31).
  void SetUp() override {
    StoreTest::SetUp();
    ObjHead head;
    DBLHANDLE h = newFile("steps.cnr", head);
    for (int i = 1; i <= 30; ++i) {
      Step s = makeStep(i, ("step " + std::to_string(i)).c_str());
      ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
    }
    close(h);
  }

  // Walks the header's child list; the number of elements read, or -1 when
  // the walk had not ended after far more steps than the list has.
  int walkSteps() {
    DBLHANDLE h = open("steps.cnr", DBL_MODE_READONLY);
    EXPECT_NE(h, 0u);
    ObjHead head;
    if (dblReadHeader(&head, sizeof head, h) != sizeof head) return 0;
    Step s;
    int read = 0;
    for (DBLCURSOR c = dblFirst(&head, kHeadChildren); c != 0; ++read) {
      if (read > 1000) return -1;
      c = dblNext(&s, sizeof s, c);
      if (c == 0) {
        lastError_ = dblLastError();
        break;
      }
    }
    close(h);
    return read;
  }

  ULONG lastError_ = DBL_OK;
};

TEST_F(DamagedIndex, AWalkAlwaysEndsAndTheDamageIsReported) {
  // One byte of an index entry, or of a record's row behind the index's
  // back: index entry n is record n + 1, at position n. A damaged index is
  // never read as whole; a row that disagrees with its index entry is found
  // by the full check.
  enum Where { IndexValue, IndexType, Row };
  struct Case {
    const char* what;
    Where where;
    std::size_t entry;
    int column;
    int value;
  } cases[] = {
      {"an index position read as a text", IndexType, 10, int(IndexColumn::Position), 15},
      {"an index position that steps back", IndexValue, 10, int(IndexColumn::Position), 0},
      {"an index position met twice", IndexValue, 12, int(IndexColumn::Position), 11},
      {"a record lost from the index", IndexValue, 7, int(IndexColumn::Owner), 0},
      {"a record named twice by the index", IndexValue, 20, int(IndexColumn::Row), 20},
      {"a row position that steps back", Row, 12, int(RecordColumn::Position), 0},
      {"a row that names another owner", Row, 7, int(RecordColumn::Owner), 0},
  };
  const auto pristine = fileBytes(host("steps.cnr"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(host("steps.cnr"), pristine);
    std::string why;
    const fs::path file = host("steps.cnr");
    const bool damaged =
        c.where == IndexValue  ? objdamage::setIndexEntry(file, c.entry, IndexColumn(c.column), c.value, &why)
        : c.where == IndexType ? objdamage::setIndexEntryType(file, c.entry, IndexColumn(c.column), c.value, &why)
                               : objdamage::setRecordColumn(file, static_cast<std::int64_t>(c.entry) + 1,
                                                            RecordColumn(c.column), c.value, &why);
    ASSERT_TRUE(damaged) << why;
    EXPECT_NE(walkSteps(), -1) << "the walk does not end";
    EXPECT_EQ(dblCheckFile(path("steps.cnr").c_str()), DBL_CHECK_NOT_DBL);
    if (c.where == Row) continue;
    EXPECT_FALSE(ztrec::readObjectFile(path("steps.cnr"), {}, &why)) << "read as if whole";
    EXPECT_NE(why.find("the file is damaged"), std::string::npos) << why;
  }
}

TEST_F(DamagedIndex, APositionThatDoesNotGrowEndsTheWalkAsADamagedFile) {
  std::string why;
  ASSERT_TRUE(objdamage::setIndexEntryType(host("steps.cnr"), 10, IndexColumn::Position, 15, &why)) << why;
  EXPECT_EQ(walkSteps(), 9);  // the Steps before the damaged entry
  EXPECT_EQ(lastError_, DBL_ERR_NOT_DBL);
}

TEST_F(DamagedIndex, TheRecordCountComesFromTheRecordsNotFromTheIndex) {
  std::string why;
  ASSERT_TRUE(objdamage::setIndexEntry(host("steps.cnr"), 7, IndexColumn::Owner, 0, &why)) << why;
  DBLHANDLE h = open("steps.cnr", DBL_MODE_READONLY);
  ULONG count = 0;
  ASSERT_NE(dblRecordCount(h, &count), 0u);
  EXPECT_EQ(count, 31u);
  EXPECT_EQ(dblRecordCount(h, nullptr), 0u);
  EXPECT_EQ(dblRecordCount(h + 1000, &count), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_HANDLE);
}

TEST_F(DamagedIndex, RecordsHangingFromNoHeaderMakeTheFileInvalid) {
  std::string why;
  // Two records that own each other, beside the header's tree.
  ASSERT_TRUE(objdamage::runSql(host("steps.cnr"),
                                "UPDATE dbl_record SET owner = 3 WHERE id = 2; "
                                "UPDATE dbl_record SET owner = 2, list = 577 WHERE id = 3",
                                &why))
      << why;
  EXPECT_EQ(dblCheckFile(path("steps.cnr").c_str()), DBL_CHECK_NOT_DBL);
  EXPECT_FALSE(ztrec::readObjectFile(path("steps.cnr"), {}, &why));
  EXPECT_NE(why.find("29 of them reached from the header"), std::string::npos) << why;
}

// A chain of Steps, each in the child list of the one before.
ztrec::ObjFile stepChain(int depth) {
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  ztSetField(head.szDescription, "chain");
  ztrec::ObjRecord link = ztrec::ObjRecord::of(makeStep(depth, "last"));
  for (int i = depth - 1; i >= 1; --i) {
    ztrec::ObjRecord outer = ztrec::ObjRecord::of(makeStep(i, "step"));
    outer.lists[kStepChildren].push_back(std::move(link));
    link = std::move(outer);
  }
  ztrec::ObjFile object;
  object.header = ztrec::ObjRecord::of(head);
  object.header.lists[kHeadChildren].push_back(std::move(link));
  return object;
}

TEST_F(DamagedIndex, AChainFiftyThousandRecordsDeepIsWrittenCheckedAndRead) {
  constexpr int kDepth = 50000;
  std::string why;
  {
    const ztrec::ObjFile chain = stepChain(kDepth);
    ASSERT_TRUE(ztrec::writeObjectFile(path("chain.cnr"), chain, {}, &why)) << why;
  }
  EXPECT_EQ(dblCheckFile(path("chain.cnr").c_str()), DBL_CHECK_VALID);
  const auto object = ztrec::readObjectFile(path("chain.cnr"), {}, &why);
  ASSERT_TRUE(object) << why;
  const ztrec::ObjRecord* at = &object->header;
  int depth = 0;
  for (USHORT list = kHeadChildren; at->lists.count(list); list = kStepChildren, ++depth) at = &at->lists.at(list)[0];
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(ztFieldText(at->as<Step>()->szLabel), "last");
}

TEST_F(DamagedIndex, AListBeyondTheCapIsRefusedWithItsCount) {
  ztrec::ObjFile object = stepChain(1);
  auto& steps = object.header.lists[kHeadChildren];
  steps.resize(ztrec::kMaxListRecords + 1, steps.front());
  std::string why;
  ASSERT_TRUE(ztrec::writeObjectFile(path("long.cnr"), object, {}, &why)) << why;
  EXPECT_FALSE(ztrec::readObjectFile(path("long.cnr"), {}, &why));
  EXPECT_NE(why.find("a list holds more than 100000 records"), std::string::npos) << why;
}

}  // namespace
}  // namespace storetest
