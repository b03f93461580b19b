// The object link dialog (1250), its page (1200) and the user message
// dialog (1300), used as a person uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "message_env.h"
#include "messages/objectlink.h"
#include "pickers/filepicker.h"
#include "pm/driver_controls.h"

namespace {

using pm::driver::Window;

// The block starts zeroed, so the flags a test does not set (a link present, None allowed, the
// source of the kinds) are 0. fModal defaults to 1, and insertPage sets it back to 0 for a page.
LinkBlock linkBlock(HWND hwndWorkbench, ULONG fModal = 1) {
  LinkBlock b{};
  b.hwndWorkbench = hwndWorkbench;
  std::strcpy(b.szTitle, "Message Definition");
  std::strcpy(b.szSubtitle, "Message:  WM_CREATE");
  std::strcpy(b.szGroupText, "Link message to");
  b.fModal = fModal;
  return b;
}

// Fills one entry only; the test sets usKindCount and ulKindSource itself. Each pattern in the
// filters ends with a semicolon, as in "*.EXE;*.COM;".
void setKind(LinkBlock& b, int i, const char* text, const char* filters, USHORT kind) {
  std::strcpy(b.aKinds[i].szText, text);
  std::strcpy(b.aKinds[i].szFilters, filters);
  b.aKinds[i].usKind = kind;
}

// Answers the file picker: into the directory (through free mode when the
// environment does not list it), then the file name typed.
void pickFile(const std::string& dir, const std::string& name) {
  // This only registers the script, so pickFile must come before the click on Find that opens the
  // picker. The strings are captured by value because the script runs after pickFile has returned.
  pm::driver::onDialog(DLG_FILEPICKER, [dir, name](Window& picker) {
    auto enter = [&picker](const std::string& entry) {
      auto dirs = picker.items(IDL_PICK_DIRS);
      auto at = std::find(dirs.begin(), dirs.end(), entry);
      if (at == dirs.end()) return false;
      pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
      return true;
    };
    if (!enter(dir)) {
      picker.click(IDC_PICK_ENVIRONMENT);
      // For "W:\OBJ" the first three characters give the drive entry "W:\" and the rest gives "
      // OBJ", an entry indented by two blanks. This reaches a directory one level below the root.
      // A failed ASSERT leaves only the script, not the test that called pickFile.
      ASSERT_TRUE(enter(dir.substr(0, 3)));
      ASSERT_TRUE(enter("  " + dir.substr(3)));
    }
    ASSERT_EQ(picker.text(IDE_PICK_LOCATION), dir);
    picker.typeInto(IDE_PICK_NAME, name);
    picker.enter();
  });
}

class LinkDialogTest : public msgtest::MessageTest {
 protected:
  // The script is registered first because the modal call returns only when the dialog has ended.
  // The script must therefore close the dialog itself; the answer is then read from b.
  ULONG runModal(LinkBlock& b, pm::driver::DialogAction script) {
    pm::driver::onDialog(DLG_LINK, std::move(script));
    return InvokeGenericObjectLinkDialog(owner_, &b);
  }

  // Turns the block into one for a page and inserts it into the test notebook. The page keeps
  // using the caller's block (it posts the address of its szPath), so b must stay in place until
  // closePage.
  HWND insertPage(LinkBlock& b) {
    b.fModal = 0;
    b.hwndNotebook = notebook();
    b.hwndNotify = notify_;
    b.usPageStyle = 321;
    b.usPageOrder = ZTS_PAGE_LAST;
    std::strcpy(b.szTabText, "Link");
    InvokeGenericObjectLinkDialog(owner_, &b);
    EXPECT_NE(b.ulPageId, 0u);
    EXPECT_NE(b.hwndPage, NULLHANDLE);
    // Messages posted during the insertion are delivered here, before the test goes on.
    pm::win::dispatchPending();
    return b.hwndPage;
  }

