// The container object's persistence sequences on object files: new,
// load, open, save and save as, the object links and the drop information
// they carry, and what a failure leaves.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cnr_test_env.h"
#include "container/model/cnr_instance.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "zte.h"

namespace {

using cnrfixture::ContainerSpec;
using cnrfixture::DragDropSpec;
using cnrfixture::LinkSpec;
using cnrfixture::RenderingSpec;

// An instance block in the shared arena, as the designer allocates one,
// without a window: pages that do not exist are skipped.
class Instance {
 public:
  // The launch fields are filled before the defaults and the work file name are made. After that
  // an empty file name takes the path of a new object and a given name the path of a load. The
  // result is kept in created_ instead of being asserted, because some tests expect the load to
  // fail.
  Instance(HMODULE hmod, char linkage, const std::string& file) {
    // Newly committed pages read as zero, so fields that are not set below start out as 0 or
    // empty.
    DosAllocMem(reinterpret_cast<PPVOID>(&p_), sizeof(CNRINSTANCE), PAG_READ | PAG_WRITE | PAG_COMMIT);
    p_->hmod = hmod;
    ztsGetSystemInfo(1, &p_->pSysInfo);
    ztsGetDllInfo(1, &p_->pDllInfo);
    p_->launch.cLinkage = linkage;
    p_->launch.ulOpenMode = file.empty() ? 0 : ZTSN_OPEN_FILE;
    ztSetField(p_->launch.szFileName, std::string_view(file));
    p_->fStandAlone = 1;
    CnrInitDefaults(p_);
    CnrMakeWorkFileName(p_);
    p_->ulOpenMode = p_->launch.ulOpenMode;
    if (file.empty()) {
      p_->fUntitled = 1;
      p_->cLinkage = linkage;
      created_ = CnrCreateObject(p_);
      // A new object has no stored drop information to read. An empty record with its type number
      // set makes CnrBuildDropLists produce the default types and pair of the current target.
      memset(&p_->drop.ddi, 0, sizeof p_->drop.ddi);
      p_->drop.ddi.nType = ZT_TYPE_DRAGDROPINFO;
      CnrBuildDropLists(&p_->drop, hmod);
    } else {
      created_ = CnrLoadAtStart(p_);
    }
  }
  // The files are released first because that call still needs the block. The two information
  // blocks go before p_, since their addresses are stored in it.
  ~Instance() {
    CnrReleaseFiles(p_);
    DosFreeMem(p_->pSysInfo);
    DosFreeMem(p_->pDllInfo);
    DosFreeMem(p_);
  }
  // The destructor frees the block, so a copy would free it a second time.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  PCNRINSTANCE operator->() const { return p_; }
  PCNRINSTANCE get() const { return p_; }
  bool created() const { return created_; }

