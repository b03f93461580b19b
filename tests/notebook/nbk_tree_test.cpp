// ztBuildChildTree of ZTNBK: the children of a notebook object.
#include <gmock/gmock.h>

#include "nbk_test_env.h"
#include "notebook/tree/nbk_tree.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "zt_version_ids.h"

namespace {

using nbktest::nodeFor;
using nbktest::NotebookSpec;
using nbktest::TreeOwner;
using testing::IsEmpty;

class NbkChildTree : public nbktest::WorkbenchTest {
 protected:
  void SetUp() override {
    nbktest::WorkbenchTest::SetUp();
    writeHeaderOnly("ORDER.PNL", "order panel");
    writeHeaderOnly("CUST.PNL", "customer panel");
    writeHeaderOnly("ONPAGE.UDC", "code");
    writeHeaderOnly("DATA.DOB", "data");
  }
};

// Pages, messages and the data object, in that order and with their labels;
// a panel shown on three pages gives three expanded siblings, and the
// internal data object's temporary file is gone afterwards.
TEST_F(NbkChildTree, ChildrenFollowTheOrderPagesMessagesDataObject) {
  NotebookSpec spec;
  spec.pages = {"ORDER.PNL", "CUST.PNL", "ORDER.PNL"};
  spec.messages = {"ONPAGE.UDC"};
  spec.internalData = "inner data";
  writeNotebook("BOOK.NBK", spec);

  TreeOwner tree{nodeFor(objectPath("BOOK.NBK"), "BOOK.NBK")};
  ASSERT_EQ(ztBuildChildTree(tree.root, 1), 0);
  EXPECT_STREQ(tree.root->szDescription, "A notebook");
  EXPECT_STREQ(tree.root->szAuthor, "Tester");

  std::vector<std::string> labels;
  for (const GenTreeNode* c = tree.root->pFirstChild.get(); c; c = c->pNextSibling.get()) {
    labels.push_back(c->szLabel);
    if (std::string(c->szName).ends_with(".PNL")) {
      EXPECT_EQ(LONG{c->lStatus}, 0) << c->szName;
      EXPECT_STREQ(c->szDescription, std::string(c->szName) == "ORDER.PNL" ? "order panel" : "customer panel");
    }
  }
  EXPECT_THAT(labels, testing::ElementsAre("Notebook Page", "Notebook Page", "Notebook Page",
                                           "Notebook Message Definition", "Notebook Instance Data Object"));
  EXPECT_EQ(nbktest::dumpOf(tree.root),
            "BOOK.NBK\n  ORDER.PNL\n  CUST.PNL\n  ORDER.PNL\n  ONPAGE.UDC\n  Internal (DOB)\n");
  EXPECT_THAT(tempFiles(), IsEmpty());
}

TEST_F(NbkChildTree, AMissingPanelStaysUnexpandedWithStatusMinus5) {
  NotebookSpec spec;
  spec.pages = {"GONE.PNL", "ORDER.PNL"};
  spec.externalData = "DATA.DOB";
  writeNotebook("BOOK.NBK", spec);
  TreeOwner tree{nodeFor(objectPath("BOOK.NBK"), "BOOK.NBK")};
  ASSERT_EQ(ztBuildChildTree(tree.root, 1), 0);
  const GenTreeNode* gone = tree.root->pFirstChild.get();
  ASSERT_NE(gone, nullptr);
  EXPECT_STREQ(gone->szName, "GONE.PNL");
  EXPECT_EQ(LONG{gone->lStatus}, -5);
  EXPECT_EQ(nbktest::dumpOf(tree.root), "BOOK.NBK\n  GONE.PNL\n  ORDER.PNL\n  DATA.DOB\n");
}

// A file that cannot be opened, and one whose header holds no Notebook, give
// 0 and no children; the second still gets its header fields.
TEST_F(NbkChildTree, UnreadableFilesGiveZeroAndNoChildren) {
  TreeOwner missing{nodeFor(objectPath("NONE.NBK"), "NONE.NBK")};
  EXPECT_EQ(ztBuildChildTree(missing.root, 1), 0);
  EXPECT_EQ(missing.root->pFirstChild.get(), nullptr);
  EXPECT_EQ(LONG{missing.root->lStatus}, 0);

  NotebookSpec spec;
  spec.description = "header only";
  spec.withNotebook = false;
  writeNotebook("EMPTY.NBK", spec);
  TreeOwner empty{nodeFor(objectPath("EMPTY.NBK"), "EMPTY.NBK")};
  EXPECT_EQ(ztBuildChildTree(empty.root, 1), 0);
  EXPECT_EQ(empty.root->pFirstChild.get(), nullptr);
  EXPECT_STREQ(empty.root->szDescription, "header only");
}

// The library is found by its module name and carries its entries, RCDATA 1
// and the version record.
TEST_F(NbkChildTree, TheModuleCarriesItsEntriesRecordSchemaAndVersion) {
  for (ULONG ordinal : {1u, 4u, 11u}) {
    PFN pfn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(hmodNbk_, ordinal, nullptr, &pfn), NO_ERROR) << ordinal;
    EXPECT_NE(pfn, nullptr) << ordinal;
  }
  for (ULONG id : {1u, static_cast<ULONG>(ZT_VERSION_RESOURCE)}) {
    ULONG cb = 0;
    EXPECT_EQ(DosQueryResourceSize(hmodNbk_, RT_RCDATA, id, &cb), NO_ERROR) << id;
    EXPECT_GT(cb, 0u) << id;
  }
}

}  // namespace
