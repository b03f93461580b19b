/*
 * Drives the logic page as a user would, by keys and clicks, and checks both its controls and the
 * EditorBlock it was loaded from. Loading copies the block into the page, and UM_PAGE_QUERY writes
 * the page back into the block, so edits stay out of the block until a query is sent. The fixture
 * first prepares the W: folders, an editor program, a code object and a notebook, and each test
 * then inserts its own page. Create and Edit take one of two routes, chosen by the ini text: the
 * User Code Designer when a user code class is configured, otherwise the external editor, whose
 * log shows the arguments it got.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "objdesigner_ids.h"
#include "pages/closeprompt.h"
#include "pages/logicpage.h"
#include "pickers/filepicker.h"
#include "pickers/selectors.h"
#include "selector_env.h"
#include "zts_start.h"

namespace {

using pm::driver::Window;

std::string ini(bool userCodeClass) {
  std::string text =
      "[Workbench]\nDrive=W\nTempDrive=T\nEdition=5\nWorkingDir=W:\\WORK\\\nEditor=W:\\BIN\\EDITOR.EXE\n";
  if (userCodeClass) text += "\n[Class User Code]\nModule=ZTUDC\nExtension=UDC\nDirectories=W:\\CODE\nFile=1\n";
  return text;
}

class LogicPageTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override { reopen(true); }
  // Replaces the whole environment, so a test can switch the user code class off after SetUp has
  // switched it on. Pages inserted before the call belong to the old notebook and must not be used
  // afterwards.
  void reopen(bool userCodeClass) {
    open(ini(userCodeClass));
    std::filesystem::create_directories(hostFolder() / "CODE");
    std::filesystem::create_directories(hostFolder() / "BIN");
    // The ini names W:\BIN\EDITOR.EXE, which the start code finds as this host file; removing it
    // makes the start fail. Overwriting lets a second reopen succeed where the program is already
    // in place.
    std::filesystem::copy_file(ZT_EDITOR_PROGRAM, hostFolder() / "BIN" / "editor",
                               std::filesystem::copy_options::overwrite_existing);
    zttest::ObjectSpec code;
    code.description = "Start-up code";
    ASSERT_TRUE(zttest::writeObject("W:\\CODE\\INIT.UDC", code));
    if (book_) WinDestroyWindow(book_);
    book_ =
        WinCreateWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 600, 400, owner_, HWND_TOP, 77, nullptr, nullptr);
  }
  void TearDown() override {
    // Allocation failures are switched off first, so a test that stopped early cannot disturb the
    // teardown or the next test.
    pm::failAllocations(0, 0);
    if (book_) WinDestroyWindow(book_);
    book_ = NULLHANDLE;
    dlgtest::DialogTest::TearDown();
  }

  // The loader fills in ulPageId and hwndPage of the block; the returned Window wraps that handle,
  // so it is valid only while the page exists.
  Window insert(EditorBlock& b, bool post = false) {
    char status[] = "Logic", tab[] = "Logic";
    ULONG id = post ? ztLoadPostLogicPage(&b, book_, book_, owner_, 0, ZTS_PAGE_LAST, status, tab)
                    : ztLoadPreLogicPage(&b, book_, book_, owner_, 0, ZTS_PAGE_LAST, status, tab);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(b.ulPageId, id);
    return Window(b.hwndPage);
  }

  // Home followed by Shift+End selects the old name, so the typed text replaces it. Because the
  // text arrives as keystrokes, the field's own filtering applies.
  static void retype(const Window& page, const std::string& text) {
    page.focus(IDE_LOGIC_FILE);
    page.press(VK_HOME);
    page.press(VK_END, KC_SHIFT);
    page.type(text);
  }

  static std::string code(const Window& page) {
    return pm::driver::mleText(WinWindowFromID(page.hwnd(), IDM_LOGIC_CODE));
  }

  // Serves the page's messages until the field shows something else.
  void waitForFileText(const Window& page, const std::string& before) {
    // A timeout is not reported here: the loop just ends after 30 seconds and the caller's check
    // of the field fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QMSG qmsg{};
    while (page.text(IDE_LOGIC_FILE) == before && std::chrono::steady_clock::now() < deadline) {
      // Peeking does not block on an empty queue, so the deadline is still checked when no message
      // comes.
      if (WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab_, &qmsg);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Waits for the last started editor to end before reading, so its line is complete. The log
  // keeps the lines of earlier runs, each holding the argument count and then the argument in
  // brackets.
  std::string editorLog() {
    int exitCode = -1;
    EXPECT_EQ(pm::dos::waitProgram(zts::lastStartedProcess(), &exitCode), NO_ERROR);
    EXPECT_EQ(exitCode, 0);
    std::ifstream in(hostFolder() / "EDITOR.LOG");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  HWND book_ = NULLHANDLE;
};

TEST_F(LogicPageTest, PreAndPostPagesShowTheirTextsAndTheBlock) {
  EditorBlock pre{};
  std::strcpy(pre.szNote, "Runs first");
  Window page = insert(pre);
  EXPECT_EQ(page.text(IDT_LOGIC_LABEL), "Pre-logic internal file");
  EXPECT_EQ(page.text(IDG_LOGIC_FILE), "Pre-logic external file");
  EXPECT_EQ(page.text(IDT_LOGIC_NOTE), "Runs first");
  EXPECT_STREQ(pre.szFilter, "*.UDC");
  EXPECT_STREQ(pre.szPickerTitle, "Select a Pre-logic File");
  EXPECT_FALSE(page.enabled(IDB_LOGIC_EDIT));

  EditorBlock post{};
  // The text has 13 characters; a length of 6 cuts it after the first semicolon, so the page shows
  // only "x = 1;".
  post.pText.set(seltest::arenaText("x = 1;\ny = 2;"));
  post.ulTextLength = 6;  // the length decides, not the terminator
  std::strcpy(post.szDirectory, "D:\\CODE\\");
  std::strcpy(post.szFileName, "INIT.UDC");
  Window second = insert(post, true);
  EXPECT_EQ(second.text(IDT_LOGIC_LABEL), "Post-logic internal file");
  EXPECT_STREQ(post.szPickerTitle, "Select a Post-logic File");
  EXPECT_EQ(code(second), "x = 1;");
  EXPECT_EQ(second.text(IDE_LOGIC_FILE), "D:\\CODE\\INIT.UDC") << "a query gives both parts back";
  EXPECT_TRUE(second.enabled(IDB_LOGIC_EDIT));
  // No query has replaced this text, so the test still owns it and frees it. Clearing the pointer
  // keeps the block from naming freed memory while the page is destroyed.
  DosFreeMem(post.pText.get());
  post.pText.set(nullptr);
  WinDestroyWindow(post.hwndPage);
}

TEST_F(LogicPageTest, QueriesSplitTheFileAndReleaseTheOldText) {
  EditorBlock b{};
  Window page = insert(b);
  page.typeInto(IDM_LOGIC_CODE, "call init;");
  // The split falls after the last backslash: the directory keeps it as "D:\CODE\" and the name is
  // "INIT.UDC".
  retype(page, "D:\\CODE\\INIT.UDC");
  EXPECT_TRUE(page.enabled(IDB_LOGIC_EDIT));
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
  EXPECT_EQ(b.ulTextLength, 10u);
  ASSERT_TRUE(b.pText);
  EXPECT_EQ(std::string(b.pText.get(), b.ulTextLength), "call init;");
  EXPECT_STREQ(b.szFileName, "INIT.UDC");
  EXPECT_STREQ(b.szDirectory, "D:\\CODE\\");

  // A bare name is a file name with an empty directory; blanks are refused.
  retype(page, "MY CODE.UDC");
  EXPECT_EQ(page.text(IDE_LOGIC_FILE), "MYCODE.UDC");
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
  EXPECT_STREQ(b.szFileName, "MYCODE.UDC");
  EXPECT_STREQ(b.szDirectory, "");

  // Without memory for the new text the block keeps the old one.
  char* before = b.pText.get();
  page.focus(IDM_LOGIC_CODE);
  page.type(" more;");
  // The failure is armed only around the query, so typing and the later checks allocate normally.
  // The box opens inside WinSendMsg, which is why its answer has to be queued beforehand.
  pm::failAllocations(0, 1);
  pm::driver::answerMessageBox(MBID_OK);
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
  pm::failAllocations(0, 0);
  EXPECT_EQ(b.pText.get(), before);
  EXPECT_EQ(b.ulTextLength, 10u);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"Unable to allocate memory"});

  // Emptied and queried twice: length 0 and no text, released once.
  page.click(IDB_LOGIC_DEFAULT);
  EXPECT_EQ(code(page), "");
  EXPECT_EQ(page.text(IDE_LOGIC_FILE), "");
  EXPECT_FALSE(page.enabled(IDB_LOGIC_EDIT));
  for (int i = 0; i < 2; ++i) {
    WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
    EXPECT_EQ(b.ulTextLength, 0u);
    EXPECT_FALSE(b.pText);
    EXPECT_STREQ(b.szFileName, "");
  }
  // Reset shows the block again.
  page.typeInto(IDM_LOGIC_CODE, "lost");
  page.click(IDB_LOGIC_RESET);
  EXPECT_EQ(code(page), "");
}

TEST_F(LogicPageTest, WithoutAUserCodeClassTheEditorGetsTheFieldAsOneArgument) {
  reopen(false);
  EditorBlock b{};
  Window page = insert(b);
  page.click(IDB_LOGIC_CREATE);
  EXPECT_EQ(editorLog(), "1 []\n") << "Create: one empty argument";
  retype(page, "W:\\CODE\\INIT.UDC");
  page.click(IDB_LOGIC_EDIT);
  // The first line is left from Create; only the second belongs to this click.
  EXPECT_EQ(editorLog(), "1 []\n1 [W:\\CODE\\INIT.UDC]\n");

  // An editor program that cannot be started is reported.
  std::filesystem::remove(hostFolder() / "BIN" / "editor");
  pm::driver::answerMessageBox(MBID_OK);
  page.click(IDB_LOGIC_CREATE);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "Unable to start the icon editor.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Error");
}

TEST_F(LogicPageTest, EditWithTheUserCodeDesignerTakesItsAnswer) {
  EditorBlock b{};
  Window page = insert(b);
  retype(page, "W:\\CODE\\INIT.UDC");
  // Scripts are registered before the click that opens their dialog, and for any thread because
  // the designer need not run on the test's thread.
  pm::driver::onDialog(
      DLG_OBJDESIGNER,
      [](Window& dlg) {
        EXPECT_EQ(dlg.title(), "User Code Designer - (INIT.UDC)");
        dlg.focus(IDE_DSN_DESCRIPTION);
        dlg.press(VK_END);
        dlg.type(" changed");
        // The changed description makes closing raise a save prompt, so its answer must be in
        // place before dlg.close().
        pm::driver::onDialog(
            DLG_CLOSE, [](Window& prompt) { prompt.click(IDB_CLOSE_SAVE); }, pm::driver::kAnyThread);
        dlg.close();
      },
      pm::driver::kAnyThread);
  page.click(IDB_LOGIC_EDIT);
  // The click returns before the designer has answered; the answer arrives through this thread's
  // messages, which must therefore be served.
  waitForFileText(page, "W:\\CODE\\INIT.UDC");
  EXPECT_EQ(page.text(IDE_LOGIC_FILE), "INIT.UDC") << "the designer's answer: the file-name part";
  EXPECT_TRUE(page.enabled(IDB_LOGIC_EDIT));
  char name[300] = {};
  EXPECT_EQ(WinFindAtom(WinQuerySystemAtomTable(), "E#W:\\CODE\\INIT.UDC"), 0u) << "the atom is deleted";
  (void)name;

  // Create opens the designer on a new object; closing it unchanged answers 0.
  pm::driver::onDialog(
      DLG_OBJDESIGNER,
      [](Window& dlg) {
        EXPECT_EQ(dlg.title(), "User Code Designer - (untitled)");
        dlg.close();
      },
      pm::driver::kAnyThread);
  page.click(IDB_LOGIC_CREATE);
  // An answer of 0 leaves the field as it was, so there is no change of text to wait for. The loop
  // watches for the designer's script to be used up instead.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  QMSG qmsg{};
  while (pm::driver::pendingScripts(pm::driver::kAnyThread) && std::chrono::steady_clock::now() < deadline) {
    if (WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
      WinDispatchMsg(hab_, &qmsg);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(page.text(IDE_LOGIC_FILE), "INIT.UDC");
}

TEST_F(LogicPageTest, FindPutsTheChosenFileIntoTheField) {
  EditorBlock b{};
  Window page = insert(b);
  pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
    EXPECT_EQ(picker.title(), "Select a Pre-logic File");
    auto dirs = picker.items(IDL_PICK_DIRS);
    // The entry is looked up by its text, so the test does not depend on the order of the
    // directory list.
    auto at = std::find(dirs.begin(), dirs.end(), "W:\\CODE");
    ASSERT_NE(at, dirs.end());
    pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
    // The name is typed without an extension; the expected result shows that the picker adds .UDC
    // and the directory.
    picker.typeInto(IDE_PICK_NAME, "INIT");
    picker.click(IDB_PICK_OK);
  });
  page.click(IDB_LOGIC_FIND);
  EXPECT_EQ(page.text(IDE_LOGIC_FILE), "W:\\CODE\\INIT.UDC");
  EXPECT_TRUE(page.enabled(IDB_LOGIC_EDIT));
}

}  // namespace