 private:
  PCNRINSTANCE p_ = nullptr;
  bool created_ = false;
};

// A container file read back.
struct Stored {
  // A plain snapshot for comparing. pairs and actions run in parallel: actions[i] belongs to
  // pairs[i].
  ObjHead head{};
  Container cnr{};
  std::vector<std::string> types;
  std::vector<RMFData> pairs;
  std::vector<Step> actions;  // the first Step of each pair's action ("" szLabel when none)
  Step menu{};
  bool hasMenu = false;
  Step data{};
  bool hasData = false;
  int views = 0;
  int messages = 0;
};

// Reads the file through the record store, independently of the Instance that wrote it, so the
// tests check what is on disk and not what is in memory. If the file cannot be opened, a failure
// is recorded and an empty snapshot comes back.
Stored readBack(const std::string& path) {
  Stored s;
  DBLHANDLE hdbl = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
  EXPECT_NE(hdbl, 0u) << path;
  if (!hdbl) return s;
  EXPECT_EQ(CnrReadObject(hdbl, &s.head, &s.cnr), CNR_READ_OK);
  DragDropInfo ddi;
  if (ztReadFirstElement(&s.cnr, offsetof(Container, lDropList), &ddi, sizeof ddi)) {
    TypeData type;
    // dblFirst only gives a starting position. dblNext fills the record and returns the cursor to
    // continue with, or zero at the end, so the body runs only after a successful read.
    for (DBLCURSOR c = dblFirst(&ddi, offsetof(DragDropInfo, lTypeList)); c && (c = dblNext(&type, sizeof type, c));)
      s.types.push_back(type.szType);
    RMFData rmf;
    for (DBLCURSOR c = dblFirst(&ddi, offsetof(DragDropInfo, lRmfList)); c && (c = dblNext(&rmf, sizeof rmf, c));) {
      s.pairs.push_back(rmf);
      Process prc;
      // Cleared for each pair and pushed whether or not an action was found. Otherwise a pair
      // without an action would repeat the previous pair's Step or shift the indices of those
      // after it.
      Step step{};
      if (ztReadFirstElement(&rmf, offsetof(RMFData, lActionObj), &prc, sizeof prc))
        ztReadFirstElement(&prc, offsetof(Process, lChildList), &step, sizeof step);
      s.actions.push_back(step);
    }
  }
  Process prc;
  // A link counts as present only if both its Process and the first Step inside it can be read.
  // prc is reused for the data link below.
  s.hasMenu = ztReadFirstElement(&s.cnr, offsetof(Container, lMenuObj), &prc, sizeof prc) &&
              ztReadFirstElement(&prc, offsetof(Process, lChildList), &s.menu, sizeof s.menu);
  s.hasData = ztReadFirstElement(&s.cnr, offsetof(Container, lReservedList1), &prc, sizeof prc) &&
              ztReadFirstElement(&prc, offsetof(Process, lChildList), &s.data, sizeof s.data);
  // The views are counted across the five lists together, so a list removed by a save shows as a
  // lower total.
  for (size_t offset :
       {offsetof(Container, lIconViewList), offsetof(Container, lNameViewList), offsetof(Container, lTextViewList),
        offsetof(Container, lDetailViewList), offsetof(Container, lTreeViewList)}) {
    ViewInfo view;
    for (DBLCURSOR c = dblFirst(&s.cnr, static_cast<USHORT>(offset)); c && (c = dblNext(&view, sizeof view, c));)
      ++s.views;
  }
  Browser msg;
  for (DBLCURSOR c = dblFirst(&s.cnr, offsetof(Container, lMessageList)); c && (c = dblNext(&msg, sizeof msg, c));)
    ++s.messages;
  dblClose(hdbl);
  return s;
}

class CnrPersist : public cnrtest::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // Collects the error texts in the order they are reported, so a test can compare the exact
    // sequence.
    zte::setErrorObserver([this](HWND, const std::string& text) { errors_.push_back(text); });
  }
  void TearDown() override {
    // Removed before the rest of the fixture goes, because the observer holds a pointer to this
    // test object.
    zte::setErrorObserver({});
    WorkbenchTest::TearDown();
  }
  std::vector<std::string> errors_;
};

// Follows a new object from creation to disk. The first save has to name the object, clear both
// the change and the untitled flag, and write the default drop lists although nobody edited them.
TEST_F(CnrPersist, ANewObjectSavedAsIsTheDefaultContainerWithTheDefaultDropInformation) {
  Instance d(hmodCnr_, 'E', "");
  ASSERT_TRUE(d.created());
  EXPECT_FALSE(CnrTestModified(d.get())) << "a new object holds no change";
  ASSERT_TRUE(CnrSaveObjectAs(d.get(), "W:\\FILES.CNR"));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(d->fModified, 0u);
  EXPECT_EQ(d->fUntitled, 0u);

  Stored s = readBack("W:\\FILES.CNR");
  Container expected;
  CnrDefaultContainer(&expected);
  EXPECT_STREQ(s.cnr.szContTitle, "Sample Container");
  EXPECT_EQ(int(s.cnr.nSwapCount), 25);
  EXPECT_EQ(int(s.cnr.lCurrentView), CNR_VIEW_ICON);
  EXPECT_EQ(int(s.cnr.nContainerItemCount), 0);
  EXPECT_STREQ(s.head.szLabel, "FILES");
  EXPECT_STREQ(s.head.szObjectName, "FILES");
  EXPECT_NE(s.head.szCreationTime[0], '\0') << "Save as sets the creation time";
  EXPECT_FALSE(s.hasMenu);
  EXPECT_EQ(s.messages, 0);
  // These defaults belong to target kind 0, which the fixture's VORN.INI sets; with kind 2 a new
  // object has no types and a different pair.
  EXPECT_EQ(s.types, (std::vector<std::string>{"DRT_UNKNOWN", "DRT_TEXT"}));
  ASSERT_EQ(s.pairs.size(), 1u);
  EXPECT_STREQ(s.pairs[0].szMechanism, "DRM_OS2FILE");
  EXPECT_STREQ(s.pairs[0].szFormat, "DRF_ASCII_TEXT");
  // The stored flags are checked twice: through the combined mask, and below through the single
  // field behind it.
  EXPECT_EQ(CnrOperationsOf(&s.pairs[0]), ULONG(CNR_OPER_UNKNOWN));
  EXPECT_EQ(int(s.pairs[0].nOperUnknown), 1);
}

