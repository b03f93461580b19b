/*
 * Opens small workbenches from configuration texts and checks what the support functions make of
 * them: tables copied to the caller, designer modules, record ids, temporary files, file searches
 * and refused configurations. SupportTest opens kIni afresh for each of its tests, while others
 * bring their own text or folder. The open workbench and the drive mappings are shared by the
 * whole process, so tests reset the drives before they open one. Copies from ztsGetSystemInfo and
 * ztsGetDllInfo belong to the caller, who releases them with DosFreeMem.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "testsupport/workbench_fixture.h"
#include "zte.h"
#include "zts.h"
#include "ztd.h"

namespace {

using zttest::TestWorkbench;
using zttest::writeFile;

// The order of the sections fixes the indexes used below: Container is class 0 and Process class
// 1, CPP is knowledgebase 0 and DYL 1. Mixed case, as in "cnr" and "PRC", is deliberate input for
// the checks that extensions are stored in capitals.
const char* const kIni = R"(; a small workbench
[Workbench]
Drive=W
TempDrive=T
Edition=4
ClosePrompt=0
TargetKind=2
Editor=W:\BIN\ED.EXE
IconEditor=W:\BIN\ICO.EXE
WorkingDir=W:\WORK
ExcludedDir=W:\KNB
ObjectPath=W:\SHARED;W:\OBJ
KnowledgebaseSet=CPP

[Class Container]
Display=~Container
Module=ZTCNR
Extension=cnr
Directories=W:\OBJ;W:\MORE
Knowledgebase=CNRKB
OpenAction=1

[Class Process]
Display=~Process
Extension=PRC
Knowledgebase=PRCKB
File=0
DataSource=1

[Knowledgebase CPP]
Display=C++ knowledgebases
Language=C++

[Knowledgebase DYL]
Display=DYL

[Extensions]
BMP=W:\IMAGES
ICO=W:\ICONS;W:\IMAGES
)";

// Reads a little-endian 32-bit value at a byte offset of a block.
LONG longAt(const void* block, std::size_t offset) {
  LONG value;
  // Copying the bytes works at any offset, where reading through a cast pointer would need
  // suitable alignment. The value comes out right on a little-endian host.
  std::memcpy(&value, static_cast<const char*>(block) + offset, sizeof value);
  return value;
}

// Makes no check of its own: the offset must lie in the block and the text there must be
// terminated.
const char* textAt(const void* block, std::size_t offset) { return static_cast<const char*>(block) + offset; }

class SupportTest : public ::testing::Test {
 protected:
  // The drives are reset first so that mappings of an earlier test cannot reach this one. If the
  // workbench does not open, the assertion keeps the test body from running.
  void SetUp() override {
    pm::dos::resetDrives();
    workbench_ = std::make_unique<TestWorkbench>(kIni);
    ASSERT_EQ(workbench_->openResult(), 0) << ztsLastConfigError();
  }
  void TearDown() override { workbench_.reset(); }

  // Held by pointer so that a test can close the workbench early with reset() and look at what
  // remains; the reset in TearDown then does nothing.
  std::unique_ptr<TestWorkbench> workbench_;
};

// Reads the rows by byte offset instead of by member name, so a member that moves or changes its
// size fails here even though the code still compiles. One row takes 812 bytes.
TEST_F(SupportTest, ClassTableCopyHasTheFieldsAtTheirOffsets) {
  PZTSSYSINFO info = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &info), 0);
  ASSERT_TRUE(pm::inArena(info));
  const auto* table = reinterpret_cast<const char*>(info->pClassTable.get());
  ASSERT_NE(table, nullptr);

  const char* cnr = table;
  EXPECT_STREQ(textAt(cnr, 0), "Container");
  EXPECT_STREQ(textAt(cnr, 64), "~Container");
  EXPECT_STREQ(textAt(cnr, 153), "ZTCNR");
  EXPECT_STREQ(textAt(cnr, 183), "CNR");
  // The field at 188 is a 32-bit reference, not a pointer of the host, so it must go through
  // addressOf before it can be read.
  EXPECT_STREQ(static_cast<const char*>(pm::addressOf(static_cast<pm::SharedRef>(longAt(cnr, 188)))),
               "W:\\OBJ;W:\\MORE");
  EXPECT_STREQ(textAt(cnr, 192), "CNRKB");
  EXPECT_EQ(cnr[238], 1);
  EXPECT_EQ(longAt(cnr, 240), 1);
  EXPECT_EQ(longAt(cnr, 248), 0);
  // The workbench loaded the class's designer module: its handle is there.
  HMODULE cnrModule = 0;
  ASSERT_EQ(DosQueryModuleHandle("ZTCNR", &cnrModule), NO_ERROR);
  EXPECT_EQ(static_cast<HMODULE>(longAt(cnr, 260)), cnrModule);

  // Process sets File=0 and DataSource=1 and has no OpenAction, which gives 0, 1 and 0 at offsets
  // 240, 248 and 238. Container has OpenAction=1 and neither of the others, so its values 1, 0 and
  // 1 also show the defaults of File and DataSource.
  const char* prc = table + 812;
  EXPECT_STREQ(textAt(prc, 183), "PRC");
  EXPECT_EQ(prc[238], 0);
  EXPECT_EQ(longAt(prc, 240), 0);
  EXPECT_EQ(longAt(prc, 248), 1);
  EXPECT_STREQ(textAt(table + 2 * 812, 0), "") << "an empty row ends the table";
  // The count leaves out the empty row at the end.
  EXPECT_EQ(info->cClasses, 2);
  DosFreeMem(info);
}

// The class table's module handle is the one cache of designer modules: the
// workbench loads them once and frees them when it closes.
TEST_F(SupportTest, ClassModulesAreLoadedOnceAndFreedWithTheWorkbench) {
  // The result tells the cases apart: 0 with a handle, 1 for a class that names no module, and -1
  // for an index outside the table or when no workbench is open.
  HMODULE cnr = 0, again = 0, none = 0;
  ASSERT_EQ(ztsQueryClassModule(0, &cnr), 0);
  ASSERT_NE(cnr, 0u);
  // Taken after the first query, so the workbench's own load is already counted; closing must
  // bring it down by exactly one.
  const ULONG loads = pm::modules::loadCount(cnr);
  ASSERT_EQ(ztsQueryClassModule(0, &again), 0);
  EXPECT_EQ(again, cnr);
  EXPECT_EQ(pm::modules::loadCount(cnr), loads) << "asking again loads nothing";
  EXPECT_EQ(ztsQueryClassModule(1, &none), 1) << "the Process class names no designer module";
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(ztsQueryClassModule(7, &none), -1);
  workbench_.reset();
  EXPECT_EQ(pm::modules::loadCount(cnr), loads - 1);
  EXPECT_EQ(ztsQueryClassModule(0, &none), -1);
}

TEST(SupportModules, AModuleThatCannotBeLoadedLeavesNoHandle) {
  pm::dos::resetDrives();
  TestWorkbench workbench("[Workbench]\nDrive=W\n[Class Broken]\nModule=ZTNOSUCH\nExtension=BRK\n");
  // A missing designer module does not keep the workbench from opening; the failure shows only
  // when the module is asked for.
  ASSERT_EQ(workbench.openResult(), 0) << ztsLastConfigError();
  // Starts at 1 so that the 0 below proves the failing call cleared it.
  HMODULE hmod = 1;
  EXPECT_EQ(ztsQueryClassModule(0, &hmod), -2);
  EXPECT_EQ(hmod, 0u);
  PZTSSYSINFO info = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &info), 0);
  EXPECT_EQ(info->pClassTable.get()[0].hmod, 0u);
  DosFreeMem(info);
}

TEST_F(SupportTest, DllInformationCopyHasTheFieldsAtTheirOffsets) {
  PZTSDLLINFO info = nullptr;
  ASSERT_EQ(ztsGetDllInfo(1, &info), 0);
  EXPECT_STREQ(textAt(info, 0), "W:\\BIN\\ED.EXE");
  EXPECT_EQ(longAt(info, 304), 0);
  // The working directory is stored with a backslash added at its end, whereas the excluded
  // directory checked further down keeps its form.
  EXPECT_STREQ(textAt(info, 568), "W:\\WORK\\");
  EXPECT_STREQ(textAt(info, 1080), "W:\\BIN\\ICO.EXE");
  USHORT edition;
  // The field is two bytes wide; reading four would mix in the knowledgebase name that starts at
  // 2660.
  std::memcpy(&edition, textAt(info, 2658), 2);
  EXPECT_EQ(edition, 4);
  EXPECT_STREQ(textAt(info, 2660), "CPP");
  const char* rows = static_cast<const char*>(pm::addressOf(static_cast<pm::SharedRef>(longAt(info, 2672))));
  ASSERT_NE(rows, nullptr);
  EXPECT_STREQ(textAt(rows, 20), "C++ knowledgebases");
  // Knowledgebase rows are 674 bytes apart, with the display name 20 bytes into the row.
  EXPECT_STREQ(textAt(rows + 674, 20), "DYL");
  // The lookup ignores case and gives the position in the file; an unknown name gives a negative
  // result.
  EXPECT_EQ(ztsKnowledgebaseIndex("dyl", info), 1);
  EXPECT_LT(ztsKnowledgebaseIndex("COBOL", info), 0);
  EXPECT_STREQ(info->szExcludedDir, "W:\\KNB");

  const ZtsExtensionTable* ext = info->pExtTable.get();
  ASSERT_NE(ext, nullptr);
  ASSERT_EQ(ext->cEntries, 2);
  // Extensions and directory lists are parallel arrays, so entry 1 of both belongs to the ICO
  // line.
  EXPECT_STREQ(ext->ppszExtension.get()[1].get(), "ICO");
  EXPECT_STREQ(ext->ppszDirList.get()[1].get(), "W:\\ICONS;W:\\IMAGES");
  DosFreeMem(info);
}

// Counts live arena blocks to show that a copy and the tables it points to share one block. A
// single DosFreeMem therefore releases everything, and pointers taken from the copy end with it.
TEST_F(SupportTest, CopiesArePrivateAndReleasedWithDosFreeMem) {
  auto before = pm::arenaStats().liveBlocks;
  PZTSSYSINFO first = nullptr;
  PZTSSYSINFO second = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &first), 0);
  ASSERT_EQ(ztsGetSystemInfo(1, &second), 0);
  EXPECT_NE(first, second);
  // Writes into one copy only; the other must still hold the configured name.
  std::strcpy(first->pClassTable.get()[0].szKnowledgeBase, "CHANGED");
  EXPECT_STREQ(second->pClassTable.get()[0].szKnowledgeBase, "CNRKB");
  PZTSDLLINFO dll = nullptr;
  ASSERT_EQ(ztsGetDllInfo(1, &dll), 0);
  EXPECT_EQ(pm::arenaStats().liveBlocks, before + 3) << "each copy is one block";
  DosFreeMem(first);
  DosFreeMem(second);
  DosFreeMem(dll);
  EXPECT_EQ(pm::arenaStats().liveBlocks, before);
}

TEST_F(SupportTest, ClassLookups) {
  struct Case {
    LONG (*lookup)(PCSZ);
    const char* text;
    LONG index;
  };
  // Extensions match in any case and with a leading "." or "*.", names must be complete, and
  // display texts match with or without the tilde.
  const Case cases[] = {
      {ztsClassIndexByExtension, "CNR", 0},   {ztsClassIndexByExtension, "cnr", 0},
      {ztsClassIndexByExtension, ".PRC", 1},  {ztsClassIndexByExtension, "*.prc", 1},
      {ztsClassIndexByExtension, "BMP", -1},  {ztsClassIndexByExtension, "", -1},
      {ztsClassIndexByName, "process", 1},    {ztsClassIndexByName, "Proc", -1},
      {ztsClassIndexByText, "~Container", 0}, {ztsClassIndexByText, "Container", 0},
      {ztsClassIndexByText, "Menu", -1},
  };
  // Any negative result counts as not found, so it is brought to -1 before it is compared.
  for (const auto& c : cases) EXPECT_EQ(c.lookup(c.text) < 0 ? -1 : c.lookup(c.text), c.index) << c.text;
  EXPECT_LT(ztsClassIndexByName(nullptr), 0);

  // Filled beforehand so that the failing lookup further down can be seen to empty the buffer and
  // not merely leave it alone.
  char name[64] = "junk";
  EXPECT_EQ(ztsClassNameOfExtension("PRC", name, sizeof name), 0);
  EXPECT_STREQ(name, "Process");
  EXPECT_NE(ztsClassNameOfExtension("XYZ", name, sizeof name), 0);
  EXPECT_STREQ(name, "");
}

// Marking class 0 must reach two places: the copy passed in and the workbench's own table, from
// which later copies are made. Removing the mark makes the designer available again, and an index
// outside the table is refused.
TEST_F(SupportTest, DesignerInUseMarks) {
  PZTSSYSINFO info = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &info), 0);
  EXPECT_NE(ztsDesignerAvailable(0, info), 0);
  EXPECT_EQ(ztsDesignerAvailable(1, info), 0) << "a class without a designer module";
  EXPECT_EQ(ztsDesignerAvailable(7, info), 0);

  EXPECT_EQ(ztsMarkDesignerInUse(0, info, 1), 0);
  EXPECT_EQ(info->pClassTable.get()[0].lInUse, 1);
  // With no copy to look at, the answer has to come from the workbench.
  EXPECT_EQ(ztsDesignerAvailable(0, nullptr), 0) << "the mark is the workbench's, not the copy's";
  PZTSSYSINFO later = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &later), 0);
  EXPECT_EQ(later->pClassTable.get()[0].lInUse, 1);
  EXPECT_EQ(ztsMarkDesignerInUse(0, info, 0), 0);
  EXPECT_NE(ztsDesignerAvailable(0, info), 0);
  EXPECT_NE(ztsMarkDesignerInUse(-1, info, 1), 0);
  DosFreeMem(later);
  DosFreeMem(info);
}

TEST_F(SupportTest, RecordIdsAreUniqueAcrossThreadsAndReservedInTheWorkbench) {
  constexpr int kThreads = 4;
  constexpr int kEach = 3000;
  // Sized before the threads start and never resized while they run. Each thread appends to its
  // own element only, so the lists need no lock and ztsNewRecordId is the one thing they compete
  // for.
  std::vector<std::vector<ULONG>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(ztsNewRecordId());
    });
  for (auto& thread : threads) thread.join();
  std::set<ULONG> all;
  for (const auto& ids : got) all.insert(ids.begin(), ids.end());
  // A set drops duplicates, so 4 * 3000 = 12000 entries mean that no id was given out twice.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(all.count(0), 0u);

  // The next run starts behind every id handed out so far: the id file holds
  // a value above the highest id of the block in use.
  ULONG id = ztsNewRecordId();
  std::ifstream file(workbench_->folder() / "ZTRECID.DAT");
  unsigned long reserved = 0;
  file >> reserved;
  EXPECT_GT(reserved, id);
}

TEST_F(SupportTest, TemporaryFilesArePrivateUniqueAndKeepTheExtension) {
  PZTSDLLINFO dll = nullptr;
  ASSERT_EQ(ztsGetDllInfo(1, &dll), 0);
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    char path[260];
    ASSERT_EQ(ztsMakeTempFileName(path, ".cnr", 0, dll), 0);
    EXPECT_EQ(std::string(path).substr(0, 3), "T:\\");
    // The extension was passed in small letters and comes back in capitals.
    EXPECT_EQ(std::string(path).substr(std::strlen(path) - 4), ".CNR");
    EXPECT_TRUE(pm::dos::fileExists(path)) << "the name is taken at once";
    names.insert(path);
  }
  EXPECT_EQ(names.size(), 50u);

  auto folder = pm::dos::hostPath("T:\\");
  ASSERT_TRUE(folder);
  struct stat info {};
  ASSERT_EQ(::stat(folder->c_str(), &info), 0);
  // The mask leaves the permission bits: full access for the owner and none for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder others may enter is no longer private: no file is made there.
  ASSERT_EQ(::chmod(folder->c_str(), 0755), 0);
  char shared[260] = "junk";
  EXPECT_NE(ztsMakeTempFileName(shared, ".cnr", 0, dll), 0);
  // The private mode must be restored before the next loop, or its names would be refused because
  // of the folder and not because of the bad extension.
  ASSERT_EQ(::chmod(folder->c_str(), 0700), 0);

  // Refused are an empty extension, one without its dot or with nothing after it, one that is too
  // long, and those with path separators, which could lead out of the folder.
  for (const char* bad : {"", "CNR", ".", ".TOOLONG", "./../x", ".A\\B", ".C/D"}) {
    char path[260] = "junk";
    EXPECT_NE(ztsMakeTempFileName(path, bad, 0, dll), 0) << bad;
    EXPECT_STREQ(path, "");
  }
  DosFreeMem(dll);

  auto hostFolder = *folder;
  workbench_.reset();
  EXPECT_FALSE(std::filesystem::exists(hostFolder)) << "closing the workbench removes the folder";
}

TEST_F(SupportTest, FindingFiles) {
  // MORE is the second directory of the Container class and the file is written in mixed case.
  // Asking for "MAIN.CNR" must still find it, and return the name as it is spelled on disk.
  writeFile(workbench_->folder() / "MORE" / "Main.cnr", "x");
  writeFile(workbench_->folder() / "SHARED" / "LOOSE.DAT", "x");
  char path[260];
  EXPECT_EQ(ztsFindTypedFile("MAIN.CNR", nullptr, path, sizeof path), 0);
  EXPECT_STREQ(path, "W:\\MORE\\Main.cnr");
  // No class has the extension DAT, so the class directories cannot supply this file and the
  // search goes on to SHARED.
  EXPECT_EQ(ztsFindTypedFile("LOOSE.DAT", nullptr, path, sizeof path), 0) << "the object path";
  EXPECT_EQ(ztsFindTypedFile("W:\\more\\main.CNR", nullptr, path, sizeof path), 0);
  EXPECT_EQ(ztsFindTypedFile("GONE.CNR", nullptr, path, sizeof path), -1);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(ztsFindTypedFile("", nullptr, path, sizeof path), -1);
  // The path found has 16 characters and needs 17 bytes; with 8 the call has to fail.
  char tiny[8];
  EXPECT_EQ(ztsFindTypedFile("MAIN.CNR", nullptr, tiny, sizeof tiny), -1) << "no truncated path";

  EXPECT_EQ(ztsFindObjectFile("LOOSE.DAT", path, sizeof path), 0);
  EXPECT_STREQ(path, "W:\\SHARED\\LOOSE.DAT");
  // A full path that does not exist is reported as 3 but still handed back, unlike
  // ztsFindTypedFile above, which empties the buffer on failure.
  EXPECT_EQ(ztsFindObjectFile("W:\\NOWHERE.DAT", path, sizeof path), 3);
  EXPECT_STREQ(path, "W:\\NOWHERE.DAT");

  struct Case {
    const char* path;
    const char* part;
  };
  // The name starts behind the last backslash or, without one, behind the drive's colon; a path
  // that ends in a backslash has an empty name.
  for (const auto& c :
       {Case{"W:\\A\\B.CNR", "B.CNR"}, Case{"B.CNR", "B.CNR"}, Case{"W:B.CNR", "B.CNR"}, Case{"W:\\A\\", ""}}) {
    char part[260];
    ztsFileNamePart(part, c.path);
    EXPECT_STREQ(part, c.part) << c.path;
  }
}

TEST_F(SupportTest, TargetKindEditionCaptionAndHelpName) {
  SHORT kind = 0;
  EXPECT_EQ(ztsQueryTargetKind(&kind), 0);
  EXPECT_EQ(kind, 2);
  char help[20];
  ztsHelpLibraryName("CNR", help, sizeof help);
  EXPECT_STREQ(help, "ZTCNR.HLP");

  std::vector<std::string> shown;
  // The journal outlives a single test, so boxes recorded earlier must go before the count of two
  // below can hold.
  pm::driver::clearJournal();
  // The observer refers to the local list, so it has to be removed before the test ends. It sees
  // the text in addition to the box: the journal holds both calls, the list only the one made
  // while it was installed.
  zte::setErrorObserver([&](HWND, const std::string& text) { shown.push_back(text); });
  EXPECT_EQ(zteShowError(0, "Error dblOpen"), 0);
  zte::setErrorObserver({});
  zteShowError(0, "not observed");
  EXPECT_EQ(shown, std::vector<std::string>{"Error dblOpen"});

  // The box itself, with the caption of edition 4.
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Error dblOpen");
  EXPECT_EQ(boxes[0].caption, "MO:DYL Error");
  EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ERROR);
}

TEST_F(SupportTest, EarlierGenerationsFromTheGenerationRecord) {
  // MAIN.CNR appears twice in different case, first with DYL and then with COBOL. BARE.NBK has
  // nothing behind its equals sign, which still counts as generated.
  writeFile(workbench_->folder() / "OBJ" / "GENERATE.LOG", "MAIN.CNR=DYL\nother.cnr=CPP\nmain.cnr=COBOL\nBARE.NBK=\n");
  char previous[30];
  // The call returns 0 whether or not an earlier generation is on record; this output carries the
  // answer, 1 or 0. Starting at -1 shows that it is set.
  LONG generated = -1;
  EXPECT_EQ(zteCompareKnowledgebase("W:\\OBJ\\MAIN.CNR", "CPP", previous, sizeof previous, &generated), 0);
  EXPECT_EQ(generated, 1);
  EXPECT_STREQ(previous, "COBOL") << "the last line for a name wins";
  EXPECT_EQ(zteCompareKnowledgebase("W:\\OBJ\\BARE.NBK", "CPP", previous, sizeof previous, &generated), 0);
  EXPECT_EQ(generated, 1);
  EXPECT_STREQ(previous, "");
  EXPECT_EQ(zteCompareKnowledgebase("W:\\OBJ\\NEW.CNR", "CPP", previous, sizeof previous, &generated), 0);
  EXPECT_EQ(generated, 0);
  EXPECT_EQ(zteCompareKnowledgebase("W:\\ELSEWHERE\\MAIN.CNR", "CPP", previous, sizeof previous, &generated), 0);
  EXPECT_EQ(generated, 0) << "no record in that folder";
  EXPECT_EQ(zteCompareKnowledgebase(nullptr, "CPP", previous, sizeof previous, &generated), -1);
}

TEST(DataObjectPicker, AsksTheInstalledChooser) {
  ZtdMemberRequest request{};
  std::strcpy(request.szDataObject, "CUST.DOB");
  // With no chooser installed, the request comes back not chosen and its data object unchanged.
  ztdPickMember(0, &request);
  EXPECT_EQ(request.fChosen, 0);
  EXPECT_STREQ(request.szDataObject, "CUST.DOB");

  ztd::setMemberChooser([](ZtdMemberRequest& r) {
    std::strcpy(r.szStructure, "CUSTOMER");
    std::strcpy(r.szMember, "NAME");
    return true;
  });
  ztdPickMember(0, &request);
  // The chooser is shared by the process; an empty function takes it away so that it cannot answer
  // in later tests.
  ztd::setMemberChooser({});
  EXPECT_EQ(request.fChosen, 1);
  EXPECT_STREQ(request.szMember, "NAME");
}

TEST(WorkbenchConfiguration, BadFilesAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"[Workbench]\nEdition=x\n", "line 2"},
      {"[Workbench]\nColour=red\n", "unknown key"},
      {"Edition=1\n", "outside of a section"},
      {"[Class Container]\nModule=ZTCNR\n", "no Extension"},
      {"[Class Container]\nExtension=TOOLONG\n", "Extension"},
      {"[Class A]\nExtension=A\n[Class a]\nExtension=B\n", "defined twice"},
      {"[Nonsense]\n", "unknown section"},
      {"[Workbench]\nno equals sign\n", "key=value"},
      {"[Drives]\nW=/no/such/folder/anywhere\n", "cannot be mapped"},
      {"[Workbench]\nTempDrive=W\n[Drives]\nW=.\n", "TempDrive"},
      {"[Workbench]\nHostDrive=W\n[Drives]\nW=.\n", "HostDrive"},
      {"[Workbench]\nHostDrive=WX\n", "HostDrive"},
      {"", "line 1: the file is empty"},
      {"; only a comment\n\n", "line 2: the file holds no section"},
      {"[Workbench]\nEdition=1\n[Drives]\n[workbench]\nEdition=5\n", "line 4: section [workbench] is given twice"},
      {"[Drives]\n[Drives]\n", "line 2: section [Drives] is given twice"},
      {"[Knowledgebase CPP]\n[Knowledgebase  cpp]\n", "line 2: section [Knowledgebase  cpp] is given twice"},
  };
  for (const auto& c : cases) {
    pm::dos::resetDrives();
    TestWorkbench workbench(c.text);
    // A configuration that is found but refused gives -2; a folder that does not exist gives -1,
    // as checked after the loop.
    EXPECT_EQ(workbench.openResult(), -2) << c.text;
    EXPECT_NE(std::string(ztsLastConfigError()).find(c.reason), std::string::npos)
        << c.text << " -> " << ztsLastConfigError();
  }
  EXPECT_EQ(ztsOpenWorkbench("/no/such/workbench"), -1);
  PZTSSYSINFO info = nullptr;
  // Holds because none of the openings above succeeded, so there is nothing to copy from.
  EXPECT_EQ(ztsGetSystemInfo(1, &info), -1) << "no workbench open";
}

TEST(WorkbenchConfiguration, OpeningAnotherWorkbenchReplacesTheFirst) {
  pm::dos::resetDrives();
  zttest::TempFolder first;
  zttest::TempFolder second;
  writeFile(first.path() / "VORN.INI", "[Workbench]\nDrive=W\n");
  // The name is in small letters here and in capitals in the first folder; both must be found.
  writeFile(second.path() / "vorn.ini", "[Workbench]\nDrive=W\n[Class Menu]\nExtension=MNU\n");
  writeFile(second.path() / "ONLY.TXT", "x");
  ASSERT_EQ(ztsOpenWorkbench(first.path().c_str()), 0);
  // Resolved while the first workbench is open, because T: is mapped to another folder once the
  // second one is. Neither file sets TempDrive, so this also shows that T is the default.
  auto firstTemp = pm::dos::hostPath("T:\\");
  ASSERT_EQ(ztsOpenWorkbench(second.path().c_str()), 0);
  EXPECT_TRUE(pm::dos::fileExists("W:\\ONLY.TXT")) << "drive W shows the second workbench";
  EXPECT_GE(ztsClassIndexByExtension("MNU"), 0);
  EXPECT_FALSE(std::filesystem::exists(*firstTemp)) << "the first workbench's temporary folder is gone";
  EXPECT_TRUE(pm::dos::fileExists("T:\\"));
  ztsCloseWorkbench();
}

// The configuration decides which drive shows the host's root: by default C:,
// so the current directory stays; with none, only the workbench's folders are
// drives and its working directory becomes current. Closing gives back the
// drives and the current directory of before.
TEST(WorkbenchConfiguration, TheHostDriveIsTheConfigurationsChoice) {
  zttest::TempFolder start;
  zttest::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "WORK");
  struct Case {
    const char* hostDriveLine;
    char hostDrive;  // 0 = none
    // Null means that the directory from before the opening must still be current.
    const char* current;
  };
  const Case cases[] = {
      {"", 'C', nullptr},
      {"HostDrive=\n", 0, "W:\\WORK"},
      {"HostDrive=h\n", 'H', "W:\\WORK"},
  };
  for (const auto& c : cases) {
    pm::dos::resetDrives();
    // Sets up the state that closing must bring back. The mapping has to come first, since the
    // start folder can only be named as a path on C: once that drive exists.
    ASSERT_EQ(pm::dos::mapDrive('C', "/"), NO_ERROR);
    const std::string startDir = *pm::dos::platformPathOf(start.path());
    ASSERT_EQ(DosSetCurrentDir(startDir.c_str()), NO_ERROR);
    writeFile(folder.path() / "VORN.INI", std::string("[Workbench]\nDrive=W\nWorkingDir=W:\\WORK\n") + c.hostDriveLine);
    ASSERT_EQ(ztsOpenWorkbench(folder.path().c_str()), 0) << ztsLastConfigError();
    // Exactly the expected letter may be mapped; with 0 neither C nor H matches, so both must be
    // absent.
    for (char letter : {'C', 'H'})
      EXPECT_EQ(pm::dos::driveRoot(letter).has_value(), letter == c.hostDrive) << c.hostDriveLine << letter;
    EXPECT_EQ(*pm::dos::qualify("."), c.current ? std::string(c.current) : startDir) << c.hostDriveLine;
    EXPECT_TRUE(pm::dos::fileExists("W:\\VORN.INI"));
    // The start folder lies outside the workbench, so it has a drive path only while some drive
    // shows the host's root.
    EXPECT_EQ(pm::dos::platformPathOf(start.path()).has_value(), c.hostDrive != 0);
    ztsCloseWorkbench();
    EXPECT_EQ(pm::dos::driveRoot('C'), std::filesystem::path("/")) << c.hostDriveLine;
    EXPECT_FALSE(pm::dos::driveRoot('H') || pm::dos::driveRoot('W') || pm::dos::driveRoot('T'));
    EXPECT_EQ(*pm::dos::qualify("."), startDir) << c.hostDriveLine;
  }
}

TEST(WorkbenchConfiguration, TheSampleWorkbenchLoads) {
  pm::dos::resetDrives();
  ASSERT_EQ(ztsOpenWorkbench(ZT_SAMPLE_DIR), 0) << ztsLastConfigError();
  for (const char* ext : {"CNR", "NBK", "PRC", "MNU", "DOB", "UDC", "PNL"})
    EXPECT_GE(ztsClassIndexByExtension(ext), 0) << ext;
  char name[64];
  ztsClassNameOfExtension("CNR", name, sizeof name);
  PZTSSYSINFO info = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &info), 0);
  // Goes from extension to class name to table index, so the two lookups and the order of the
  // copied rows must agree.
  EXPECT_STREQ(info->pClassTable.get()[ztsClassIndexByName(name)].szModuleName, "ZTCNR");
  DosFreeMem(info);
  ztsCloseWorkbench();
}

}  // namespace