  // The page gets WM_CLOSE while its window and its notebook page still exist; only then is the
  // page removed by its id and the window destroyed. It needs the ulPageId and hwndPage that
  // insertPage left in b.
  void closePage(LinkBlock& b) {
    WinSendMsg(b.hwndPage, WM_CLOSE, nullptr, nullptr);
    WinSendMsg(book_, BKM_DELETEPAGE, MPFROMLONG(b.ulPageId), MPFROMSHORT(BKA_SINGLE));
    WinDestroyWindow(b.hwndPage);
  }

  // The trace holds the raw mp1 pointer, and the text behind it is read now, not when the message
  // was sent. Call this while the page that owns the text is still open.
  std::vector<std::string> notified(ULONG msg) {
    std::vector<std::string> texts;
    for (const auto& m : pm::driver::traced(notify_, {msg})) texts.emplace_back(static_cast<const char*>(m.mp1));
    return texts;
  }
};

// The script checks the dialog's state, since its window is gone once runModal returns. The launch
// block, the answer in b and the file are checked afterwards.
TEST_F(LinkDialogTest, CreateMakesAnInternalObjectThatOkHandsOver) {
  LinkBlock b = linkBlock(owner_);
  LONG menuClass = ztsClassIndexByExtension("MNU");
  ULONG rc = runModal(b, [&](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Message Definition - Message:  WM_CREATE");
    EXPECT_EQ(dlg.text(IDT_LINK_SUBTITLE), "Message:  WM_CREATE");
    EXPECT_EQ(dlg.text(IDG_LINK_GROUP), "Link message to");
    // Data Object is missing because it is a data source without an open action, and "P~anel" is
    // listed as "Panel".
    EXPECT_EQ(dlg.items(IDL_LINK_KINDS), (std::vector<std::string>{"Process", "Menu", "User Code", "Panel"}))
        << "the open-action classes, without their mnemonics";
    EXPECT_FALSE(dlg.enabled(IDB_LINK_OK)) << "no link yet and no None";
    pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "Panel");
    EXPECT_FALSE(dlg.enabled(IDB_LINK_CREATE)) << "the panel class has no designer";
    EXPECT_TRUE(dlg.enabled(IDB_LINK_FIND));
    pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "Menu");
    EXPECT_EQ(dlg.text(IDT_LINK_KIND), "Menu");
    EXPECT_TRUE(dlg.enabled(IDB_LINK_CREATE));
    EXPECT_FALSE(dlg.enabled(IDB_LINK_EDIT));
    EXPECT_FALSE(dlg.enabled(IDB_LINK_OK));
    dlg.click(IDB_LINK_CREATE);
    EXPECT_FALSE(ztsDesignerAvailable(menuClass, nullptr) && tld::runs().empty()) << "marked in use while it runs";
    // The designer records its run only after its UM_DESIGNER_END has been handled, so once this
    // wait succeeds the fields below already show the new object.
    ASSERT_TRUE(tld::waitForRuns(1));
    EXPECT_EQ(dlg.text(IDT_LINK_NAME), "(Internal MNU)");
    EXPECT_EQ(dlg.text(IDE_LINK_DESCRIPTION), "made by the designer");
    EXPECT_TRUE(dlg.enabled(IDB_LINK_EDIT));
    dlg.click(IDB_LINK_OK);
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(tld::runs().size(), 1u);
  // runs() returns a copy of the list, so the element is copied out and not kept as a reference
  // into a temporary.
  const tld::Run run = tld::runs()[0];
  // SetUp called setPlan on this thread, which stored its id; the flag is true when the designer
  // was entered on a different one.
  EXPECT_TRUE(run.otherThread);
  EXPECT_EQ(run.block.cLinkage, 'I');
  // The unary plus makes a temporary value of the field, so the macro's reference binds to that
  // and not to the member itself.
  EXPECT_EQ(+run.block.ulOpenMode, 0u);
  EXPECT_EQ(+run.block.sClassIndex, menuClass);
  EXPECT_EQ(+run.block.hwndWorkbench, owner_);
  EXPECT_NE(+run.block.hmod, NULLHANDLE) << "the class's module";
  EXPECT_EQ(+b.usResult, LINK_RESULT_OK);
  EXPECT_EQ(b.cContainment, 'I');
  EXPECT_EQ(std::string(b.szPath), run.path);
  EXPECT_STREQ(b.szDescription, "made by the designer");
  EXPECT_TRUE(exists(run.path)) << "handed over, not deleted";
  EXPECT_TRUE(ztsDesignerAvailable(menuClass, nullptr)) << "the designer cleared its mark";
}

TEST_F(LinkDialogTest, TheCallersLinkIsShownAndEditedInItsDesigner) {
  LinkBlock b = linkBlock(owner_);
  b.fHasLink = 1;
  std::strcpy(b.szPath, "W:\\OBJ\\MENU1.MNU");
  std::strcpy(b.szDescription, "as stored");
  b.cContainment = 'E';
  // The plan must be set before Edit is clicked, because the designer copies it when it starts.
  // newFile stays false, so the description is rewritten in MENU1.MNU itself and the path does not
  // change.
  tld::setPlan({"edited in the designer", true});
  runModal(b, [](Window& dlg) {
    // Process is entry 0 and Menu entry 1, as no None entry stands in front.
    EXPECT_EQ(dlg.selection(IDL_LINK_KINDS), 1) << "the kind of the path's extension";
    EXPECT_EQ(dlg.text(IDT_LINK_NAME), "MENU1.MNU");
    EXPECT_EQ(dlg.text(IDE_LINK_DESCRIPTION), "as stored");
    EXPECT_TRUE(dlg.enabled(IDB_LINK_EDIT));
    EXPECT_TRUE(dlg.enabled(IDB_LINK_OK));
    dlg.click(IDB_LINK_EDIT);
    ASSERT_TRUE(tld::waitForRuns(1));
    EXPECT_EQ(dlg.text(IDE_LINK_DESCRIPTION), "edited in the designer");
    dlg.click(IDB_LINK_OK);
  });
  ASSERT_EQ(tld::runs().size(), 1u);
  EXPECT_EQ(+tld::runs()[0].block.ulOpenMode, 1u);
  EXPECT_EQ(tld::runs()[0].block.cLinkage, 'E');
  EXPECT_STREQ(tld::runs()[0].block.szFileName, "W:\\OBJ\\MENU1.MNU");
  EXPECT_STREQ(b.szPath, "W:\\OBJ\\MENU1.MNU");
  EXPECT_STREQ(b.szDescription, "edited in the designer");
  EXPECT_TRUE(exists("W:\\OBJ\\MENU1.MNU"));
}

TEST_F(LinkDialogTest, TheKindOfALinkComesFromTheFileNameNotADottedDirectory) {
  LinkBlock b = linkBlock(owner_);
  b.fHasLink = 1;
  // The first dot of this path is in the directory. Taking the text after it would give
  // "APP\INNER.MNU", which is no class's extension, so entry 1 would not be selected.
  std::strcpy(b.szPath, "W:\\MY.APP\\INNER.MNU");
  b.cContainment = 'I';
  runModal(b, [](Window& dlg) {
    EXPECT_EQ(dlg.selection(IDL_LINK_KINDS), 1);
    // Containment 'I' shows the extension in place of the file name.
    EXPECT_EQ(dlg.text(IDT_LINK_NAME), "(Internal MNU)");
    dlg.click(IDB_LINK_CANCEL);
  });
  EXPECT_EQ(+b.usResult, LINK_RESULT_CANCEL);
}

TEST_F(LinkDialogTest, ChoosingAnotherKindClearsTheObjectAndNoneIsAChoice) {
  LinkBlock b = linkBlock(owner_);
  b.fNoneAllowed = 1;
  b.fHasLink = 1;
  std::strcpy(b.szPath, "W:\\OBJ\\MENU1.MNU");
  b.cContainment = 'E';
  runModal(b, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_LINK_KINDS).front(), "None");
    // None takes entry 0 and moves Menu from 1 to 2.
    EXPECT_EQ(dlg.selection(IDL_LINK_KINDS), 2);
    pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "Process");
    EXPECT_EQ(dlg.text(IDT_LINK_NAME), "");
    EXPECT_EQ(dlg.text(IDE_LINK_DESCRIPTION), "");
    EXPECT_FALSE(dlg.enabled(IDB_LINK_OK)) << "no process chosen yet";
    EXPECT_FALSE(dlg.enabled(IDB_LINK_EDIT));
    pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "None");
    EXPECT_FALSE(dlg.enabled(IDB_LINK_CREATE));
    EXPECT_FALSE(dlg.enabled(IDB_LINK_FIND));
    EXPECT_TRUE(dlg.enabled(IDB_LINK_OK));
    dlg.click(IDB_LINK_OK);
  });
  EXPECT_EQ(+b.usResult, LINK_RESULT_OK);
  // The choice of None comes back with an OK result and the word "None" as the path, not as an
  // empty path.
  EXPECT_STREQ(b.szPath, "None");
}