TEST_F(CnrPersist, AnInternalObjectIsLabelledInternalAndAnUnsupportedViewLosesItsList) {
  ContainerSpec spec;
  // Gives the file one view in each of the five view lists, as the count of 5 below confirms.
  spec.views = true;
  cnrfixture::writeContainerFile(objectPath("INNER.CNR"), spec);
  ASSERT_EQ(readBack(objectPath("INNER.CNR")).views, 5);
  Instance d(hmodCnr_, 'I', objectPath("INNER.CNR"));
  ASSERT_TRUE(d.created());
  // Switching the name view off is what makes the save drop its list, leaving four of the five
  // views.
  d->cnr.nNameView = 0;
  EXPECT_EQ(d->fUntitled, 1u) << "an internal object has no name of its own";
  char szTemp[260] = "";
  // The object is saved to a separate file with its untitled flag cleared by hand, since an
  // internal object starts without a file name of its own. The label still comes out as internal,
  // so it follows the linkage and not the new name.
  ASSERT_EQ(ztsMakeTempFileName(szTemp, ".CNR", 0, d->pDllInfo), 0);
  ztSetField(d->szExternalFile, szTemp);
  d->fUntitled = 0;
  ASSERT_TRUE(CnrSaveObject(d.get()));
  Stored s = readBack(szTemp);
  EXPECT_STREQ(s.head.szLabel, "Internal (CNR)");
  EXPECT_STREQ(s.head.szObjectName, "Internal (CNR)");
  EXPECT_EQ(s.views, 4);
  DosDelete(szTemp);
}

// An internal menu is stored inside the container file. Loading extracts it to a temporary file,
// and saving embeds it again from there. The second round loads what the first one wrote, so a
// link damaged by a save would show up on reload.
TEST_F(CnrPersist, AnInternalMenuLinkSurvivesTwoSavesAndAReload) {
  cnrfixture::writeObjectFile(objectPath("POPUP.MNU"), "the popup menu");
  ContainerSpec spec;
  spec.menu = LinkSpec::internal(objectPath("POPUP.MNU"), CNR_CLASS_MENU);
  spec.menu->description = "popup";
  cnrfixture::writeContainerFile(objectPath("MAIN.CNR"), spec);
  for (int round = 0; round < 2; ++round) {
    Instance d(hmodCnr_, 'E', objectPath("MAIN.CNR"));
    ASSERT_TRUE(d.created());
    EXPECT_EQ(int(d->menuPage.usLinkage), 'I');
    EXPECT_STREQ(d->menuPage.szName, "Internal (MNU)");
    // Copied out because the path is checked again after CnrReleaseFiles, when the page's own
    // field may no longer hold it.
    std::string temp = d->menuPage.szPath;
    ASSERT_TRUE(pm::dos::fileExists(temp)) << "the internal menu is carried into a temporary file";
    ASSERT_TRUE(CnrSaveObject(d.get()));
    // Saving twice without a reload shows that the first save leaves the temporary menu file
    // usable for the next.
    ASSERT_TRUE(CnrSaveObject(d.get()));
    // The destructor calls this again at the end of the round, so releasing has to tolerate a
    // second call.
    CnrReleaseFiles(d.get());
    EXPECT_FALSE(pm::dos::fileExists(temp)) << "no temporary file is left";
    Stored s = readBack(objectPath("MAIN.CNR"));
    ASSERT_TRUE(s.hasMenu) << round;
    EXPECT_EQ(char(s.menu.cContainment), 'I');
    EXPECT_STREQ(s.menu.szLabel, "Internal (MNU)");
    EXPECT_STREQ(s.menu.szDescription, "popup");
  }
}

