// The system atom table, strings, pointers and bitmaps, and the help manager.
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "harness.h"
#include "pm/dos.h"
#include "pm/gpi.h"
#include "pm/win_images.h"
#include "testsupport/image_builder.h"

namespace {

using namespace wintest;
using pm::driver::HelpKind;
using pm::driver::Window;

// ---------------------------------------------------------------------------
// Atoms.

TEST(AtomTest, EqualNamesShareAnAtomAndCountTheirUses) {
  // The atom tests all work on this one system table and have no fixture to reset it, so each
  // deletes the names it added. A use left behind could upset the counts checked by a later test.
  const HATOMTBL t = WinQuerySystemAtomTable();
  const ATOM a = WinAddAtom(t, "E#C:\\WORK\\X.CNR");
  ASSERT_NE(a, 0u);
  // Adding a name that is already there returns the existing atom and raises its use count.
  EXPECT_EQ(WinAddAtom(t, "E#C:\\WORK\\X.CNR"), a);
  // A name differing only in case gets an atom of its own, so it adds nothing to the count checked
  // next: that stays at the two uses of the upper-case name.
  EXPECT_NE(WinAddAtom(t, "e#c:\\work\\x.cnr"), a) << "names are compared exactly";
  EXPECT_EQ(WinQueryAtomUsage(t, a), 2u);

  char buf[256];
  // The returned length leaves out the closing zero: the name has 15 characters.
  EXPECT_EQ(WinQueryAtomName(t, a, buf, sizeof buf), 15u);
  EXPECT_STREQ(buf, "E#C:\\WORK\\X.CNR");
  char small[4];
  // A buffer of four bytes takes three characters and the closing zero, and the shortened length
  // is what is returned.
  EXPECT_EQ(WinQueryAtomName(t, a, small, sizeof small), 3u);
  EXPECT_STREQ(small, "E#C");

  // WinDeleteAtom answers 0 on success and the atom itself on failure, the reverse of most calls
  // here. This one lowers the count from 2 to 1, so the name can still be found; the next lowers
  // it to 0 and the name goes.
  EXPECT_EQ(WinDeleteAtom(t, a), 0u);
  EXPECT_EQ(WinFindAtom(t, "E#C:\\WORK\\X.CNR"), a) << "one use is left";
  EXPECT_EQ(WinDeleteAtom(t, a), 0u);
  EXPECT_EQ(WinFindAtom(t, "E#C:\\WORK\\X.CNR"), 0u);
  EXPECT_EQ(WinDeleteAtom(t, a), a) << "deleting a deleted atom fails";
  EXPECT_EQ(WinQueryAtomName(t, a, buf, sizeof buf), 0u);
  // The lower-case atom was compared but not kept in a variable, so it is looked up by name to be
  // removed.
  WinDeleteAtom(t, WinFindAtom(t, "e#c:\\work\\x.cnr"));
}

TEST(AtomTest, IntegerAtomsAndBadNames) {
  const HATOMTBL t = WinQuerySystemAtomTable();
  // A name made of # and decimal digits is turned straight into that number.
  EXPECT_EQ(WinAddAtom(t, "#123"), 123u);
  char buf[16];
  WinQueryAtomName(t, 123, buf, sizeof buf);
  EXPECT_STREQ(buf, "#123");
  EXPECT_EQ(WinAddAtom(t, ""), 0u);
  EXPECT_EQ(WinAddAtom(t, nullptr), 0u);
  EXPECT_EQ(WinAddAtom(t, std::string(256, 'x').c_str()), 0u);
  // Zero is what a failed add returns, so it cannot serve as an atom, and the name that would ask
  // for it is refused.
  EXPECT_EQ(WinAddAtom(t, "#0"), 0u);
}

// Four threads add and delete one name while the main thread takes a use of its own. Lost updates
// in the count would show up as a failed delete, a wrong final count or a name that outlives its
// last use.
TEST(AtomTest, ThreadsAddingAndDeletingTheSameNameKeepTheCountRight) {
  const HATOMTBL t = WinQuerySystemAtomTable();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([t] {
      for (int k = 0; k < 2000; ++k) {
        // The count may fall to zero between rounds, so the name may get a different atom next
        // time. The loop therefore checks only that the atom is not zero and that this very atom
        // can be deleted.
        ATOM a = WinAddAtom(t, "shared name");
        ASSERT_NE(a, 0u);
        // Each round gives back the use it took, so a thread that has finished adds nothing to the
        // final count.
        ASSERT_EQ(WinDeleteAtom(t, a), 0u);
      }
    });
  // Taken while the threads may still be running. From here on the name cannot disappear, and once
  // they are joined this must be the only use left, whatever order the threads ran in.
  const ATOM held = WinAddAtom(t, "shared name");
  for (auto& th : threads) th.join();
  EXPECT_EQ(WinQueryAtomUsage(t, held), 1u);
  EXPECT_EQ(WinDeleteAtom(t, held), 0u);
  EXPECT_EQ(WinFindAtom(t, "shared name"), 0u);
}

// ---------------------------------------------------------------------------
// Strings, pointers, bitmaps, alarms.

class ResourceTest : public WindowTest {
 protected:
  // Builds a module with one string and two pointers. Ids that are missing on purpose, such as
  // string 105 and pointer 4, serve the not-found cases.
  void SetUp() override {
    WindowTest::SetUp();
    ModuleContents c;
    c.strings = {{104, "No help is available."}};
    // Pointer 3 holds a complete icon. Pointer 6 exists but has only four bytes, so looking it up
    // succeeds and the failure comes from reading its image.
    c.pointers = {{3, gfxtest::monoIcon(BFT_POINTER, 32)},
                  {6, std::vector<std::byte>{std::byte{'C'}, std::byte{'I'}, std::byte{1}, std::byte{2}}}};
    hmod = makeModule(c);
  }
  HMODULE hmod = 0;
};

TEST_F(ResourceTest, LoadStringTruncatesToTheBuffer) {
  char buf[64];
  EXPECT_EQ(WinLoadString(hab, hmod, 104, sizeof buf, buf), 21);
  EXPECT_STREQ(buf, "No help is available.");
  // The size counts the closing zero: 8 bytes hold the 7 characters of "No help".
  EXPECT_EQ(WinLoadString(hab, hmod, 104, 8, buf), 7);
  EXPECT_STREQ(buf, "No help");
  // An unknown id returns 0 and also empties the buffer, so the text of the previous load does not
  // linger.
  EXPECT_EQ(WinLoadString(hab, hmod, 105, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(ResourceTest, SystemPointersAreSharedUnlessCopied) {
  const HPOINTER shared = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE);
  EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE), shared);
  // Destroying a shared system pointer reports success but leaves the handle usable, so callers
  // need not know which kind they hold.
  EXPECT_TRUE(WinDestroyPointer(shared));
  EXPECT_EQ(pm::win::pointerInfo(shared)->systemId, SPTR_ICONQUESTION) << "destroying it did nothing";

  // With TRUE each call makes a separate pointer that the caller owns. Destroying one works once,
  // and a second attempt fails because the handle is gone.
  const HPOINTER c1 = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, TRUE);
  const HPOINTER c2 = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, TRUE);
  EXPECT_NE(c1, c2);
  EXPECT_EQ(pm::win::pointerInfo(c1)->kind, pm::win::PointerKind::SystemCopy);
  EXPECT_TRUE(WinDestroyPointer(c1));
  EXPECT_FALSE(WinDestroyPointer(c1));
  EXPECT_TRUE(WinDestroyPointer(c2));
  EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 0, FALSE), 0u);
}

