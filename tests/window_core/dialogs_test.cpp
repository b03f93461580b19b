// Dialogs from templates, the dialog manager's keys, the order of what a
// click or a key sends, modal nesting, cross-thread sends into a modal loop,
// message boxes, and what the driver reports when a test would hang.
#include <algorithm>
#include <future>
#include <thread>

#include "harness.h"

namespace {

using namespace wintest;
using pm::driver::Window;

// Dialog templates are built in memory from these ids, opened with testDlgProc and driven by
// scripts. A script is registered before the modal call, because that call does not return until
// the dialog has ended; the script runs inside it. The procedure writes what it receives to the
// list seen, and the tests compare that list, the dialog's result and the focus afterwards.
constexpr USHORT ID_NAME = 101;
constexpr USHORT ID_OTHER = 102;
constexpr USHORT ID_LABEL = 103;
constexpr USHORT ID_APPLY = 3;
constexpr USHORT ID_NEST = 10;
constexpr ULONG UM_FROM_WORKER = WM_USER + 50;
constexpr USHORT IDM_ENTERFILE = 8404;

// What the test dialog procedure saw, as readable lines.
std::vector<std::string> seen;

// A second value of 0 is left out, so line("COMMAND", 1) gives "COMMAND 1". Expected lines are
// built with the same function and follow the same rule.
std::string line(const char* what, ULONG a, ULONG b = 0) {
  return std::string(what) + " " + std::to_string(a) + (b ? " " + std::to_string(b) : "");
}

// Passed as the create parameter. The dialog keeps the pointer for as long as it lives, so the
// struct must outlive it.
struct DlgParams {
  BOOL initResult = FALSE;
  USHORT focusAtInit = 0;  // with initResult TRUE: where the procedure puts the focus
  HMODULE hmod = 0;
  int depth = 0;  // nested dialogs still to open with ID_NEST
  // Receives the result of each nested dialog as it returns; null when the test does not want
  // them.
  std::vector<ULONG>* ended = nullptr;
};

// Logs what arrives and ends the dialog on OK and Apply. Other commands, such as Cancel, fall
// through to WinDefDlgProc, which dismisses the dialog with the command's id as result.
MRESULT testDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* p = static_cast<DlgParams*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG: {
      // The user word is not set yet when WM_INITDLG comes, so the parameters are taken from mp2
      // and stored for later messages.
      p = static_cast<DlgParams*>(PVOIDFROMMP(mp2));
      WinSetWindowPtr(hwnd, QWL_USER, p);
      // mp1 is the window that is to get the focus by default; its id is logged.
      seen.push_back(line("INITDLG", WinQueryWindowUShort(static_cast<HWND>(LONGFROMMP(mp1)), QWS_ID)));
      if (p && p->focusAtInit) WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, p->focusAtInit));
      // TRUE says that the procedure has placed the focus itself. With FALSE the default control
      // gets it, even if WinSetFocus was called above.
      return MRFROMLONG(p ? p->initResult : FALSE);
    }
    case WM_CONTROL:
      seen.push_back(line("CONTROL", SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
      return nullptr;
    case WM_COMMAND: {
      const USHORT id = SHORT1FROMMP(mp1);
      seen.push_back(line("COMMAND", id));
      if (id == DID_OK || id == ID_APPLY) {
        WinDismissDlg(hwnd, id);
        return nullptr;
      }
      // Returning here keeps the dialog open; the default procedure would end it on this command
      // too.
      if (id == IDM_ENTERFILE) return nullptr;
      if (id == ID_NEST && p && p->depth > 0) {
        // A copy on the stack is enough, because WinDlgBox returns after the inner dialog is gone.
        // It passes on hmod and ended, with one level less to go.
        DlgParams inner = *p;
        inner.depth = p->depth - 1;
        // Turns the remaining depth into a dialog id. From 601 with depth 4, inner.depth is 3 and
        // the id is 601 + 2 - 1 = 602; when inner.depth reaches 0 it is 605.
        ULONG r = WinDlgBox(HWND_DESKTOP, hwnd, testDlgProc, p->hmod, 601 + (5 - inner.depth) - 1, &inner);
        if (p->ended) p->ended->push_back(r);
        return nullptr;
      }
      break;
    }
    case WM_HELP:
      seen.push_back(line("HELP", SHORT1FROMMP(mp1)));
      return nullptr;
    case UM_FROM_WORKER:
      WinSetDlgItemText(hwnd, ID_NAME, static_cast<const char*>(PVOIDFROMMP(mp1)));
      // Posted, not acted on here, so that the reply 7 goes back to the sending thread first and
      // the dialog ends later, from its own queue. The text pointer in mp1 holds meanwhile,
      // because the sender waits for the reply.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
      return MRFROMLONG(7);
    case WM_DESTROY:
      seen.push_back("DESTROY");
      break;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

DialogItem entry(USHORT id, std::vector<std::string> extra = {}) {
  std::vector<std::string> styles{"WS_VISIBLE", "WS_TABSTOP", "ES_MARGIN"};
  styles.insert(styles.end(), extra.begin(), extra.end());
  return control("ENTRYFIELD", "", id, styles);
}
DialogItem button(const char* kind, std::string text, USHORT id, std::vector<std::string> extra = {}) {
  std::vector<std::string> styles{"WS_VISIBLE"};
  styles.insert(styles.end(), extra.begin(), extra.end());
  return control(kind, std::move(text), id, styles);
}

// Dialog 500: a name field, another field, a label, OK (default), Cancel and Apply.
DialogTemplate nameDialog(USHORT id = 500) {
  // The order of the items is the tab order. The label comes first but is no tab stop, so the name
  // field is the first control to be offered the focus.
  return dialog(id, "Name",
                {control("LTEXT", "~Name:", ID_LABEL, {"WS_VISIBLE"}), entry(ID_NAME), entry(ID_OTHER),
                 button("DEFPUSHBUTTON", "~OK", DID_OK), button("PUSHBUTTON", "Cancel", DID_CANCEL),
                 button("PUSHBUTTON", "~Apply", ID_APPLY)});
}

// Puts the templates shared by these tests into one module. A test picks a dialog by its id and
// opens it with run().
class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The list is global and would otherwise carry lines over from the test before.
    seen.clear();
    ModuleContents c;
    c.dialogs.push_back(nameDialog());
    // 510: no default button, for key routing of a subclassed field.
    c.dialogs.push_back(dialog(510, "Plain", {entry(ID_NAME), button("PUSHBUTTON", "Cancel", DID_CANCEL)}));
    // 520: tab order with a disabled, a hidden and a non-tab-stop control.
    c.dialogs.push_back(
        dialog(520, "Tabs",
               {entry(ID_NAME), control("LTEXT", "x", ID_LABEL, {"WS_VISIBLE"}), entry(ID_OTHER, {"WS_DISABLED"}),
                button("DEFPUSHBUTTON", "~OK", DID_OK), control("PUSHBUTTON", "Hidden", ID_APPLY, {})}));
    // 540: a group of three radio buttons (the third disabled), then a new group.
    c.dialogs.push_back(
        dialog(540, "Radios",
               {button("AUTORADIOBUTTON", "~One", 201, {"WS_GROUP"}), button("AUTORADIOBUTTON", "~Two", 202),
                button("AUTORADIOBUTTON", "T~hree", 203, {"WS_DISABLED"}),
                button("DEFPUSHBUTTON", "~OK", DID_OK, {"WS_GROUP"})}));
    // This template and the next are accepted into the module; the unknown class and the unknown
    // style are reported when the dialog is opened.
    c.dialogs.push_back(dialog(530, "Broken", {control("NOSUCHCLASS", "", 1, {"WS_VISIBLE"})}));
    c.dialogs.push_back(dialog(531, "Broken style", {control("PUSHBUTTON", "", 1, {"BS_NOSUCHSTYLE"})}));
    // The ids must stay consecutive, because testDlgProc calculates the id of the next level.
    for (USHORT level = 601; level <= 605; ++level)
      c.dialogs.push_back(
          dialog(level, "Level " + std::to_string(level - 600),
                 {entry(ID_NAME), button("PUSHBUTTON", "~Deeper", ID_NEST), button("DEFPUSHBUTTON", "~OK", DID_OK)}));
    hmod = makeModule(c);
  }
  // The default parameters live in this frame, which outlasts the dialog since the call is modal.
  // The module handle is filled in here in either case.
  ULONG run(ULONG id, DlgParams* p = nullptr) {
    DlgParams local;
    if (!p) p = &local;
    p->hmod = hmod;
    return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, hmod, id, p);
  }
  HMODULE hmod = 0;
};