TEST_F(LinkDialogTest, CallerKindsFindPlainFilesAndObjectFiles) {
  LinkBlock b = linkBlock(owner_);
  b.ulKindSource = LINK_KINDS_CALLER;
  setKind(b, 0, "Menu objects", "*.MNU;", LINK_KIND_OBJECT);
  setKind(b, 1, "Programs", "*.EXE;*.COM;", LINK_KIND_PLAINFILE);
  b.usKindCount = 2;
  runModal(b, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_LINK_KINDS), (std::vector<std::string>{"Menu objects", "Programs"}));
    pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "Menu objects");
    // "*.MNU;" leads to the extension MNU and so to the Menu class, which has a designer.
    EXPECT_TRUE(dlg.enabled(IDB_LINK_CREATE)) << "the class of the filter's extension";
    pickFile("W:\\OBJ", "MENU1.MNU");
    dlg.click(IDB_LINK_FIND);
    EXPECT_EQ(dlg.text(IDT_LINK_NAME), "MENU1.MNU");
    // This text comes from the header of MENU1.MNU, which the fixture wrote, as the block carries
    // no description.
    EXPECT_EQ(dlg.text(IDE_LINK_DESCRIPTION), "The first menu");
    EXPECT_TRUE(dlg.enabled(IDB_LINK_EDIT));
    pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "Programs");
    EXPECT_FALSE(dlg.enabled(IDB_LINK_CREATE));
    EXPECT_FALSE(dlg.enabled(IDB_LINK_EDIT));
    EXPECT_TRUE(dlg.enabled(IDB_LINK_FIND));
    pickFile("W:\\OBJ", "TOOL.EXE");
    dlg.click(IDB_LINK_FIND);
    EXPECT_EQ(dlg.text(IDT_LINK_NAME), "TOOL.EXE");
    EXPECT_EQ(dlg.text(IDE_LINK_DESCRIPTION), "") << "a plain file has no description";
    EXPECT_FALSE(dlg.enabled(IDB_LINK_EDIT));
    dlg.click(IDB_LINK_OK);
  });
  EXPECT_STREQ(b.szPath, "W:\\OBJ\\TOOL.EXE");
  EXPECT_EQ(b.cContainment, 'E');

  // At most forty kinds are read, whatever the count says.
  b.usKindCount = 500;
  runModal(b, [](Window& dlg) {
    // Only two entries were filled; the others are zeroed and still listed, so the count of 500 is
    // cut to LINK_KIND_MAX and not to the filled ones.
    EXPECT_EQ(dlg.itemCount(IDL_LINK_KINDS), LINK_KIND_MAX);
    dlg.escape();
  });
  EXPECT_EQ(+b.usResult, LINK_RESULT_CANCEL);
}