// No class section in the test's VORN.INI has the extension XYZ, so the contents of these links
// cannot be read. They must be marked as unread and left alone by a save, not mistaken for empty
// links and removed.
TEST_F(CnrPersist, LinksAndDropPairsOfAMissingClassAreKeptAsStored) {
  cnrfixture::writeObjectFile(objectPath("ACTION.XYZ"), "an action");
  ContainerSpec spec;
  spec.dataObject = LinkSpec::internal(objectPath("ACTION.XYZ"), "XYZ");
  DragDropSpec drop;
  drop.types = {"DRT_TEXT"};
  RenderingSpec first{"DRF_TEXT", "DRM_OS2FILE", LinkSpec::internal(objectPath("ACTION.XYZ"), "XYZ")};
  // Placed after the unreadable pair to show that reading goes on past it.
  RenderingSpec second{"DRF_UNKNOWN", "DRM_PRINT", std::nullopt};
  drop.renderings = {first, second};
  spec.drop = drop;
  cnrfixture::writeContainerFile(objectPath("MAIN.CNR"), spec);

  Instance d(hmodCnr_, 'E', objectPath("MAIN.CNR"));
  ASSERT_TRUE(d.created());
  // The empty page name alone would look like a link the user had cleared. This flag tells the two
  // apart, and the stored link is still there after the save.
  EXPECT_EQ(d->fDataUnread, 1u);
  EXPECT_STREQ(d->dataPage.szName, "") << "the page shows no link";
  EXPECT_EQ(d->drop.fIncomplete, 1u);
  ASSERT_EQ(d->drop.cPairs, 2u) << "the pairs after the unreadable one are read";
  EXPECT_STREQ(d->drop.pPairs[1].szMechanism, "DRM_PRINT");
  ASSERT_TRUE(CnrSaveObject(d.get()));

  Stored s = readBack(objectPath("MAIN.CNR"));
  ASSERT_TRUE(s.hasData);
  EXPECT_STREQ(s.data.szLabel, "Internal (XYZ)") << "the data-object link stays as stored";
  ASSERT_EQ(s.pairs.size(), 2u);
  EXPECT_STREQ(s.actions[0].szLabel, "Internal (XYZ)") << "the pair keeps its internal action";
  EXPECT_STREQ(s.pairs[1].szMechanism, "DRM_PRINT");
}

TEST_F(CnrPersist, OperationsAndActionsRoundTrip) {
  cnrfixture::writeContainerFile(objectPath("MAIN.CNR"), ContainerSpec{});
  Instance d(hmodCnr_, 'E', objectPath("MAIN.CNR"));
  ASSERT_TRUE(d.created());
  // Two pairs: Move and Link with an external action, and one with no
  // operation at all, which is Unknown.
  CnrFreeDropLists(&d->drop);
  // The new pairs start as zero, which gives the second one no action and no operation bits
  // without further assignments.
  DosAllocMem(reinterpret_cast<PPVOID>(&d->drop.pPairs), 2 * sizeof(CNRDROPPAIR), PAG_READ | PAG_WRITE | PAG_COMMIT);
  d->drop.cPairs = 2;
  strcpy(d->drop.pPairs[0].szMechanism, "DRM_PRINT");
  strcpy(d->drop.pPairs[0].szFormat, "DRF_TEXT");
  strcpy(d->drop.pPairs[0].szActionName, "REPORT.PRC");
  strcpy(d->drop.pPairs[0].szActionPath, "W:\\REPORT.PRC");
  d->drop.pPairs[0].cLinkage = 'E';
  d->drop.pPairs[0].flOperations = CNR_OPER_MOVE | CNR_OPER_LINK;
  strcpy(d->drop.pPairs[1].szMechanism, "DRM_DDE");
  strcpy(d->drop.pPairs[1].szFormat, "DRF_LONG");
  d->drop.pPairs[1].cLinkage = 'E';
  // The lists are changed directly here, not through a page, so the test has to mark the change
  // itself before saving.
  d->drop.fChanged = 1;
  ASSERT_TRUE(CnrSaveObject(d.get()));

  Stored s = readBack(objectPath("MAIN.CNR"));
  ASSERT_EQ(s.pairs.size(), 2u);
  // The mask is spread over separate fields: Move and Link become 1 while Copy and Unknown stay 0.
  EXPECT_EQ(int(s.pairs[0].nOperMove), 1);
  EXPECT_EQ(int(s.pairs[0].nOperLink), 1);
  EXPECT_EQ(int(s.pairs[0].nOperCopy), 0);
  EXPECT_EQ(int(s.pairs[0].nOperUnknown), 0);
  EXPECT_STREQ(s.actions[0].szRequirementsFile, "REPORT.PRC");
  // The code PRC leads to the class name through the [Class Process] section of the test's
  // VORN.INI.
  EXPECT_STREQ(s.actions[0].szClassName, "Process") << "class code after the first \".\"";
  EXPECT_EQ(CnrOperationsOf(&s.pairs[1]), ULONG(CNR_OPER_UNKNOWN));

  // Loaded while the first instance still exists, so a saved file has to be readable beside an
  // open object. The second pair was saved with no operation bits but comes back as
  // CNR_OPER_UNKNOWN, so the mask is not returned bit for bit in that case.
  Instance again(hmodCnr_, 'E', objectPath("MAIN.CNR"));
  ASSERT_EQ(again->drop.cPairs, 2u);
  EXPECT_EQ(again->drop.pPairs[0].flOperations, ULONG(CNR_OPER_MOVE | CNR_OPER_LINK));
  EXPECT_STREQ(again->drop.pPairs[0].szActionName, "REPORT.PRC");
  EXPECT_EQ(again->drop.pPairs[1].flOperations, ULONG(CNR_OPER_UNKNOWN));
}