TEST_F(DialogTest, InitDlgGetsTheCreateParamsAndItsResultDecidesTheFocus) {
  // The third case sets the focus but returns FALSE, so the name field gets it after all.
  struct Case {
    BOOL initResult;
    USHORT focusAtInit;
    USHORT expectedFocus;
  } cases[] = {{FALSE, 0, ID_NAME}, {TRUE, ID_OTHER, ID_OTHER}, {FALSE, ID_OTHER, ID_NAME}};
  for (const auto& c : cases) {
    seen.clear();
    DlgParams p;
    p.initResult = c.initResult;
    p.focusAtInit = c.focusAtInit;
    USHORT focus = 0;
    // Capturing locals by reference works because the script runs within run(), while they still
    // exist.
    pm::driver::onDialog(500, [&](Window& w) {
      focus = w.focusId();
      w.click(DID_OK);
    });
    EXPECT_EQ(run(500, &p), DID_OK);
    EXPECT_EQ(focus, c.expectedFocus) << "WM_INITDLG returned " << c.initResult;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), line("INITDLG", ID_NAME)) << "mp1 proposes the first tab stop";
    EXPECT_EQ(seen.back(), "DESTROY");
  }
}

TEST_F(DialogTest, ABrokenOrMissingTemplateFailsWithALastError) {
  struct Case {
    ULONG id;
    ERRORID error;
  } cases[] = {{999, PMERR_RESOURCE_NOT_FOUND}, {530, PMERR_INVALID_TEMPLATE}, {531, PMERR_INVALID_TEMPLATE}};
  for (const auto& c : cases) {
    // Reading the last error also clears it, so the value read after run() belongs to this case.
    WinGetLastError(hab);
    EXPECT_EQ(run(c.id), DID_ERROR) << c.id;
    const ERRORID e = WinGetLastError(hab);
    EXPECT_EQ(e, c.error) << c.id;
    EXPECT_GT(static_cast<LONG>(e), 0) << "callers return the negated code";
  }
  EXPECT_TRUE(seen.empty()) << "no dialog procedure ran";
}