TEST_F(LinkDialogTest, APageTellsItsChoicesAndKeepsOrDropsWhatItMade) {
  struct Case {
    const char* kind;
    const char* how;  // "close", "query+close"
    // Whether the designer's temporary file still exists after closePage.
    bool fileKept;
  };
  const Case cases[] = {
      {"User Code", "close", false},       // file flag 0: made here and given up
      {"Menu", "close", true},             // file flag 1: kept
      {"User Code", "query+close", true},  // handed over by the query
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.how);
    // Without this the run of the case before would satisfy waitForRuns(1) at once, and runs()[0]
    // would name the wrong file.
    tld::clearRuns();
    LinkBlock b = linkBlock(owner_);
    HWND page = insertPage(b);
    // Tracing can start only after insertPage, which creates notify_ through notebook().
    pm::driver::traceMessages(notify_);
    Window w(page);
    pm::driver::chooseItem(w, IDL_LINK_KINDS, c.kind);
    w.click(IDB_LINK_CREATE);
    ASSERT_TRUE(tld::waitForRuns(1));
    std::string made = tld::runs()[0].path;
    ASSERT_TRUE(exists(made));
    // Comparing whole lists also proves that one creation sends exactly one message of each kind.
    EXPECT_EQ(notified(UM_LINK_TYPE), std::vector<std::string>{c.kind});
    EXPECT_EQ(notified(UM_LINK_TARGET), std::vector<std::string>{made});
    if (std::string(c.how) == "query+close") {
      // The first query answers into a copy, which leaves b as it was and shows that the answer
      // goes to the block passed in.
      LinkBlock out = b;
      EXPECT_EQ(LONGFROMMR(WinSendMsg(page, UM_PAGE_QUERY, MPFROMP(&out), nullptr)), 1u);
      EXPECT_EQ(std::string(out.szPath), made);
      EXPECT_EQ(+out.usResult, LINK_RESULT_OK);
      EXPECT_EQ(out.cContainment, 'I');
      // The second query answers into b itself, so that the check of usResult after the close
      // finds OK.
      WinSendMsg(page, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
    }
    pm::driver::stopTracing(notify_);
    closePage(b);
    EXPECT_EQ(exists(made), c.fileKept);
    EXPECT_EQ(+b.usResult, std::string(c.how) == "close" ? LINK_RESULT_CANCEL : LINK_RESULT_OK);
  }
}

