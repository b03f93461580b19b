/*
 * Checks how ztCommonCloseFunction turns the flags of a CloseBlock into a question and an answer.
 * With prompting on, a handler registered beforehand runs inside the call, compares the dialog
 * with the expected one and leaves it; the call then returns the matching answer. With prompting
 * off, the tested flag sets are answered directly, except for an untitled object. The fixture
 * supplies the window of the object being closed, and block() builds the input for each call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/dialog_env.h"
#include "pages/closeprompt.h"

namespace {

using pm::driver::Window;

// These sentences are joined without a separator, so the trailing blanks keep them apart; kSelect
// ends a text and has none.
constexpr const char* kChanged = "Object data has changed.  ";
constexpr const char* kLinkage = "Object linkage style has changed.  ";
constexpr const char* kSelect = "Select an action to continue...";

// The flags of the objects the tests close.
constexpr ULONG kAsk = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED;
constexpr ULONG kAskNamed = kAsk | CLOSE_NAMED;
constexpr ULONG kAskUntitled = kAsk | CLOSE_UNTITLED;
// The linkage sets leave out CLOSE_SAVE_QUESTION; the linkage dialog is expected for them all the
// same.
constexpr ULONG kInternalize = CLOSE_TO_INTERNAL | CLOSE_LINKAGE_CHANGED;
constexpr ULONG kExternalize = CLOSE_TO_EXTERNAL | CLOSE_LINKAGE_CHANGED;
constexpr ULONG kSaveAndExternalize = kExternalize | CLOSE_DATA_CHANGED;

class ClosePromptTest : public dlgtest::DialogTest {
 protected:
  // The base comes first on the way up and last on the way down, so the object window lives
  // entirely within the environment DialogTest prepares.
  void SetUp() override {
    DialogTest::SetUp();
    // The window title matters: the linkage questions quote it after "within".
    object_ = WinCreateWindow(HWND_DESKTOP, "DLGTESTWINDOW", "Order panel", WS_VISIBLE, 0, 0, 300, 200, NULLHANDLE,
                              HWND_TOP, 5, nullptr, nullptr);
  }
  void TearDown() override {
    WinDestroyWindow(object_);
    DialogTest::TearDown();
  }

  // Starts from a zeroed block, so custom text, help handle and help panel are unset. The title
  // set here is what the dialog shows after "Closing".
  CloseBlock block(ULONG flags, USHORT noSave = 0, USHORT noSaveAs = 0) const {
    CloseBlock b{};
    b.hwndObject = object_;
    b.flClose = flags;
    std::strcpy(b.szTitle, "ORDERS.CNR");
    b.fNoSave = noSave;
    b.fNoSaveAs = noSaveAs;
    return b;
  }

  HWND object_ = NULLHANDLE;
};

struct DialogCase {
  const char* name;
  ULONG flags;
  USHORT noSave, noSaveAs;
  ULONG dialog;
  std::string text;
  USHORT defaultButton;
  // Lists just the buttons that must be disabled; the state of the others is not compared.
  std::vector<USHORT> disabled;
  USHORT press;  // 0 = Esc
  USHORT answer;
};

TEST_F(ClosePromptTest, TheQuestionIsComposedFromTheFlags) {
  // Save is the default for a named object and Save as for an untitled one; disabled buttons are
  // passed over, down to Discard. In the linkage dialog IDB_CLOSE_SAVE is the Continue button, and
  // its answer follows the direction flag. The "made external" case has no CLOSE_LINKAGE_CHANGED,
  // so its text lacks the leading sentence.
  const std::vector<DialogCase> cases = {
      {"untitled changed object",
       kAskUntitled,
       0,
       0,
       DLG_CLOSE,
       std::string(kChanged) + kSelect,
       IDB_CLOSE_SAVEAS,
       {},
       IDB_CLOSE_SAVEAS,
       CLOSE_ANSWER_SAVEAS},
      {"named changed object",
       kAskNamed,
       0,
       0,
       DLG_CLOSE,
       std::string(kChanged) + kSelect,
       IDB_CLOSE_SAVE,
       {},
       IDB_CLOSE_SAVE,
       CLOSE_ANSWER_SAVE},
      {"no save",
       kAsk,
       1,
       0,
       DLG_CLOSE,
       std::string(kChanged) + kSelect,
       IDB_CLOSE_SAVEAS,
       {IDB_CLOSE_SAVE},
       IDB_CLOSE_DISCARD,
       CLOSE_ANSWER_DISCARD},
      {"neither save",
       kAsk,
       1,
       1,
       DLG_CLOSE,
       std::string(kChanged) + kSelect,
       IDB_CLOSE_DISCARD,
       {IDB_CLOSE_SAVE, IDB_CLOSE_SAVEAS},
       0,
       CLOSE_ANSWER_CANCEL},
      {"made internal",
       kInternalize,
       0,
       0,
       DLG_CLOSE_LINKAGE,
       std::string(kLinkage) + "Select the Continue push button to internalize this object within Order panel",
       IDB_CLOSE_SAVE,
       {},
       IDB_CLOSE_SAVE,
       CLOSE_ANSWER_INTERNALIZE},
      {"changed and made external",
       kSaveAndExternalize,
       0,
       0,
       DLG_CLOSE_LINKAGE,
       std::string(kChanged) + kLinkage +
           "Select the Continue push button to save and externalize this object within Order panel",
       IDB_CLOSE_SAVE,
       {},
       IDB_CLOSE_SAVE,
       CLOSE_ANSWER_EXTERNALIZE},
      {"made external",
       CLOSE_TO_EXTERNAL,
       0,
       0,
       DLG_CLOSE_LINKAGE,
       "Select the Continue push button to externalize this object within  Order panel",
       IDB_CLOSE_SAVE,
       {},
       IDB_CLOSE_CANCEL,
       CLOSE_ANSWER_CANCEL},
  };
  for (const auto& c : cases) {
    CloseBlock b = block(c.flags, c.noSave, c.noSaveAs);
    pm::driver::onDialog(c.dialog, [&](Window& dlg) {
      EXPECT_EQ(dlg.title(), "Closing ORDERS.CNR") << c.name;
      EXPECT_EQ(dlg.text(IDT_CLOSE_TEXT), c.text) << c.name;
      EXPECT_EQ(dlg.defaultButton(), c.defaultButton) << c.name;
      for (USHORT id : c.disabled) EXPECT_FALSE(dlg.enabled(id)) << c.name << " " << id;
      EXPECT_NE(dlg.staticHandle(IDI_CLOSE_ICON), 0u) << "the question-mark icon";
      if (c.press)
        dlg.click(c.press);
      else
        dlg.escape();
    });
    EXPECT_EQ(ztCommonCloseFunction(owner_, &b), c.answer) << c.name;
    EXPECT_EQ(b.hwndHelp, NULLHANDLE) << c.name;
    // The function writes the help panel into the caller's block, and the panel follows the dialog
    // chosen.
    EXPECT_EQ(b.ulHelpPanel, c.dialog == DLG_CLOSE ? ULONG{HLP_CLOSE_PANEL} : ULONG{HLP_CLOSE_LINKAGE_PANEL}) << c.name;
  }
}

// The default button the flags pick may be disabled; Enter must still answer
// with an enabled button: "~Save" when it is enabled, else "~Discard".
TEST_F(ClosePromptTest, EnterPressesAnEnabledDefaultButton) {
  struct Case {
    const char* name;
    ULONG flags;
    USHORT noSave, noSaveAs;
    USHORT defaultButton;
    USHORT answer;
  };
  // An untitled object would get Save as. With fNoSaveAs set the default moves to Save, and with
  // both set to Discard; the named object keeps Save, which is still enabled.
  for (const Case& c : {Case{"untitled, no save as", kAskUntitled, 0, 1, IDB_CLOSE_SAVE, CLOSE_ANSWER_SAVE},
                        Case{"untitled, no save", kAskUntitled, 1, 0, IDB_CLOSE_SAVEAS, CLOSE_ANSWER_SAVEAS},
                        Case{"untitled, neither", kAskUntitled, 1, 1, IDB_CLOSE_DISCARD, CLOSE_ANSWER_DISCARD},
                        Case{"named, no save as", kAskNamed, 0, 1, IDB_CLOSE_SAVE, CLOSE_ANSWER_SAVE}}) {
    CloseBlock b = block(c.flags, c.noSave, c.noSaveAs);
    pm::driver::onDialog(DLG_CLOSE, [&](Window& dlg) {
      EXPECT_EQ(dlg.defaultButton(), c.defaultButton) << c.name;
      EXPECT_TRUE(dlg.enabled(c.defaultButton)) << c.name;
      EXPECT_EQ(dlg.focusId(), c.defaultButton) << c.name;
      dlg.enter();
    });
    EXPECT_EQ(ztCommonCloseFunction(owner_, &b), c.answer) << c.name;
    // No script left over shows that the dialog did open, so the answer came from Enter and not
    // straight from the flags.
    EXPECT_EQ(pm::driver::pendingScripts(), 0u) << c.name;
  }
}

TEST_F(ClosePromptTest, ACustomQuestionReplacesTheComposedOne) {
  CloseBlock b = block(kAsk);
  b.fCustomText = 1;
  std::strcpy(b.szCustomText, "Keep the changes to the orders?");
  pm::driver::onDialog(DLG_CLOSE, [](Window& dlg) {
    EXPECT_EQ(dlg.text(IDT_CLOSE_TEXT), "Keep the changes to the orders?");
    // Closing the window counts as Cancel, the same as Esc.
    dlg.close();
  });
  EXPECT_EQ(ztCommonCloseFunction(owner_, &b), CLOSE_ANSWER_CANCEL);
}

TEST_F(ClosePromptTest, WithoutPromptingTheWorkbenchAnswersWhereItCan) {
  // The false argument switches prompting off for the rest of this test.
  open(dlgtest::workbenchIni(5, false));
  struct Case {
    ULONG flags;
    USHORT noSave, noSaveAs;
    USHORT answer;
  };
  // No handler is registered for these. Changed data is answered with Save, or with Discard when
  // fNoSave is set; the linkage sets are answered by their direction.
  for (const Case& c : {Case{kAskNamed, 0, 0, CLOSE_ANSWER_SAVE}, Case{CLOSE_DATA_CHANGED, 1, 0, CLOSE_ANSWER_DISCARD},
                        Case{kAsk, 1, 1, CLOSE_ANSWER_DISCARD}, Case{kInternalize, 0, 0, CLOSE_ANSWER_INTERNALIZE},
                        Case{kExternalize, 0, 0, CLOSE_ANSWER_EXTERNALIZE}}) {
    CloseBlock b = block(c.flags, c.noSave, c.noSaveAs);
    EXPECT_EQ(ztCommonCloseFunction(owner_, &b), c.answer) << std::hex << c.flags;
  }
  EXPECT_EQ(pm::driver::pendingScripts(), 0u);

  // Save as needs a name: an untitled object still gets the dialog.
  CloseBlock untitled = block(kAskUntitled);
  pm::driver::onDialog(DLG_CLOSE, [](Window& dlg) { dlg.click(IDB_CLOSE_DISCARD); });
  EXPECT_EQ(ztCommonCloseFunction(owner_, &untitled), CLOSE_ANSWER_DISCARD);
}

}  // namespace