TEST_F(DialogTest, ClickingAButtonEndsTheFieldsFocusBeforeTheCommand) {
  pm::driver::onDialog(500, [&](Window& w) {
    w.typeInto(ID_NAME, "ab");
    // Removes the lines from opening the dialog and typing, which leaves exactly what the click
    // causes.
    seen.clear();
    w.click(ID_APPLY);
  });
  EXPECT_EQ(run(500), ID_APPLY);
  const std::vector<std::string> expected = {line("CONTROL", ID_NAME, EN_KILLFOCUS), line("COMMAND", ID_APPLY),
                                             "DESTROY"};
  EXPECT_EQ(seen, expected);
}

TEST_F(DialogTest, TypingSendsAChangePerCharacter) {
  std::string text;
  pm::driver::onDialog(500, [&](Window& w) {
    w.focus(ID_NAME);
    seen.clear();
    w.type("Ab");
    text = w.text(ID_NAME);
    w.click(DID_OK);
  });
  run(500);
  EXPECT_EQ(text, "Ab");
  // The click on OK adds lines after the two changes, so the list is checked for a minimum size
  // and the first two entries are compared.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], line("CONTROL", ID_NAME, EN_CHANGE));
  EXPECT_EQ(seen[1], line("CONTROL", ID_NAME, EN_CHANGE));
}

