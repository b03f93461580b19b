// Create, load, save and save as of the notebook object, on the designer's
// state without its window (no pages: their parts stay as loaded).
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>

#include "dbl.h"
#include "nbk_test_env.h"
#include "notebook/designer/nbk_designer.h"
#include "pm/dos.h"
#include "zte.h"

namespace {

using nbktest::NotebookSpec;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

// What a saved notebook file holds, read back through the record store.
struct StoredNotebook {
  ObjHead head{};
  Notebook nbk{};
  int pages = 0;
  std::vector<SHORT> messageTypes;
  bool hasLink = false;
  Step dataStep{};
  int dataChildren = 0;
};

template <typename T>
bool firstOf(const void* owner, std::size_t list, T* out) {
  DBLCURSOR cur = dblFirst(owner, static_cast<USHORT>(list));
  return cur != 0 && dblNext(out, sizeof *out, cur) != 0;
}

StoredNotebook readBack(const std::string& path) {
  StoredNotebook got;
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
  EXPECT_NE(h, 0u) << path;
  if (h == 0) return got;
  EXPECT_EQ(NbkReadObject(h, &got.head, &got.nbk), NBK_READ_OK);
  Page page;
  for (DBLCURSOR c = dblFirst(&got.nbk, offsetof(Notebook, lPagesList)); c && (c = dblNext(&page, sizeof page, c));)
    ++got.pages;
  Browser browser;
  for (DBLCURSOR c = dblFirst(&got.nbk, offsetof(Notebook, lMessageList));
       c && (c = dblNext(&browser, sizeof browser, c));)
    got.messageTypes.push_back(browser.nMessageType);
  Process prc;
  if (firstOf(&got.nbk, offsetof(Notebook, lReservedList), &prc)) {
    got.hasLink = firstOf(&prc, offsetof(Process, lChildList), &got.dataStep);
    Step inner;
    for (DBLCURSOR c = dblFirst(&got.dataStep, offsetof(Step, lChildList));
         c && (c = dblNext(&inner, sizeof inner, c));)
      ++got.dataChildren;
  }
  dblClose(h);
  return got;
}

class NbkPersistence : public nbktest::WorkbenchTest {
 protected:
  void SetUp() override {
    nbktest::WorkbenchTest::SetUp();
    memset(&nbkState, 0, sizeof nbkState);
    nbkState.hmod = hmodNbk_;
    nbkState.fStandAlone = 1;
    nbkState.cLinkage = 'E';
    NbkMakeWorkFileName();
    ASSERT_NE(nbkState.szWorkFile[0], '\0');
    zte::setErrorObserver([this](HWND, const std::string& text) { errors_.push_back(text); });
  }
  void TearDown() override {
    zte::setErrorObserver(nullptr);
    NbkDiscardWorkFile();
    NbkReleaseDataTemp(TRUE);
    nbktest::WorkbenchTest::TearDown();
  }
  bool exists(const std::string& platformPath) {
    auto host = pm::dos::hostPath(platformPath);
    return host && std::filesystem::exists(*host);
  }