TEST_F(ResourceTest, LoadedPointersCarryTheirImage) {
  const HPOINTER p = WinLoadPointer(HWND_DESKTOP, hmod, 3);
  ASSERT_NE(p, 0u);
  auto info = pm::win::pointerInfo(p);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, pm::win::PointerKind::Loaded);
  EXPECT_EQ(info->image.size(), gfxtest::monoIcon(BFT_POINTER, 32).size());
  EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, hmod, 4), 0u);
  // Read straight after the failing call, since the error code is what separates an id that does
  // not exist from one whose image is damaged. Both give a zero handle.
  EXPECT_EQ(WinGetLastError(hab), PMERR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, hmod, 6), 0u) << "damaged image bytes make no pointer";
  EXPECT_EQ(WinGetLastError(hab), PMERR_INV_BITMAP_DATA);
  WinDestroyPointer(p);
}

TEST_F(ResourceTest, TheJournalRecordsPointerChangesAlarmsAndBeeps) {
  const HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  WinSetPointer(HWND_DESKTOP, wait);
  EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
  WinAlarm(HWND_DESKTOP, WA_ERROR);
  EXPECT_EQ(DosBeep(440, 100), NO_ERROR);
  EXPECT_NE(DosBeep(5, 100), NO_ERROR) << "a frequency no speaker makes";
  // Both changes appear in the order they were made. The cast relies on the shared handle of a
  // system pointer having the same value as its SPTR id.
  EXPECT_EQ(pm::driver::pointerChanges(), (std::vector<HPOINTER>{wait, static_cast<HPOINTER>(SPTR_ARROW)}));
  EXPECT_EQ(pm::driver::alarms(), (std::vector<ULONG>{WA_ERROR}));
  // The refused beep of 5 leaves no entry; only the one that succeeded is recorded.
  EXPECT_EQ(pm::driver::beeps(), (std::vector<std::pair<ULONG, ULONG>>{{440, 100}}));
}