TEST_F(DialogTest, DialogKeysEnterEscapeAndTheFocusedButton) {
  struct Case {
    const char* what;
    USHORT focus;
    USHORT vkey;
    ULONG result;
  } cases[] = {
      {"Enter in a field presses the default button", ID_NAME, VK_NEWLINE, DID_OK},
      {"numeric Enter likewise", ID_NAME, VK_ENTER, DID_OK},
      {"Enter on a push button presses that button", ID_APPLY, VK_NEWLINE, ID_APPLY},
      {"Esc sends the cancel command, which ends the dialog by default", ID_NAME, VK_ESC, DID_CANCEL},
  };
  // The key under test ends the dialog, so each case opens a new one and registers a new script.
  for (const auto& c : cases) {
    seen.clear();
    pm::driver::onDialog(500, [&](Window& w) {
      w.focus(c.focus);
      w.press(c.vkey);
    });
    EXPECT_EQ(run(500), c.result) << c.what;
  }
}

TEST_F(DialogTest, TabSkipsStaticDisabledAndHiddenControls) {
  std::vector<USHORT> order;
  pm::driver::onDialog(520, [&](Window& w) {
    // Two controls are left to stop at: the name field and OK. The focus starts on the name field,
    // tabs to OK, wraps to the name field, and goes back round to OK with the back tab.
    order.push_back(w.focusId());
    for (int i = 0; i < 2; ++i) {
      w.tab();
      order.push_back(w.focusId());
    }
    w.press(VK_BACKTAB);
    order.push_back(w.focusId());
    w.click(DID_OK);
  });
  run(520);
  EXPECT_EQ(order, (std::vector<USHORT>{ID_NAME, DID_OK, ID_NAME, DID_OK}));
}

TEST_F(DialogTest, ArrowsMoveInsideTheGroupAndPressTheRadioButtonReached) {
  std::vector<std::pair<USHORT, USHORT>> steps;  // (focus, checked button of the group)
  pm::driver::onDialog(540, [&](Window& w) {
    // Notes focus and checked button together, since an arrow key has to move both. A checked
    // value of 0 would mean that no button of the group is set.
    auto note = [&] {
      USHORT checked = 0;
      for (USHORT id : {201, 202, 203})
        if (w.checked(id)) checked = id;
      steps.emplace_back(w.focusId(), checked);
    };
    w.click(201);
    note();
    // From 201, Down goes to 202. The next Down skips the disabled 203 and wraps to 201, and Up
    // wraps the other way, to 202.
    for (USHORT vk : {VK_DOWN, VK_DOWN, VK_UP}) {
      w.press(vk);
      note();
    }
    w.click(DID_OK);
  });
  run(540);
  const std::vector<std::pair<USHORT, USHORT>> expected = {{201, 201}, {202, 202}, {201, 201}, {202, 202}};
  EXPECT_EQ(steps, expected) << "the disabled third button is skipped and the group wraps round";
}

PFNWP oldEntryProc = nullptr;
// Drops blanks and turns the release of Enter into a command for the dialog. Enter itself still
// goes on to the field's own procedure.
MRESULT noBlanksEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) {
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    if ((fs & KC_VIRTUALKEY) && vk == VK_SPACE) return MRFROMLONG(0);
    // Both Enter keys count, and the command is posted on release, so it comes after the dialog
    // has dealt with the key going down.
    if ((fs & KC_VIRTUALKEY) && (fs & KC_KEYUP) && (vk == VK_ENTER || vk == VK_NEWLINE))
      WinPostMsg(WinQueryWindow(hwnd, QW_PARENT), WM_COMMAND, MPFROMSHORT(IDM_ENTERFILE), nullptr);
  }
  return oldEntryProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, ASubclassedFieldSwallowsBlanksAndActsOnEnterKeyUp) {
  std::string text;
  pm::driver::onDialog(510, [&](Window& w) {
    // The field exists only once the dialog is open, so it is subclassed from within the script,
    // before the first key.
    oldEntryProc = WinSubclassWindow(w.item(ID_NAME), noBlanksEntryProc);
    w.typeInto(ID_NAME, "a b c");
    text = w.text(ID_NAME);
    seen.clear();
    w.enter();
    w.escape();
  });
  EXPECT_EQ(run(510), DID_CANCEL);
  EXPECT_EQ(text, "abc");
  // Enter going down reaches the dialog (no default button: nothing); its
  // key-up makes the field post its command.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], line("COMMAND", IDM_ENTERFILE));
  EXPECT_EQ(seen[1], line("COMMAND", DID_CANCEL));
}