TEST_F(CnrPersist, WithoutDropSupportSaveRemovesTheDropInformation) {
  cnrfixture::writeContainerFile(objectPath("MAIN.CNR"), ContainerSpec{});
  Instance d(hmodCnr_, 'E', objectPath("MAIN.CNR"));
  d->cnr.nSupportItemDrop = 0;
  // Writing to the record does not mark the object as changed by itself; this call does, as the
  // next check shows.
  CnrContainerEdited(d.get());
  EXPECT_EQ(d->fModified, 1u);
  ASSERT_TRUE(CnrSaveObject(d.get()));
  Stored s = readBack(objectPath("MAIN.CNR"));
  EXPECT_TRUE(s.types.empty());
  EXPECT_TRUE(s.pairs.empty());
}

TEST_F(CnrPersist, AFailedCopyKeepsTheChangeAndClaimsNothing) {
  cnrfixture::writeContainerFile(objectPath("MAIN.CNR"), ContainerSpec{});
  Instance d(hmodCnr_, 'E', objectPath("MAIN.CNR"));
  strcpy(d->cnr.szFrameWindowTitle, "Orders");
  CnrContainerEdited(d.get());
  // The target folder does not exist, so the save gets as far as the work file and fails on
  // writing the external one. The flag, the edit and the work file have to survive, so that the
  // same instance can be saved again once the name is corrected.
  ztSetField(d->szExternalFile, "W:\\NO\\SUCH\\DIR\\MAIN.CNR");
  EXPECT_FALSE(CnrSaveObject(d.get()));
  // Exactly one message is expected; a second report of the same failure would break the
  // comparison.
  EXPECT_EQ(errors_, (std::vector<std::string>{"dblWrite error"}));
  EXPECT_EQ(d->fModified, 1u);
  EXPECT_TRUE(pm::dos::fileExists(d->szWorkFile)) << "the work file is kept";
  EXPECT_STREQ(d->cnr.szFrameWindowTitle, "Orders") << "the edit is still there";
  ztSetField(d->szExternalFile, objectPath("MAIN.CNR").c_str());
  EXPECT_TRUE(CnrSaveObject(d.get()));
  EXPECT_STREQ(readBack(objectPath("MAIN.CNR")).cnr.szFrameWindowTitle, "Orders");
}