TEST_F(ResourceTest, EverySystemBitmapIsAFreshCopySoDeletingItIsHarmless) {
  const HBITMAP a = WinGetSysBitmap(HWND_DESKTOP, 12);
  const HBITMAP b = WinGetSysBitmap(HWND_DESKTOP, 12);
  ASSERT_NE(a, 0u);
  EXPECT_NE(a, b);
  // Deletes one copy and then examines the other, which must keep its data and its system id.
  EXPECT_TRUE(pm::win::deleteBitmap(a));
  ASSERT_TRUE(pm::win::bitmapInfo(b));
  EXPECT_EQ(pm::win::bitmapInfo(b)->systemId, 12u);
  EXPECT_NE(pm::win::bitmapInfo(WinGetSysBitmap(HWND_DESKTOP, 13))->bits, pm::win::bitmapInfo(b)->bits)
      << "bitmaps of different ids can be told apart";
  EXPECT_EQ(WinGetSysBitmap(HWND_DESKTOP, 49), 0u);
}

// ---------------------------------------------------------------------------
// Help.

constexpr USHORT ID_FIELD = 801;
constexpr USHORT ID_HELPBTN = 802;
// This button is in dialog 800 but has no entry in the help subtable, which makes it the control
// for the not-listed cases.
constexpr USHORT ID_UNLISTED = 803;
// A window procedure is a plain function without access to the fixture, so what it records and how
// it answers are kept in globals. SetUp resets both before each test.
std::vector<ULONG> helpErrors;
BOOL answerSubitemNotFound = FALSE;

MRESULT helpDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // The help instance arrives as the dialog's creation parameter. A dialog loaded with a null
      // parameter associates none and has to find one through its owner.
      if (mp2) WinAssociateHelpInstance(static_cast<HWND>(LONGFROMMP(mp2)), hwnd);
      return MRFROMLONG(FALSE);
    case HM_ERROR:
      helpErrors.push_back(LONGFROMMP(mp1));
      return nullptr;
    case HM_HELPSUBITEM_NOT_FOUND:
      // TRUE says that the dialog has dealt with the unlisted control itself, so no panel is
      // shown. FALSE falls back to the extended help of the window.
      return MRFROMLONG(answerSubitemNotFound);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

class HelpTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    helpErrors.clear();
    answerSubitemNotFound = FALSE;
    // The process id keeps test programs running at the same time out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("wincore_help_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ztcmn.hlp") << "help";
    ASSERT_EQ(pm::dos::mapDrive('H', folder), NO_ERROR);
    // The first directory does not exist, so a library is found only if the search goes on to the
    // second one.
    pm::win::setHelpPath("H:\\NOWHERE;H:\\");

    auto entryField = control("ENTRYFIELD", "", ID_FIELD, {"WS_VISIBLE", "WS_TABSTOP"});
    auto helpButton = control("PUSHBUTTON", "Help", ID_HELPBTN, {"WS_VISIBLE", "WS_TABSTOP", "BS_HELP"});
    auto other = control("PUSHBUTTON", "Other", ID_UNLISTED, {"WS_VISIBLE", "WS_TABSTOP"});
    ModuleContents c;
    c.dialogs.push_back(dialog(800, "Help me", {entryField, helpButton, other}));
    c.dialogs.push_back(
        dialog(810, "", {control("ENTRYFIELD", "", 811, {"WS_VISIBLE", "WS_TABSTOP"})}, {"WS_VISIBLE"}));
    // This dialog contains a listed field, but the dialog itself has no row in the help table, so
    // no subtable can be reached from it.
    c.dialogs.push_back(dialog(820, "Unknown to the table", {entryField}));
    // Window 800 leads to subtable 1001 and has 8000 as its extended help. The subtable leads from
    // field 801 to panel 8010 and from 811 to 8110. Control 811 sits in dialog 810, which has no
    // row, so it is reached through the owner, 800.
    c.helpTables = {{1000, {{800, 1001, 8000}}}};
    c.helpSubtables = {{1001, {{ID_FIELD, 8010}, {811, 8110}}}};
    hmod = makeModule(c);
  }
  void TearDown() override {
    // The base class winds up first, while the folder behind drive H still exists.
    WindowTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // Creates an instance from a zeroed HELPINIT. The error code comes back inside that structure,
  // so it is copied out for callers that ask; a handle alone does not prove success.
  HWND createHelp(const char* library, ULONG* rc = nullptr, ULONG table = 1000) {
    HELPINIT hi{};
    hi.cb = sizeof hi;
    hi.idHelpTable = table;
    hi.hmodHelpTableModule = hmod;
    hi.pszHelpWindowTitle = const_cast<PSZ>("Test Help");
    hi.pszHelpLibraryName = const_cast<PSZ>(library);
    HWND h = WinCreateHelpInstance(hab, &hi);
    if (rc) *rc = hi.ulReturnCode;
    return h;
  }
  std::filesystem::path folder;
  HMODULE hmod = 0;
};

TEST_F(HelpTest, AnInstanceIsMadeOnlyWhenItsLibraryIsOnTheHelpPath) {
  // The third row has its directories stripped, which leaves ZTCMN.HLP, while the fourth leaves no
  // library to open. The last row finds its library but names table 4242, which the module does
  // not have, and so gets a different error.
  struct Case {
    const char* library;
    ULONG table;
    bool made;
    ULONG rc;
  } cases[] = {
      {"ZTCMN.HLP", 1000, true, 0},  // found without regard to case
      {"ZTXYZ.HLP", 1000, false, HMERR_OPEN_LIB_FILE},
      {"..\\..\\ZTCMN.HLP", 1000, true, 0},  // only the file name is looked for
      {"..\\..", 1000, false, HMERR_OPEN_LIB_FILE},
      {"", 1000, false, HMERR_OPEN_LIB_FILE},
      {"ZTCMN.HLP", 4242, false, HMERR_HELPTABLE_UNDEFINE},
  };
  for (const auto& c : cases) {
    ULONG rc = 99;
    HWND h = createHelp(c.library, &rc, c.table);
    EXPECT_EQ(h != 0, c.made) << c.library;
    EXPECT_EQ(rc, c.rc) << c.library;
    if (h) {
      EXPECT_TRUE(WinDestroyHelpInstance(h));
    }
  }
}

TEST_F(HelpTest, InjectedFailuresGiveNoHandleOrAHandleReportingAnError) {
  ULONG rc = 0;
  // Makes the next creation fail without a handle. The creation after that works, which shows that
  // the count has been used up.
  pm::win::failHelpInstances(1, HMERR_NO_MEMORY);
  EXPECT_EQ(createHelp("ZTCMN.HLP", &rc), NULLHANDLE);
  EXPECT_EQ(rc, HMERR_NO_MEMORY);
  HWND working = createHelp("ZTCMN.HLP", &rc);
  EXPECT_NE(working, NULLHANDLE) << "one failure only";
  EXPECT_EQ(rc, 0u);
  WinDestroyHelpInstance(working);

  // The third argument makes the failing creation return a handle all the same, together with the
  // error code. Such a handle still has to be destroyed.
  pm::win::failHelpInstances(1, HMERR_INVALID_HELP_LIBRARY, true);
  HWND reporting = createHelp("ZTCMN.HLP", &rc);
  ASSERT_NE(reporting, NULLHANDLE);
  EXPECT_EQ(rc, HMERR_INVALID_HELP_LIBRARY);
  EXPECT_TRUE(WinDestroyHelpInstance(reporting));
  // Clears the injection so that nothing carries over into later tests.
  pm::win::failHelpInstances(0, 0);
}