TEST_F(LinkDialogTest, AnEditSavedIntoANewFileIsDroppedWhenThePageIsClosedButTheCallersFileStays) {
  // The caller's internal object, in a temporary file of its own.
  tld::setPlan({"original", true});
  LinkBlock first = linkBlock(owner_);
  insertPage(first);
  Window w1(first.hwndPage);
  // User Code has file flag 0, so an object made here is deleted on close unless a query has
  // handed it over. That makes it the class to test deletion with.
  pm::driver::chooseItem(w1, IDL_LINK_KINDS, "User Code");
  w1.click(IDB_LINK_CREATE);
  ASSERT_TRUE(tld::waitForRuns(1));
  // Without this query closePage would delete the new file, and the second half would have no
  // caller's object to open.
  WinSendMsg(first.hwndPage, UM_PAGE_QUERY, MPFROMP(&first), nullptr);
  closePage(first);
  const std::string callers = first.szPath;
  ASSERT_TRUE(exists(callers));

  LinkBlock b = linkBlock(owner_);
  b.fHasLink = 1;
  ztSetField(b.szPath, callers);
  b.cContainment = 'I';
  Window w(insertPage(b));
  EXPECT_EQ(w.text(IDT_LINK_NAME), "(Internal UDC)");
  // The third value sets newFile, which this designer follows only for an internal object that is
  // opened; hence the containment 'I' above.
  tld::setPlan({"edited", true, true});
  w.click(IDB_LINK_EDIT);
  // The run of the first Create is still in the list, so the edit is the second run, at index 1.
  ASSERT_TRUE(tld::waitForRuns(2));
  const std::string edited = tld::runs()[1].path;
  ASSERT_NE(edited, callers);
  EXPECT_EQ(w.text(IDE_LINK_DESCRIPTION), "edited");
  closePage(b);
  EXPECT_FALSE(exists(edited)) << "the copy the edit made here was given up";
  EXPECT_TRUE(exists(callers)) << "the caller's object is the caller's";
  // The file outlives both pages, so the test removes it itself.
  DosDelete(callers.c_str());
}

