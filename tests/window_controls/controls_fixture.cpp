/*
 * Loads the test form, turns the messages that reach it into short strings, and sends controls the
 * messages a keyboard or mouse would cause. A Recorder travels as the dialog's creation data, is
 * stored in the window at WM_INITDLG, and from then on collects the events and steers a few
 * reactions of FormProc. Tests build their expected strings with the same functions that FormProc
 * records with, so both sides share one format. The Recorder must outlive its dialog, since the
 * window keeps only a pointer to it.
 */
#include "controls_fixture.h"

#include "pm/modules.h"
#include "testsupport/window_system.h"

namespace ctltest {

std::string ctl(USHORT id, USHORT code) { return "ctl " + std::to_string(id) + " " + std::to_string(code); }
std::string cmd(USHORT id, USHORT source) { return "cmd " + std::to_string(id) + " src " + std::to_string(source); }
std::string help(USHORT id) { return "help " + std::to_string(id); }
std::string initMenu(USHORT id) { return "initmenu " + std::to_string(id); }
std::string key(USHORT vkey, bool up) { return "key " + std::to_string(vkey) + (up ? " up" : ""); }
std::string pageSelected(ULONG from, ULONG to) { return "page " + std::to_string(from) + " -> " + std::to_string(to); }

MRESULT FormProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Null until WM_INITDLG has stored it, so the cases that use it test it first.
  auto* rec = static_cast<Recorder*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      WinSetWindowPtr(hwnd, QWL_USER, mp2);
      return MRFROMLONG(FALSE);
    case WM_CONTROL:
      if (rec) {
        // Other notifications of the notebook take the general branch. A page turn is recorded by
        // its two page ids, because the notification code alone would not tell which page came up.
        if (SHORT1FROMMP(mp1) == CT_ID_BOOK && SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
          const auto* n = static_cast<const PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
          rec->events.push_back(pageSelected(n->ulPageIdCur, n->ulPageIdNew));
        } else {
          rec->events.push_back(ctl(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
        }
      }
      return nullptr;
    case WM_COMMAND:
      if (rec) rec->events.push_back(cmd(SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)));
      // Recorded first, dismissed second, so the command is in the list when the modal loop ends.
      // Returning without WinDefDlgProc matters too: its default for WM_COMMAND is to dismiss the
      // dialog, and then Cancel would close the form.
      if (rec && rec->dismissOnOk && SHORT1FROMMP(mp1) == CT_ID_OK) WinDismissDlg(hwnd, 1);
      return nullptr;
    case WM_HELP:
      if (rec) rec->events.push_back(help(SHORT1FROMMP(mp1)));
      return nullptr;
    case WM_INITMENU:
      if (rec) {
        rec->events.push_back(initMenu(SHORT1FROMMP(mp1)));
        if (rec->disableOnInitMenu)
          WinSendMsg(static_cast<HWND>(LONGFROMMP(mp2)), MM_SETITEMATTR, MPFROM2SHORT(rec->disableOnInitMenu, TRUE),
                     MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
      }
      return nullptr;
    case WM_CHAR:
      // Keys the controls pass on; the form takes them without default processing.
      if (rec && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY))
        rec->events.push_back(key(SHORT2FROMMP(mp2), (SHORT1FROMMP(mp1) & KC_KEYUP) != 0));
      return MRFROMLONG(TRUE);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

namespace {
HAB hab = 0;
HMODULE hmodTest = 0;
}  // namespace

void FormTest::SetUpTestSuite() {
  hab = zttest::windowSystem();
  // This runs again for every suite derived from FormTest, so the handle is kept and the module
  // registered only once per program.
  if (!hmodTest) hmodTest = pm::modules::registerModule("ZTCTLTST", {}, controlsTestResources());
}

HMODULE FormTest::module() { return hmodTest; }

void FormTest::SetUp() {
  ASSERT_NE(hmodTest, NULLHANDLE);
  dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FormProc, hmodTest, CT_DLG_FORM, &rec_);
  ASSERT_NE(dlg_, NULLHANDLE) << "error " << WinGetLastError(hab);
  WinSetFocus(HWND_DESKTOP, item(CT_ID_NAME));
  // Loading the dialog and moving the focus can cause notifications of their own, so the record is
  // emptied last.
  rec_.events.clear();
}

void FormTest::TearDown() {
  // TearDown also runs after a failed SetUp, when there may be no dialog.
  if (dlg_) WinDestroyWindow(dlg_);
}

std::string FormTest::text(USHORT id) const {
  char buffer[4096] = {};
  WinQueryDlgItemText(dlg_, id, sizeof buffer, buffer);
  return buffer;
}

void sendKey(USHORT fs, USHORT ch, USHORT vkey) {
  // Looked up once, so the release goes to the window that got the press, even if the press moved
  // the focus.
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  WinSendMsg(focus, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(ch, vkey));
  WinSendMsg(focus, WM_CHAR, MPFROMSH2CH(static_cast<USHORT>(fs | KC_KEYUP | KC_PREVDOWN), 1, 0),
             MPFROM2SHORT(ch, vkey));
}

void FormTest::type(std::string_view text) const {
  for (char c : text) {
    if (c == ' ')
      sendKey(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);
    else
      sendKey(KC_CHAR, static_cast<unsigned char>(c), 0);
  }
}

void FormTest::press(USHORT vkey, USHORT modifiers) const {
  sendKey(static_cast<USHORT>(KC_VIRTUALKEY | modifiers), 0, vkey);
}

void FormTest::click(USHORT id) const {
  const HWND h = item(id);
  const ULONG code = LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr));
  // Statics and controls that refuse the focus from a pointer leave it where it was.
  if (!(code & (DLGC_STATIC | DLGC_NOPOINTERFOCUS))) WinSetFocus(HWND_DESKTOP, h);
  RECTL rc{};
  WinQueryWindowRect(h, &rc);
  // A window's own rectangle starts at 0,0 in the lower left corner, so xRight and yTop are its
  // width and height.
  const MPARAM at = MPFROM2SHORT(static_cast<USHORT>(rc.xRight / 2), static_cast<USHORT>(rc.yTop / 2));
  WinSendMsg(h, WM_BUTTON1DOWN, at, nullptr);
  WinSendMsg(h, WM_BUTTON1UP, at, nullptr);
}

}  // namespace ctltest