TEST_F(CnrPersist, AFileThatCannotBeReadLeavesANewUntitledObject) {
  cnrfixture::writeObjectFile(objectPath("EMPTY.CNR"), "no container in it");
  // Written straight into the host folder behind drive W:, since the object file helper could not
  // produce a file with invalid contents.
  zttest::writeFile(workbench_->folder() / "DAMAGED.CNR", "this is no object file");
  // Three kinds of failure share one result: an object file without a container, a file that is no
  // object file, and a name that does not exist.
  for (const std::string& file : {objectPath("EMPTY.CNR"), objectPath("DAMAGED.CNR"), objectPath("MISSING.CNR")}) {
    Instance d(hmodCnr_, 'E', file);
    EXPECT_FALSE(d.created()) << file;
    EXPECT_EQ(d->fUntitled, 1u) << file;
    EXPECT_STREQ(d->szExternalFile, "") << file;
    EXPECT_STREQ(d->cnr.szContTitle, "Sample Container") << file;
    EXPECT_FALSE(pm::dos::fileExists(objectPath("MISSING.CNR"))) << "nothing is created under the name";

    cnrfixture::writeContainerFile(objectPath("GOOD.CNR"), ContainerSpec{});
    // A failed open must leave the instance untitled but usable, because the next open runs on the
    // same instance and has to succeed.
    EXPECT_FALSE(CnrOpenObject(d.get(), file.c_str())) << file;
    EXPECT_EQ(d->fUntitled, 1u);
    EXPECT_TRUE(CnrOpenObject(d.get(), objectPath("GOOD.CNR").c_str()));
    EXPECT_EQ(d->fUntitled, 0u);
    // Opening another file changes which file the object is linked to, so this flag is raised
    // although nothing was edited.
    EXPECT_EQ(d->fLinkageChanged, 1u);
    EXPECT_STREQ(d->szExternalFile, objectPath("GOOD.CNR").c_str());
  }
}

TEST_F(CnrPersist, TheCppFlavourHasNoDefaultTypesAndItsOwnPair) {
  // The old workbench is destroyed first. Assigning directly would construct the new one while the
  // old one still existed. TearDown later releases the replacement.
  workbench_.reset();
  workbench_ = std::make_unique<zttest::TestWorkbench>(cnrtest::vornIni(2));
  Instance d(hmodCnr_, 'E', "");
  EXPECT_EQ(CnrDropFlavour(), CNR_FLAVOUR_CPP);
  EXPECT_EQ(d->drop.cTypes, 0u);
  ASSERT_EQ(d->drop.cPairs, 1u);
  EXPECT_STREQ(d->drop.pPairs[0].szMechanism, "IDM::rmLibrary");
  EXPECT_STREQ(d->drop.pPairs[0].szFormat, "IDM::rfProcess");
}

}  // namespace

namespace {

// Opening a file and saving it at once writes back the opened object's own
// links; New and Open leave no temporary file of the object they replace.
TEST_F(CnrPersist, OpenAndNewReplaceTheLinksAndTheirTemporaryFiles) {
  cnrfixture::writeObjectFile(objectPath("POPUP.MNU"), "the popup menu");
  ContainerSpec inner;
  inner.menu = LinkSpec::internal(objectPath("POPUP.MNU"), CNR_CLASS_MENU);
  cnrfixture::writeContainerFile(objectPath("INNER.CNR"), inner);
  ContainerSpec outer;
  // OUTER.MNU is not created: an external link is kept by name and does not need its file for
  // loading or saving.
  outer.menu = LinkSpec::external("OUTER.MNU", "W:\\OUTER.MNU", CNR_CLASS_MENU);
  cnrfixture::writeContainerFile(objectPath("OUTER.CNR"), outer);

  Instance d(hmodCnr_, 'E', objectPath("INNER.CNR"));
  std::string temp = d->menuPage.szPath;
  ASSERT_TRUE(pm::dos::fileExists(temp));
  ASSERT_TRUE(CnrOpenObject(d.get(), objectPath("OUTER.CNR").c_str()));
  EXPECT_FALSE(pm::dos::fileExists(temp)) << "the replaced object's internal menu file is gone";
  // Saved straight after opening, with no edit in between. If the pages still held the links of
  // INNER.CNR, they would be written into OUTER.CNR here.
  ASSERT_TRUE(CnrSaveObject(d.get()));
  Stored s = readBack(objectPath("OUTER.CNR"));
  ASSERT_TRUE(s.hasMenu);
  EXPECT_STREQ(s.menu.szRequirementsFile, "OUTER.MNU");

  ASSERT_TRUE(CnrOpenObject(d.get(), objectPath("INNER.CNR").c_str()));
  // Read again because the second open extracts the menu anew, and the file from the first open
  // was deleted above.
  temp = d->menuPage.szPath;
  ASSERT_TRUE(pm::dos::fileExists(temp));
  // New has the same duty as Open: it drops the extracted menu file, clears the menu page and
  // leaves the object without a name.
  CnrNewObject(d.get());
  EXPECT_FALSE(pm::dos::fileExists(temp));
  EXPECT_STREQ(d->menuPage.szName, "");
  EXPECT_EQ(d->fUntitled, 1u);
}

}  // namespace
