// Object links as the container designer writes and reads them.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "cnr_test_env.h"
#include "objfile/objfile.h"
#include "pm/dos.h"
#include "records/schema_container.h"

namespace {

using cnrfixture::ContainerSpec;
using cnrfixture::ItemSpec;
using cnrfixture::LinkSpec;

// A container file held open for update, with its header and Container.
class OpenContainer {
 public:
  // If the file does not open, nothing is read and result_ stays -1, so ok() is false. Check ok()
  // before using head or cnr.
  explicit OpenContainer(const std::string& path) : hdbl_(dblOpen(path.c_str(), DBL_MODE_EXISTING, 0)) {
    if (hdbl_ != 0) result_ = CnrReadObject(hdbl_, &head, &cnr);
  }
  // The tests put a write in a block of its own so that this closes the file; opening it again
  // then shows what was really stored.
  ~OpenContainer() {
    if (hdbl_ != 0) dblClose(hdbl_);
  }
  bool ok() const { return hdbl_ != 0 && result_ == CNR_READ_OK; }

  ObjHead head;
  Container cnr;

 private:
  DBLHANDLE hdbl_;
  LONG result_ = -1;
};

// False when there is no first element to read. The record read into `out` can in turn be the
// owner of the next call, which is how the tests go from Container to Process to Step.
template <typename T>
bool readFirst(const void* owner, size_t offset, T& out) {
  return ztReadFirstElement(owner, static_cast<ULONG>(offset), &out, sizeof out) != 0;
}

bool listEmpty(const void* owner, size_t offset) { return dblFirst(owner, static_cast<USHORT>(offset)) == 0; }

// The records under a container file's Container in the list at `offset`,
// with every record id zeroed: ids are new in each file.
std::vector<ztrec::ObjRecord> linkRecords(const std::string& path, size_t offset) {
  const auto schema = ztrec::containerSchemaBlob();
  const std::span<const std::byte> schemas[] = {schema};
  std::string reason;
  auto object = ztrec::readObjectFile(path, schemas, &reason);
  // An unreadable file is recorded as a failure with its reason, and an empty list is returned so
  // the caller can go on.
  EXPECT_TRUE(object) << reason;
  if (!object) return {};
  // The Container is the first element of the header's child list; the wanted list hangs under it.
  std::vector<ztrec::ObjRecord> list = object->header.lists[offsetof(ObjHead, lChildList)].at(0).lists[offset];
  // A worklist in place of recursion, so nesting depth does not matter. The pointers stay valid
  // because records are only changed in place, never added or removed.
  std::vector<ztrec::ObjRecord*> pending;
  for (auto& record : list) pending.push_back(&record);
  while (!pending.empty()) {
    ztrec::ObjRecord* record = pending.back();
    pending.pop_back();
    // The offset is taken from Step but used for every record, so all record types in the tree
    // must keep lRecID at that same place.
    std::fill_n(record->image.begin() + offsetof(Step, lRecID), sizeof(LONG), std::byte{0});
    for (auto& [listOffset, elements] : record->lists)
      for (auto& element : elements) pending.push_back(&element);
  }
  return list;
}

class CnrLinks : public cnrtest::WorkbenchTest {
 protected:
  // The base class goes first because it sets up the workbench that objectPath() needs. Each test
  // then starts with a newly written HOST.CNR.
  void SetUp() override {
    WorkbenchTest::SetUp();
    cnrfixture::writeContainerFile(objectPath("HOST.CNR"), ContainerSpec{});
  }
};

TEST_F(CnrLinks, ExternalLinkIsAPseudoProcessWithOneStep) {
  {
    OpenContainer file(objectPath("HOST.CNR"));
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(CnrWriteLink(&file.cnr, offsetof(Container, lMenuObj), CNR_CLASS_MENU, "POPUP.MENU.MNU",
                           "W:\\POPUP.MENU.MNU", "The popup", 'E'),
              1);
  }
  OpenContainer file(objectPath("HOST.CNR"));
  ASSERT_TRUE(file.ok());
  Process prc;
  ASSERT_TRUE(readFirst(&file.cnr, offsetof(Container, lMenuObj), prc));
  // The unary plus and char() turn record fields into plain values before the macros bind them by
  // reference.
  EXPECT_EQ(+prc.nType, 3);
  EXPECT_NE(+prc.lRecID, 0);
  // The pseudo process is itself contained in the file, hence 'I' even for an external link. The
  // link's own 'E' is on the Step below.
  EXPECT_EQ(char(prc.cContainment), 'I');
  EXPECT_EQ(+prc.fPseudoProcess, 1);
  EXPECT_STREQ(prc.szClassName, "Process");
  EXPECT_STREQ(prc.szKnowledgeBase, "PRCKB");
  EXPECT_STREQ(prc.szRequirementsFile, "");

  Step step;
  ASSERT_TRUE(readFirst(&prc, offsetof(Process, lChildList), step));
  EXPECT_EQ(+step.nType, 2);
  EXPECT_NE(+step.lRecID, 0);
  EXPECT_NE(+step.lRecID, +prc.lRecID);
  EXPECT_EQ(char(step.cContainment), 'E');
  EXPECT_STREQ(step.szClassName, "Menu");
  EXPECT_STREQ(step.szKnowledgeBase, "MNUKB");
  EXPECT_STREQ(step.szDescription, "The popup");
  EXPECT_STREQ(step.szQualifiedRequirementsFile, "W:\\POPUP.MENU.MNU");
  EXPECT_STREQ(step.szRequirementsFile, "POPUP.MENU.MNU");
  // Only the last extension is removed: "POPUP.MENU.MNU" becomes "POPUP.MENU". The name has two
  // dots so that a cut at the first one would show.
  EXPECT_STREQ(step.szLabel, "POPUP.MENU");
  // An external link stores only names; no copy of the object hangs under the Step.
  EXPECT_TRUE(listEmpty(&step, offsetof(Step, lChildList)));

  CNRLINK link{};
  ASSERT_EQ(CnrReadLink(&file.cnr, offsetof(Container, lMenuObj), &link), CNR_LINK_READ);
  EXPECT_STREQ(link.szName, "POPUP.MENU.MNU");
  EXPECT_STREQ(link.szPath, "W:\\POPUP.MENU.MNU");
  EXPECT_STREQ(link.szDescription, "The popup");
  EXPECT_EQ(link.usLinkage, 'E');
}

// "None" and an empty name are no link: the list ends up empty, also when it
// held a link before, and reading it leaves the caller's block alone.
TEST_F(CnrLinks, NoneOrEmptyNameLeavesTheListEmpty) {
  for (const char* name : {"None", ""}) {
    OpenContainer file(objectPath("HOST.CNR"));
    ASSERT_TRUE(file.ok());
    const size_t offset = offsetof(Container, lReservedList1);
    // A real link is written first, so the next call has something to remove and an empty list
    // proves the removal. The second pass finds the list emptied by the first.
    ASSERT_EQ(CnrWriteLink(&file.cnr, offset, CNR_CLASS_DATAOBJ, "CUST.DOB", "W:\\CUST.DOB", "", 'E'), 1);
    ASSERT_FALSE(listEmpty(&file.cnr, offset));

    EXPECT_EQ(CnrWriteLink(&file.cnr, offset, CNR_CLASS_DATAOBJ, name, "W:\\CUST.DOB", "", 'E'), 0) << name;
    EXPECT_TRUE(listEmpty(&file.cnr, offset)) << name;

    CNRLINK link{};
    // A marker: if the reader cleared or filled the block without finding a link, this text would
    // be gone.
    std::strcpy(link.szName, "unchanged");
    EXPECT_EQ(CnrReadLink(&file.cnr, offset, &link), CNR_LINK_NONE);
    EXPECT_STREQ(link.szName, "unchanged");
  }
}

TEST_F(CnrLinks, StepClassStaysEmptyWhenNoClassHasTheCode) {
  OpenContainer file(objectPath("HOST.CNR"));
  ASSERT_TRUE(file.ok());
  // An unknown class code does not stop the write, which still returns 1; only the class name and
  // knowledge base stay empty.
  ASSERT_EQ(CnrWriteLink(&file.cnr, offsetof(Container, lMenuObj), "EXE", "EDIT.EXE", "W:\\EDIT.EXE", "", 'E'), 1);
  Process prc;
  Step step;
  ASSERT_TRUE(readFirst(&file.cnr, offsetof(Container, lMenuObj), prc));
  ASSERT_TRUE(readFirst(&prc, offsetof(Process, lChildList), step));
  EXPECT_STREQ(step.szClassName, "");
  EXPECT_STREQ(step.szKnowledgeBase, "");
  EXPECT_STREQ(step.szRequirementsFile, "EDIT.EXE");
}

// An internal link keeps the linked object's whole record tree in its Step;
// reading the link carries that tree into a new temporary file.
TEST_F(CnrLinks, InternalLinkCarriesTheWholeRecordTree) {
  ContainerSpec inner;
  inner.description = "inner container";
  std::strcpy(inner.container.szContTitle, "Inner title");
  inner.detailView = true;
  inner.columnDataObjects = {"CUST.DOB"};
  ItemSpec item;
  item.text = "Deep item";
  item.iconName = "DEEP.ICO";
  // A link inside an item puts a Process and a Step below the inner Container, so the copy has to
  // follow several levels. Two equal items check that it goes past the first element.
  item.menu = LinkSpec::external("DEEP.MNU", "W:\\DEEP.MNU", CNR_CLASS_MENU);
  inner.items = {item, item};
  cnrfixture::writeContainerFile(objectPath("INNER.CNR"), inner);

  {
    OpenContainer file(objectPath("HOST.CNR"));
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(CnrWriteLink(&file.cnr, offsetof(Container, lMenuObj), "CNR", "Internal (CNR)",
                           objectPath("INNER.CNR").c_str(), "kept inside", 'I'),
              1);
  }

  OpenContainer file(objectPath("HOST.CNR"));
  ASSERT_TRUE(file.ok());
  Process prc;
  Step step;
  ASSERT_TRUE(readFirst(&file.cnr, offsetof(Container, lMenuObj), prc));
  ASSERT_TRUE(readFirst(&prc, offsetof(Process, lChildList), step));
  EXPECT_EQ(char(step.cContainment), 'I');
  // An internal link has no file to point to, so both file fields are empty. The label keeps the
  // given name whole, and the path serves only to find the object to copy.
  EXPECT_STREQ(step.szRequirementsFile, "");
  EXPECT_STREQ(step.szQualifiedRequirementsFile, "");
  EXPECT_STREQ(step.szLabel, "Internal (CNR)");
  EXPECT_STREQ(step.szClassName, "Container");
  // The copied object's own record hangs directly in the Step's child list.
  Container carried;
  ASSERT_TRUE(readFirst(&step, offsetof(Step, lChildList), carried));
  EXPECT_STREQ(carried.szContTitle, "Inner title");

  CNRLINK link{};
  ASSERT_EQ(CnrReadLink(&file.cnr, offsetof(Container, lMenuObj), &link), CNR_LINK_READ);
  EXPECT_EQ(link.usLinkage, 'I');
  EXPECT_STREQ(link.szName, "Internal (CNR)");
  EXPECT_STREQ(link.szDescription, "kept inside");
  ASSERT_TRUE(pm::dos::fileExists(link.szPath)) << link.szPath;

  // The temporary file holds the same tree: two items, each with its menu
  // link, and the details view with its column.
  OpenContainer copy(link.szPath);
  ASSERT_TRUE(copy.ok());
  // The description comes from the link, not from INNER.CNR, where it was "inner container".
  EXPECT_STREQ(copy.head.szDescription, "kept inside");
  EXPECT_STREQ(copy.cnr.szContTitle, "Inner title");
  int items = 0;
  ContainerItem it;
  // dblNext copies an element into `it` and ends the loop with 0 before the body, so `items`
  // counts only elements that were read. The test of cur keeps an empty list from reaching
  // dblNext.
  for (DBLCURSOR cur = dblFirst(&copy.cnr, offsetof(Container, lContainerItemList));
       cur != 0 && (cur = dblNext(&it, sizeof it, cur)) != 0;) {
    ++items;
    CNRLINK menu{};
    EXPECT_EQ(CnrReadLink(&it, offsetof(ContainerItem, lMenuObj), &menu), CNR_LINK_READ);
    EXPECT_STREQ(menu.szName, "DEEP.MNU");
  }
  EXPECT_EQ(items, 2);
  ViewInfo view;
  DetailColumn col;
  // Columns belong to the view, not to the Container, so the ViewInfo is read first and then used
  // as the owner.
  ASSERT_TRUE(readFirst(&copy.cnr, offsetof(Container, lDetailViewList), view));
  ASSERT_TRUE(readFirst(&view, offsetof(ViewInfo, lDetailViewColumnList), col));
  EXPECT_STREQ(col.szDOBFileName, "CUST.DOB");
}

// A Process that carries a file name is the linked process object itself;
// a pseudo process without a Step is no link.
TEST_F(CnrLinks, ProcessObjectLinksAndEmptyPseudoProcesses) {
  OpenContainer file(objectPath("HOST.CNR"));
  ASSERT_TRUE(file.ok());
  const size_t withFile = offsetof(Container, lMenuObj);
  const size_t withoutStep = offsetof(Container, lReservedList1);

  Process prc{};
  prc.nType = ZT_TYPE_PROCESS;
  prc.cContainment = 'E';
  ztSetField(prc.szRequirementsFile, "RUN.PRC");
  ztSetField(prc.szQualifiedRequirementsFile, "W:\\RUN.PRC");
  // The Process has to be in the file before the decoy Step can be appended with it as owner.
  ASSERT_NE(dblAppendRecord(&file.cnr, withFile, &prc, sizeof prc), 0u);
  // Must be ignored, because the Process already carries a file name. A reader that took this Step
  // instead would report linkage 'I' and no name.
  Step decoy{};
  decoy.nType = ZT_TYPE_STEP;
  decoy.cContainment = 'I';
  ASSERT_NE(dblAppendRecord(&prc, offsetof(Process, lChildList), &decoy, sizeof decoy), 0u);

  // Marked as a pseudo process but given no Step, so there is nothing that could name an object.
  Process pseudo{};
  pseudo.nType = ZT_TYPE_PROCESS;
  pseudo.fPseudoProcess = 1;
  ASSERT_NE(dblAppendRecord(&file.cnr, withoutStep, &pseudo, sizeof pseudo), 0u);

  CNRLINK link{};
  ASSERT_EQ(CnrReadLink(&file.cnr, withFile, &link), CNR_LINK_READ);
  EXPECT_STREQ(link.szName, "RUN.PRC");
  EXPECT_STREQ(link.szPath, "W:\\RUN.PRC");
  EXPECT_EQ(link.usLinkage, 'E');

  CNRLINK none{};
  EXPECT_EQ(CnrReadLink(&file.cnr, withoutStep, &none), CNR_LINK_NONE);
  EXPECT_STREQ(none.szName, "");
}

// An internal link whose class the class table does not know cannot be
// carried into a file: reading it says so and keeps the Step's label.
TEST_F(CnrLinks, InternalLinkOfAnUnknownClass) {
  // The inner file exists and is readable, so the unknown class is what makes the read fail.
  cnrfixture::writeContainerFile(objectPath("INNER.CNR"), ContainerSpec{});
  OpenContainer file(objectPath("HOST.CNR"));
  ASSERT_TRUE(file.ok());
  const size_t offset = offsetof(Container, lReservedList1);
  // Writing accepts the unknown class and returns 1; the class is needed only when the tree is to
  // be carried out into a file.
  ASSERT_EQ(CnrWriteLink(&file.cnr, offset, "XYZ", "Internal (XYZ)", objectPath("INNER.CNR").c_str(), "", 'I'), 1);

  CNRLINK link{};
  // Name and linkage are filled in despite the error code, so a caller can still show the link.
  // The path stays empty because it gets no temporary file.
  EXPECT_EQ(CnrReadLink(&file.cnr, offset, &link), TMPINT_NO_CLASS);
  EXPECT_STREQ(link.szName, "Internal (XYZ)");
  EXPECT_STREQ(link.szPath, "");
  EXPECT_EQ(link.usLinkage, 'I');
}

// The container-file fixture of the tests writes a link as the very records
// the designer stores, an internal object's tree under its Step included.
TEST_F(CnrLinks, FixtureLinksAreTheRecordsTheDesignerWrites) {
  ContainerSpec inner;
  ItemSpec item;
  item.text = "Inner item";
  inner.items = {item};
  cnrfixture::writeContainerFile(objectPath("INNER.CNR"), inner);
  // One link of each kind: external, internal, and "None", for which both files must end up with
  // an empty list.
  const LinkSpec links[] = {
      LinkSpec::external("POPUP.MNU", "W:\\POPUP.MNU"),
      LinkSpec::internal(objectPath("INNER.CNR"), "CNR"),
      LinkSpec::external("None", "W:\\NONE.MNU"),
  };
  const size_t offset = offsetof(Container, lMenuObj);
  for (const LinkSpec& link : links) {
    ContainerSpec fixture;
    fixture.menu = link;
    // The same description is passed to CnrWriteLink below; a different one would make the Step
    // records differ.
    fixture.menu->description = "the menu";
    cnrfixture::writeContainerFile(objectPath("FIXTURE.CNR"), fixture);
    {
      // HOST.CNR is used again in each pass, so the write must replace the link from the pass
      // before. A leftover record would make the comparison fail. The block closes the file before
      // linkRecords() reads it.
      OpenContainer file(objectPath("HOST.CNR"));
      ASSERT_TRUE(file.ok());
      // At least 0, because "None" returns 0 while a stored link returns 1.
      ASSERT_GE(CnrWriteLink(&file.cnr, offset, link.linkage == 'I' ? "CNR" : CNR_CLASS_MENU, link.name.c_str(),
                             link.path.c_str(), "the menu", link.linkage),
                0);
    }
    EXPECT_EQ(linkRecords(objectPath("FIXTURE.CNR"), offset), linkRecords(objectPath("HOST.CNR"), offset)) << link.name;
  }
}

}  // namespace