TEST_F(LinkDialogTest, CreateOnAPageStartsTheObjectDesignerStandIn) {
  // Process gets the module ZTOBJ in place of ZTTLNK, so tld::runs() records nothing here and the
  // test has to watch the page itself.
  reopen(1, "ZTOBJ");
  LinkBlock b = linkBlock(owner_);
  Window w(insertPage(b));
  pm::driver::onDialog(
      7000,
      [](Window& designer) {
        designer.focus(7002);
        // Home and then Shift+End select the whole field, so the typing replaces what it held.
        designer.press(VK_HOME);
        designer.press(VK_END, KC_SHIFT);
        designer.type("Made by the stand-in");
        designer.typeInto(7004, "TEXT");
        // Registered before close(), because this dialog appears while the designer is closing.
        pm::driver::onDialog(150, [](Window& prompt) { prompt.click(101); });
        designer.close();
      },
      pm::driver::kAnyThread);
  pm::driver::chooseItem(w, IDL_LINK_KINDS, "Process");
  w.click(IDB_LINK_CREATE);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The page's messages are served until the name appears. After five seconds the loop gives up
  // and the check below fails, so the test cannot hang.
  while (w.text(IDT_LINK_NAME).empty() && std::chrono::steady_clock::now() < until) {
    pm::win::dispatchPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(w.text(IDT_LINK_NAME), "(Internal PRC)");
  EXPECT_EQ(w.text(IDE_LINK_DESCRIPTION), "Made by the stand-in");
  LinkBlock out = b;
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&out), nullptr);
  EXPECT_EQ(out.cContainment, 'I');
  // T is the TempDrive of the test workbench.
  EXPECT_TRUE(std::string(out.szPath).starts_with("T:\\"));
  EXPECT_TRUE(exists(out.szPath));
  closePage(b);
  EXPECT_TRUE(exists(out.szPath)) << "handed over by the query";
}

TEST_F(LinkDialogTest, AFileFoundOnAPageIsNeverDeleted) {
  LinkBlock b = linkBlock(owner_);
  b.ulKindSource = LINK_KINDS_CALLER;
  setKind(b, 0, "Programs", "*.EXE;", LINK_KIND_PLAINFILE);
  b.usKindCount = 1;
  HWND page = insertPage(b);
  pm::driver::traceMessages(notify_);
  Window w(page);
  pm::driver::chooseItem(w, IDL_LINK_KINDS, "Programs");
  pickFile("W:\\OBJ", "TOOL.EXE");
  w.click(IDB_LINK_FIND);
  EXPECT_EQ(notified(UM_LINK_TARGET), std::vector<std::string>{"W:\\OBJ\\TOOL.EXE"});
  pm::driver::stopTracing(notify_);
  closePage(b);
  EXPECT_TRUE(exists("W:\\OBJ\\TOOL.EXE")) << "a program of the user's, no object made here";
  // The path found stays in the block although the result is cancel, so a caller must go by
  // usResult and not by szPath.
  EXPECT_STREQ(b.szPath, "W:\\OBJ\\TOOL.EXE");
  EXPECT_EQ(+b.usResult, LINK_RESULT_CANCEL);
}