TEST_F(HelpTest, WmHelpFindsThePanelOfTheFocusControlThroughTheTable) {
  struct Case {
    USHORT focus;
    BOOL answerNotFound;
    std::vector<ULONG> panels;
  } cases[] = {
      {ID_FIELD, FALSE, {8010}},     // the subtable names the control
      {ID_UNLISTED, FALSE, {8000}},  // not listed: the window's extended help
      {ID_UNLISTED, TRUE, {}},       // the window answered the missing item itself
  };
  const HWND help = createHelp("ZTCMN.HLP");
  ASSERT_NE(help, 0u);
  for (const auto& c : cases) {
    // Requests pile up in the journal, so it is emptied for each case to compare only that round's
    // panels.
    pm::driver::clearJournal();
    answerSubitemNotFound = c.answerNotFound;
    // The script is registered before WinDlgBox because that call does not return until the dialog
    // closes. It runs while the dialog is up, and its escape is what lets the call end.
    pm::driver::onDialog(800, [&](Window& w) {
      w.focus(c.focus);
      w.help();
      w.escape();
    });
    WinDlgBox(HWND_DESKTOP, 0, helpDlgProc, hmod, 800, MPFROMLONG(help));
    std::vector<ULONG> panels;
    for (auto& r : pm::driver::helpRequests()) {
      EXPECT_EQ(r.kind, HelpKind::Contextual);
      EXPECT_EQ(r.library, "ZTCMN.HLP");
      EXPECT_EQ(r.title, "Test Help");
      panels.push_back(r.panel);
    }
    EXPECT_EQ(panels, c.panels) << "focus " << c.focus;
  }
  WinDestroyHelpInstance(help);
}

TEST_F(HelpTest, APageUsesItsOwnersInstanceAndDisplayHelpIsRecorded) {
  const HWND help = createHelp("ZTCMN.HLP");
  pm::driver::onDialog(800, [&](Window& w) {
    // The page has dialog 800 as parent and owner and gets a null creation parameter, so the
    // instance it reports can only come from its owner.
    HWND page = WinLoadDlg(w.hwnd(), w.hwnd(), helpDlgProc, hmod, 810, nullptr);
    ASSERT_NE(page, 0u);
    EXPECT_EQ(WinQueryHelpInstance(page), help);
    pm::driver::Window(page).focus(811);
    pm::driver::Window(page).help();
    // HM_RESOURCEID says that the first parameter is a panel number rather than a name.
    WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(6000), MPFROMSHORT(HM_RESOURCEID));
    WinSendMsg(help, HM_EXT_HELP, nullptr, nullptr);
    WinSendMsg(help, HM_HELP_INDEX, nullptr, nullptr);
    w.escape();
  });
  WinDlgBox(HWND_DESKTOP, 0, helpDlgProc, hmod, 800, MPFROMLONG(help));
  auto r = pm::driver::helpRequests();
  // The requests are in the order they were made: 8110 for the page's field, panel 6000, the
  // extended help 8000, then the index. The size is asserted first because the lines below index
  // into the list.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2].kind, HelpKind::Extended);
  EXPECT_EQ(r[2].panel, 8000u) << "the extended help of the associated dialog";
  EXPECT_EQ(r[3].kind, HelpKind::Index);
  EXPECT_EQ(r[0].kind, HelpKind::Contextual);
  EXPECT_EQ(r[0].panel, 8110u);
  EXPECT_EQ(r[1].kind, HelpKind::DisplayPanel);
  EXPECT_EQ(r[1].panel, 6000u);
  EXPECT_EQ(r[1].instance, help);
  WinDestroyHelpInstance(help);
}

TEST_F(HelpTest, AWindowTheTableDoesNotKnowGetsHmError) {
  const HWND help = createHelp("ZTCMN.HLP");
  // Table 1000 has no row for window 820, so asking for help yields an HM_ERROR, whose code
  // helpDlgProc stores, instead of a panel.
  pm::driver::onDialog(820, [](Window& w) {
    w.help();
    w.escape();
  });
  WinDlgBox(HWND_DESKTOP, 0, helpDlgProc, hmod, 820, MPFROMLONG(help));
  EXPECT_EQ(helpErrors, (std::vector<ULONG>{HMERR_HELPITEM_NOT_FOUND}));
  WinDestroyHelpInstance(help);
}

}  // namespace