TEST_F(DialogTest, CloseFromTheSystemMenuPostsTheCancelCommand) {
  pm::driver::onDialog(500, [](Window& w) { w.close(); });
  EXPECT_EQ(run(500), DID_CANCEL);
  // Closing does not end the dialog directly: the cancel command passes through the dialog
  // procedure first, which could have handled it.
  EXPECT_NE(std::find(seen.begin(), seen.end(), line("COMMAND", DID_CANCEL)), seen.end());
}

TEST_F(DialogTest, FiveNestedModalDialogsAreDrivenInOrder) {
  std::vector<ULONG> ended;
  std::vector<USHORT> focusAfterReturn;
  for (ULONG level = 601; level <= 605; ++level) {
    // The level is captured by value, as the loop has moved on by the time the script runs.
    pm::driver::onDialog(level, [&, level](Window& w) {
      if (level < 605) {
        // Does not return until the nested dialog has ended, so the focus read next is the one
        // restored in this dialog.
        w.click(ID_NEST);
        focusAfterReturn.push_back(w.focusId());
      }
      w.click(DID_OK);
    });
  }
  DlgParams p;
  p.depth = 4;
  p.ended = &ended;
  EXPECT_EQ(run(601, &p), DID_OK);
  // Four results for five dialogs: the outermost one returns to run() and is checked separately.
  EXPECT_EQ(ended, (std::vector<ULONG>{DID_OK, DID_OK, DID_OK, DID_OK}));
  EXPECT_EQ(focusAfterReturn, (std::vector<USHORT>(4, ID_NEST)))
      << "the focus returns to where it was in the dialog below";
  EXPECT_EQ(pm::win::currentModal(), NULLHANDLE);
  // No script is left over, so each of the five levels was opened and driven.
  EXPECT_EQ(pm::driver::pendingScripts(), 0u);
}

TEST_F(DialogTest, AModalWindowTakesTheInputOfItsOwnersWindowWhileItRuns) {
  HWND outer = 0;
  std::vector<BOOL> outerEnabled;
  pm::driver::onDialog(601, [&](Window& w) {
    // Kept so that the script of the nested dialog and the message box answers can look at the
    // outer window.
    outer = w.hwnd();
    outerEnabled.push_back(WinIsWindowEnabled(outer));
    w.click(ID_NEST);
    outerEnabled.push_back(WinIsWindowEnabled(outer));
    EXPECT_EQ(w.focusId(), ID_NEST);
    // The owner is a control, but the window that loses its input is the dialog containing it.
    WinMessageBox(HWND_DESKTOP, WinWindowFromID(outer, ID_NAME), "Sure?", "Box", 0, MB_OK);
    outerEnabled.push_back(WinIsWindowEnabled(outer));
    // A box placed inside its owner cannot disable it: it would disable itself.
    WinMessageBox(outer, outer, "Inside?", "Box", 0, MB_OK);
    w.click(DID_OK);
  });
  pm::driver::onDialog(602, [&](Window& w) {
    outerEnabled.push_back(WinIsWindowEnabled(outer));
    EXPECT_TRUE(WinIsWindowEnabled(w.hwnd()));
    w.click(DID_OK);
  });
  // An answer serves one box, and the outer script shows two.
  for (int box = 0; box < 2; ++box) {
    pm::driver::onMessageBox([&](const pm::driver::MessageBoxView&) {
      outerEnabled.push_back(WinIsWindowEnabled(outer));
      return MBID_OK;
    });
  }
  DlgParams p;
  p.depth = 4;  // the next level is 602
  EXPECT_EQ(run(601, &p), DID_OK);
  // Running, under the nested dialog, back, under the message box (owned by a control), back,
  // under the box inside it.
  EXPECT_EQ(outerEnabled, (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE, TRUE, TRUE}));
}