TEST_F(LinkDialogTest, APageStartsWithTheCallersLinkAndResetAndDefaultWork) {
  LinkBlock b = linkBlock(owner_);
  b.fNoneAllowed = 1;
  b.fHasLink = 1;
  std::strcpy(b.szPath, "W:\\OBJ\\REPORT.PRC");
  std::strcpy(b.szDescription, "the report");
  b.cContainment = 'E';
  // Creates notify_ early, so that tracing is on before insertPage makes the page post its first
  // UM_LINK_TARGET.
  notebook();
  pm::driver::traceMessages(notify_);
  HWND page = insertPage(b);
  auto posted = pm::driver::traced(notify_, {UM_LINK_TARGET});
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].mp1, MPFROMP(b.szPath));
  EXPECT_EQ(posted[0].mp2, MPFROMLONG(page));
  Window w(page);
  EXPECT_EQ(w.text(IDT_LINK_NAME), "REPORT.PRC");
  EXPECT_EQ(w.selection(IDL_LINK_KINDS), 1);
  w.click(IDB_LINK_DEFAULT);
  EXPECT_EQ(w.selection(IDL_LINK_KINDS), 0) << "None";
  EXPECT_EQ(w.text(IDT_LINK_NAME), "");
  EXPECT_EQ(w.text(IDE_LINK_DESCRIPTION), "");
  w.click(IDB_LINK_RESET);
  EXPECT_EQ(w.selection(IDL_LINK_KINDS), 1);
  EXPECT_EQ(w.text(IDT_LINK_NAME), "REPORT.PRC");
  // The text is the block's "the report" and not "The report process" from the file's header, so
  // Reset restores what the caller passed.
  EXPECT_EQ(w.text(IDE_LINK_DESCRIPTION), "the report");
  LinkBlock out = b;
  WinSendMsg(page, UM_PAGE_QUERY, MPFROMP(&out), nullptr);
  EXPECT_STREQ(out.szPath, "W:\\OBJ\\REPORT.PRC");
  EXPECT_STREQ(out.szDescription, "the report");
  pm::driver::stopTracing(notify_);
  closePage(b);
  EXPECT_TRUE(exists("W:\\OBJ\\REPORT.PRC"));
}

// --- dialog 1300 -------------------------------------------------------------------
class UserMessageTest : public msgtest::MessageTest {
 protected:
  // szName starts as "unchanged" so that a cancelled dialog can be seen to write nothing. Its 64
  // bytes hold the longest result, "UM_" with 32 characters and the null, 36 in all. The returned
  // pair copies the text before the array goes.
  std::pair<ULONG, std::string> run(pm::driver::DialogAction script) {
    char szName[64] = "unchanged";
    AddMessageBlock block{};
    block.fModal = 1;
    block.pszResult = szName;
    block.hmod = ztCommonModule();
    pm::driver::onDialog(DLG_ADDMESSAGE, std::move(script));
    ULONG rc = WinDlgBox(HWND_DESKTOP, owner_, AddNewMessageMsgProc, block.hmod, DLG_ADDMESSAGE, &block);
    return {rc, szName};
  }
  // The handle stays NULLHANDLE when the module is not loaded.
  static HMODULE ztCommonModule() {
    HMODULE hmod = NULLHANDLE;
    DosQueryModuleHandle("ZTCOMMON", &hmod);
    return hmod;
  }
};