  std::vector<std::string> errors_;
};

// A new object saved as MYBOOK.NBK without changes: the defaults, no page,
// no link, no message; labels from the file name; the snapshot is the saved state.
TEST_F(NbkPersistence, ANewObjectSavedAsHoldsTheDefaults) {
  nbkState.fUntitled = 1;
  NbkCreateNew();
  EXPECT_FALSE(NbkSave(FALSE)) << "an untitled object asks for a name";
  NbkSaveAs(objectPath("MYBOOK.NBK").c_str());
  EXPECT_EQ(nbkState.fModified, 0u);
  EXPECT_THAT(errors_, IsEmpty());

  StoredNotebook got = readBack(objectPath("MYBOOK.NBK"));
  EXPECT_EQ(got.nbk.nBackPage, 3);
  EXPECT_EQ(got.nbk.nMajorTab, 2);
  EXPECT_EQ(got.nbk.nTabJustification, 2);
  EXPECT_EQ(got.nbk.nStatusJustification, 2);
  EXPECT_EQ(got.nbk.nSize, 1);
  EXPECT_STREQ(got.nbk.szFontName, "10.Helv");
  for (ULONG i = 0; i < NBK_COLOR_COUNT; ++i) EXPECT_EQ(NbkGetColor(&got.nbk, i), NBK_COLOR_DEFAULT) << i;
  EXPECT_EQ(got.pages, 0);
  EXPECT_FALSE(got.hasLink);
  EXPECT_THAT(got.messageTypes, IsEmpty());
  EXPECT_STREQ(got.head.szLabel, "MYBOOK");
  EXPECT_STREQ(got.head.szObjectName, "MYBOOK");
  EXPECT_NE(got.head.szCreationTime[0], '\0');
  EXPECT_FALSE(NbkBufferChanged());
}

// The internal data object survives two saves and a reload; its temporary
// file stays while the link names it and goes when the designer lets it go.
TEST_F(NbkPersistence, AnInternalDataObjectSurvivesTwoSavesAndAReload) {
  NotebookSpec spec;
  spec.pages = {"A.PNL", "B.PNL"};
  spec.internalData = "inner data";
  writeNotebook("BOOK.NBK", spec);

  NbkLoadObject(objectPath("BOOK.NBK").c_str(), 'E');
  ASSERT_EQ(nbkState.data.usLinkage, 'I');
  const std::string temp = nbkState.data.szPath;
  ASSERT_FALSE(temp.empty());
  ASSERT_TRUE(NbkSave(FALSE));
  EXPECT_TRUE(exists(temp)) << "the link still names the file";
  ASSERT_TRUE(NbkSave(FALSE));

  StoredNotebook got = readBack(objectPath("BOOK.NBK"));
  ASSERT_TRUE(got.hasLink);
  EXPECT_EQ(got.dataStep.cContainment, 'I');
  EXPECT_STREQ(got.dataStep.szDescription, "inner data");
  EXPECT_STREQ(got.dataStep.szLabel, "Internal (DOB)");
  EXPECT_STREQ(got.dataStep.szClassName, "Data Object");
  EXPECT_EQ(got.dataChildren, 1) << "the second save kept the object's records";
  EXPECT_EQ(got.pages, 2);

  NbkDiscardWorkFile();
  NbkLoadObject(objectPath("BOOK.NBK").c_str(), 'E');
  EXPECT_FALSE(exists(temp)) << "reloading let the old temporary file go";
  NbkReleaseDataTemp(TRUE);
  NbkDiscardWorkFile();
  EXPECT_THAT(tempFiles(), IsEmpty());
  EXPECT_THAT(errors_, IsEmpty());
}

// Without a message page every link stays as loaded, whatever its type; an
// unlinked data object leaves the list empty.
TEST_F(NbkPersistence, MessageLinksStayWhenNoPageOwnsThem) {
  NotebookSpec spec;
  spec.messages = {"ONE.UDC", "TWO.UDC"};
  writeNotebook("BOOK.NBK", spec);
  NbkLoadObject(objectPath("BOOK.NBK").c_str(), 'E');
  nbkState.data.szName[0] = '\0';
  ASSERT_TRUE(NbkSave(FALSE));
  StoredNotebook got = readBack(objectPath("BOOK.NBK"));
  EXPECT_EQ(got.messageTypes.size(), 2u);
  EXPECT_FALSE(got.hasLink);
}

// A destination that cannot be written (read-only, or its folder gone): the
// failure is shown, the object stays modified and the work file is kept.
TEST_F(NbkPersistence, AFailedCopyKeepsTheObjectModifiedAndTheWorkFile) {
  NotebookSpec spec;
  writeNotebook("BOOK.NBK", spec);
  auto host = pm::dos::hostPath(objectPath("BOOK.NBK"));
  ASSERT_TRUE(host);
  struct Case {
    const char* what;
    std::string destination;
    bool readOnly;
  };
  for (const Case& c :
       {Case{"read-only", objectPath("BOOK.NBK"), true}, Case{"no folder", objectPath("GONE\\BOOK.NBK"), false}}) {
    SCOPED_TRACE(c.what);
    if (c.readOnly && ::geteuid() == 0) continue;  // root writes read-only files
    errors_.clear();
    NbkLoadObject(objectPath("BOOK.NBK").c_str(), 'E');
    ztSetField(nbkState.nbk.szFrameWindowTitle, "Changed");
    nbkState.fModified = 1;
    if (c.readOnly) {
      ::chmod(host->c_str(), 0444);
      ::chmod(host->parent_path().c_str(), 0555);
      NbkSave(FALSE);
      ::chmod(host->parent_path().c_str(), 0755);
      ::chmod(host->c_str(), 0644);
    } else {
      NbkSaveAs(c.destination.c_str());
    }
    EXPECT_THAT(errors_, Contains("dblWrite error"));
    EXPECT_EQ(nbkState.fModified, 1u);
    EXPECT_TRUE(exists(nbkState.szWorkFile));
    EXPECT_STREQ(readBack(objectPath("BOOK.NBK")).nbk.szFrameWindowTitle, "");
    NbkDiscardWorkFile();
  }
}

// An internal data object of a class the class table lacks cannot be read:
// the load says so, and a save keeps the stored link as it was.
TEST_F(NbkPersistence, AMissingDataObjectClassKeepsTheStoredLink) {
  NotebookSpec spec;
  spec.internalData = "of no class";
  spec.internalDataClass = "Spreadsheet";
  writeNotebook("BOOK.NBK", spec);
  NbkLoadObject(objectPath("BOOK.NBK").c_str(), 'E');
  EXPECT_EQ(nbkState.data.fKeepStored, 1u);
  ASSERT_TRUE(NbkSave(FALSE));
  StoredNotebook got = readBack(objectPath("BOOK.NBK"));
  ASSERT_TRUE(got.hasLink);
  EXPECT_STREQ(got.dataStep.szClassName, "Spreadsheet");
  EXPECT_EQ(got.dataChildren, 1);
}

TEST(NbkStyleWord, FieldsMapOntoTheNotebookStyles) {
  Notebook nbk{};
  nbk.nBackPage = 3;
  nbk.nMajorTab = 2;
  nbk.nTabJustification = 2;
  nbk.nStatusJustification = 2;
  EXPECT_EQ(NbkStyleWord(&nbk), 0x1u | 0x10u | 0x400u | 0x8000u | 0x2000u);
  nbk = Notebook{};
  nbk.nBackPage = 0;
  nbk.nMajorTab = 3;
  nbk.nTabType = 2;
  nbk.nBindStyle = 1;
  nbk.nTabJustification = 1;
  nbk.nStatusJustification = 1;
  EXPECT_EQ(NbkStyleWord(&nbk), 0x8u | 0x80u | 0x200u | 0x4000u | 0x1000u);
}

}  // namespace