TEST_F(DialogTest, AMessageSentFromAnotherThreadIsServedInsideTheModalLoop) {
  std::promise<ULONG> answer;
  std::thread worker;
  std::string text;
  pm::driver::onDialog(500, [&](Window& w) {
    const HWND dlg = w.hwnd();
    // The handle is copied into the thread because the script, and dlg with it, ends while the
    // worker may still be running. The promise belongs to the test and outlives the join.
    worker = std::thread([dlg, &answer] {
      static const char kText[] = "from the worker";
      answer.set_value(LONGFROMMR(WinSendMsg(dlg, UM_FROM_WORKER, MPFROMP(kText), nullptr)));
    });
  });
  // The handler posts OK; read the field when that command arrives.
  DlgParams p;
  p.hmod = hmod;
  // Loading and processing are separate steps here, unlike in run(), so the window is still there
  // after the loop and its field can be read. The test then has to destroy it itself.
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, hmod, 500, &p);
  ASSERT_NE(dlg, NULLHANDLE);
  ULONG r = WinProcessDlg(dlg);
  char buf[64];
  WinQueryDlgItemText(dlg, ID_NAME, sizeof buf, buf);
  text = buf;
  WinDestroyWindow(dlg);
  worker.join();
  EXPECT_EQ(r, DID_OK);
  EXPECT_EQ(answer.get_future().get(), 7u);
  EXPECT_EQ(text, "from the worker");
}

TEST_F(DialogTest, AScriptForAnyThreadDrivesADialogOnAThreadTheTestDidNotStartItself) {
  std::thread::id ranOn;
  pm::driver::onDialogTitled(
      "Name",
      [&](Window& w) {
        ranOn = std::this_thread::get_id();
        w.click(ID_APPLY);
      },
      pm::driver::kAnyThread);
  ULONG result = 0;
  // Windows belong to a thread with a message queue, so the new thread sets up its own before it
  // opens the dialog, and removes it afterwards.
  std::thread designer([&] {
    HAB h = WinInitialize(0);
    HMQ q = WinCreateMsgQueue(h, 0);
    DlgParams p;
    p.hmod = hmod;
    result = WinDlgBox(HWND_DESKTOP, 0, testDlgProc, hmod, 500, &p);
    WinDestroyMsgQueue(q);
  });
  // Taken before join(), after which a thread object no longer has the id of the thread it ran.
  const auto designerId = designer.get_id();
  designer.join();
  EXPECT_EQ(result, ID_APPLY);
  EXPECT_EQ(ranOn, designerId);
}

TEST_F(DialogTest, AMessageBoxTakesTheFocusAndGivesItBack) {
  std::vector<std::string> order;
  pm::driver::onDialog(500, [&](Window& w) {
    w.focus(ID_NAME);
    seen.clear();
    ULONG r = WinMessageBox(HWND_DESKTOP, w.hwnd(), "Replace the file?", "Save", 7, MB_YESNO | MB_QUERY | MB_MOVEABLE);
    // A copy made at once, because the click on OK below adds further lines to seen.
    order = seen;
    EXPECT_EQ(r, MBID_NO);
    EXPECT_EQ(w.focusId(), ID_NAME);
    w.click(DID_OK);
  });
  // Registered after the dialog's script but before run(), which is early enough: the box appears
  // while the dialog runs.
  pm::driver::onMessageBox([](const pm::driver::MessageBoxView& v) {
    EXPECT_EQ(v.text, "Replace the file?");
    return MBID_NO;
  });
  run(500);
  // The box takes the focus when it opens and returns it to the same field when it closes, and the
  // field reports both to the dialog.
  EXPECT_EQ(order,
            (std::vector<std::string>{line("CONTROL", ID_NAME, EN_KILLFOCUS), line("CONTROL", ID_NAME, EN_SETFOCUS)}));
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Save");
  EXPECT_EQ(boxes[0].style, MB_YESNO | MB_QUERY | MB_MOVEABLE);
  EXPECT_EQ(boxes[0].idWindow, 7u);
  EXPECT_EQ(boxes[0].answer, MBID_NO);
}