TEST_F(UserMessageTest, AMessageNameIsPrefacedWithUmAndTakesNoBlank) {
  auto [rc, name] = run([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Add User-Defined Message");
    EXPECT_EQ(dlg.text(IDT_ADDMSG_LABEL), "Message ID text");
    EXPECT_EQ(dlg.text(IDT_ADDMSG_TEXT1), "This message will be prefaced with UM_.");
    EXPECT_EQ(dlg.text(IDT_ADDMSG_TEXT4), "generated code.");
    EXPECT_FALSE(dlg.enabled(IDB_ADDMSG_OK));
    dlg.typeInto(IDE_ADDMSG_NAME, " ");
    EXPECT_FALSE(dlg.enabled(IDB_ADDMSG_OK)) << "a blank alone is no name";
    dlg.type("MY MSG");
    // Both the blank typed alone before and the one inside "MY MSG" are dropped.
    EXPECT_EQ(dlg.text(IDE_ADDMSG_NAME), "MYMSG");
    dlg.enter();
  });
  EXPECT_EQ(rc, 1u);
  EXPECT_EQ(name, "UM_MYMSG");

  auto [rcLong, longName] = run([](Window& dlg) {
    dlg.typeInto(IDE_ADDMSG_NAME, std::string(33, 'X'));
    // The limit of 32 counts the typed text alone; with the prefix the result has 35 characters.
    EXPECT_EQ(dlg.text(IDE_ADDMSG_NAME), std::string(32, 'X'));
    dlg.click(IDB_ADDMSG_OK);
  });
  EXPECT_EQ(longName, "UM_" + std::string(32, 'X'));

  auto [rcCancel, kept] = run([](Window& dlg) {
    dlg.typeInto(IDE_ADDMSG_NAME, "GONE");
    dlg.click(IDB_ADDMSG_CANCEL);
  });
  EXPECT_EQ(rcCancel, 0u);
  EXPECT_EQ(kept, "unchanged");
}

TEST_F(UserMessageTest, AnEventNameStandsAsTyped) {
  // Target kind 2 switches the dialog from messages to events, and the name comes back without
  // "UM_".
  reopen(2);
  auto [rc, name] = run([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Add User-Defined Event");
    EXPECT_EQ(dlg.text(IDT_ADDMSG_LABEL), "Event text");
    EXPECT_EQ(dlg.text(IDT_ADDMSG_TEXT2), "user defined event.");
    EXPECT_EQ(dlg.text(IDT_ADDMSG_TEXT3), "");
    dlg.typeInto(IDE_ADDMSG_NAME, "MYMSG");
    dlg.enter();
  });
  EXPECT_EQ(rc, 1u);
  EXPECT_EQ(name, "MYMSG");
}

}  // namespace

namespace {

class LinkHelpTest : public msgtest::MessageTest {};

TEST_F(LinkHelpTest, TheModalDialogShowsItsPanelOnlyFromItsHelpButton) {
  HMODULE common = NULLHANDLE;
  DosQueryModuleHandle("ZTCOMMON", &common);
  HELPINIT init{};
  init.cb = sizeof init;
  init.idHelpTable = 9000;
  init.hmodHelpTableModule = common;
  char library[] = "ZTCMN.HLP";
  char title[] = "Help";
  init.pszHelpLibraryName = library;
  init.pszHelpWindowTitle = title;
  HWND help = WinCreateHelpInstance(hab_, &init);
  ASSERT_NE(help, NULLHANDLE);
  LinkBlock b{};
  b.hwndWorkbench = owner_;
  b.fModal = 1;
  b.hwndHelp = help;
  // An arbitrary number: the test checks only that the Help button asks for this same panel.
  b.ulHelpPanel = 4242;
  pm::driver::onDialog(DLG_LINK, [](Window& dlg) {
    dlg.focus(IDL_LINK_KINDS);
    dlg.help();
    // Help from the list may ask for another panel or for none; the loop passes in both cases.
    for (const auto& r : pm::driver::helpRequests()) EXPECT_NE(r.panel, 4242u) << "not from the list";
    dlg.click(IDB_LINK_HELP);
    // back() on an empty list is undefined, so this check must stop the script first.
    ASSERT_FALSE(pm::driver::helpRequests().empty());
    EXPECT_EQ(pm::driver::helpRequests().back().panel, 4242u);
    EXPECT_EQ(pm::driver::helpRequests().back().kind, pm::driver::HelpKind::DisplayPanel);
    dlg.escape();
  });
  InvokeGenericObjectLinkDialog(owner_, &b);
  EXPECT_EQ(+b.usResult, LINK_RESULT_CANCEL);
  // Destroyed only after the modal dialog that uses it has ended.
  WinDestroyHelpInstance(help);
}

}  // namespace