// Checks how the driver reports trouble. The base fixture gathers the messages in failures, so a
// test can expect them instead of failing by them.
class DriverFailureTest : public ExpectFailureTest {
 protected:
  void SetUp() override {
    ExpectFailureTest::SetUp();
    seen.clear();
    ModuleContents c;
    c.dialogs.push_back(nameDialog(700));
    hmod = makeModule(c);
  }
  // Measures the whole modal call as well: a dialog that nobody can end must be given up in less
  // than five seconds.
  ULONG run() {
    DlgParams p;
    p.hmod = hmod;
    auto start = std::chrono::steady_clock::now();
    ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, hmod, 700, &p);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "bounded wait";
    return r;
  }
  // Looks for a part of the message, so the tests do not depend on its full wording.
  bool failed(const std::string& text) {
    for (auto& f : failures)
      if (f.find(text) != std::string::npos) return true;
    return false;
  }
  HMODULE hmod = 0;
};

TEST_F(DriverFailureTest, AModalDialogWithoutAScriptFailsClearly) {
  EXPECT_EQ(run(), DID_ERROR);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failed("dialog 700 \"Name\" is modal")) << failures[0];
  EXPECT_TRUE(failed("no script")) << failures[0];
}

TEST_F(DriverFailureTest, TimerTicksAloneDoNotKeepAnIdleDialogAlive) {
  DlgParams p;
  p.hmod = hmod;
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, testDlgProc, hmod, 700, &p);
  ASSERT_NE(dlg, 0u);
  // A tick every 20 ms keeps messages coming. If they counted as activity the loop would not
  // become idle, and the missing script would not be reported.
  WinStartTimer(hab, dlg, 1, 20);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WinProcessDlg(dlg), DID_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(failed("no script"));
  WinDestroyWindow(dlg);
}

TEST_F(DriverFailureTest, AScriptWaitingForAnotherDialogIsNamed) {
  // Registered for a dialog that is not opened, so the open one, 700, has no script of its own and
  // the message names the one waited for.
  pm::driver::onDialog(777, [](Window&) {});
  EXPECT_EQ(run(), DID_ERROR);
  EXPECT_TRUE(failed("waiting for dialog 777"));
  // Ending the session makes the driver report scripts still waiting, so this comes after the
  // first message has been checked.
  session.reset();  // the script that never ran is reported too
  EXPECT_TRUE(failed("never ran"));
}

TEST_F(DriverFailureTest, WhatAPersonCannotDoFailsAndEndsTheLoops) {
  pm::driver::onDialog(700, [](Window& w) {
    // A person cannot press a disabled button, so the click below is refused and is not turned
    // into a command.
    WinEnableControl(w.hwnd(), DID_OK, FALSE);
    w.click(DID_OK);
    pm::driver::answerMessageBox(MBID_YES);
    WinMessageBox(HWND_DESKTOP, w.hwnd(), "OK only", "Box", 0, MB_OK);
  });
  EXPECT_EQ(run(), DID_ERROR);
  // Control 1 is DID_OK, the button disabled in the script.
  EXPECT_TRUE(failed("control 1: it is disabled"));
  EXPECT_EQ(std::find(seen.begin(), seen.end(), line("COMMAND", DID_OK)), seen.end()) << ::testing::PrintToString(seen);
}

TEST_F(DriverFailureTest, AnAnswerThatIsNoButtonOfTheBoxFails) {
  pm::driver::onDialog(700, [](Window& w) {
    pm::driver::answerMessageBox(MBID_YES);
    // The box has no Yes button, so the call returns MBID_ERROR and does not pretend that Yes was
    // chosen.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, w.hwnd(), "OK only", "Box", 0, MB_OK), MBID_ERROR);
  });
  run();
  EXPECT_TRUE(failed("has no button for answer"));
}

}  // namespace
