// Frame windows, dialogs from templates, the modal loop and the default
// dialog procedure (Enter, Esc, Tab and arrow keys, WM_CLOSE, WM_HELP).
#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <map>

#include "pm/resources.h"
#include "pm/win_controls.h"
#include "window/core/state.h"

// Menus and accelerator tables belong to the controls; frames use them when
// they are there.
#pragma weak WinLoadMenu
#pragma weak WinLoadAccelTable
#pragma weak WinSetAccelTable
namespace pm::win {
// Weak, so its address is null when no definition is linked; frameProc tests the address before it
// calls.
bool translateAccelerator(HWND hwndFrame, QMSG* pqmsg) __attribute__((weak));
}

namespace pm::win {

namespace {

// Guards both tables below. classOf lets go of it before it locks the window table, so the two
// locks are not nested there.
std::mutex namesMutex;
// Built on first use, so a registration made during static initialisation finds the map ready.
// Call it with namesMutex held, since the reference points at the shared map.
std::map<std::string, ULONG>& styleTable() {
  static std::map<std::string, ULONG> t;
  return t;
}
// Target of a class alias: the class to create and the style bits added to a window made through
// the alias.
struct Alias {
  std::string className;
  ULONG bits;
};
std::map<std::string, Alias>& aliasTable() {
  static std::map<std::string, Alias> t;
  return t;
}

}  // namespace

// Registering a name again replaces its bits. Names are stored exactly as given, with no change of
// case.
void registerStyleNames(std::span<const StyleName> names) {
  std::lock_guard lock(namesMutex);
  for (const auto& n : names) styleTable()[n.name] = n.bits;
}

// Compares the exact spelling, unlike class aliases, which ignore case. presParamsOf also uses
// this lookup for named colour values.
std::optional<ULONG> styleBits(std::string_view name) {
  std::lock_guard lock(namesMutex);
  auto it = styleTable().find(std::string(name));
  if (it == styleTable().end()) return std::nullopt;
  return it->second;
}

// The alias is stored in upper case because classOf searches with an upper-case key; the class
// name is kept as given and raised to upper case at lookup.
void registerClassAlias(std::string_view alias, std::string_view className, ULONG bits) {
  std::lock_guard lock(namesMutex);
  aliasTable()[pm::text::upper(alias)] = Alias{std::string(className), bits};
}

// Returns 0 for an unknown handle and for a window that WinLoadDlg has not marked as a dialog. The
// mark is set after the window is created, so code running during its WM_CREATE still gets 0.
ULONG dialogTemplateId(HWND hwndDlg) {
  std::lock_guard lock(core::Table::get().mutex());
  core::Window* w = core::Table::get().find(hwndDlg);
  return w && w->isDialog ? w->templateId : 0;
}

HMODULE dialogModule(HWND hwndDlg) {
  std::lock_guard lock(core::Table::get().mutex());
  core::Window* w = core::Table::get().find(hwndDlg);
  return w && w->isDialog ? w->hmod : 0;
}

// True while runModalLoop is running for the window: the loop sets the flag at its start and
// clears it at its end.
bool isModal(HWND hwndDlg) {
  std::lock_guard lock(core::Table::get().mutex());
  core::Window* w = core::Table::get().find(hwndDlg);
  return w && w->modal;
}

// The stack belongs to the calling thread, so it needs no lock. Destroyed windows are dropped from
// the top here; one lying deeper stays until it reaches the top.
HWND currentModal() {
  auto& stack = core::thread().modalStack;
  while (!stack.empty() && !WinIsWindow(0, stack.back())) stack.pop_back();
  return stack.empty() ? 0 : stack.back();
}

// Copies the focus handle under the queue's lock and checks it after the lock is released. A focus
// window that no longer exists is reported as 0.
HWND focusOfThreadOf(HWND hwnd) {
  auto q = core::queueOf(hwnd);
  if (!q) return 0;
  HWND focus = 0;
  {
    std::lock_guard lock(q->m);
    focus = q->focus;
  }
  return focus && WinIsWindow(0, focus) ? focus : 0;
}

// Without a queue the result is a default thread id, which equals the id of no running thread.
std::thread::id threadOf(HWND hwnd) {
  auto q = core::queueOf(hwnd);
  if (!q) return {};
  std::lock_guard lock(q->m);
  return q->thread;
}

// Sends rather than posts, so a structure on the caller's stack can be passed in mp2. A zero mp2
// is replaced by the control's handle, so a caller cannot use it to pass zero as data.
MRESULT notifyOwner(HWND hwndControl, USHORT code, MPARAM mp2) {
  HWND owner = WinQueryWindow(hwndControl, QW_OWNER);
  if (!owner) return nullptr;
  USHORT id = WinQueryWindowUShort(hwndControl, QWS_ID);
  return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), mp2 ? mp2 : MPFROMLONG(hwndControl));
}

}  // namespace pm::win

namespace pm::win::core {

namespace {

// Style names a dialog template may use. styleOf rejects a control with an unregistered name, so a
// style missing from the registered tables makes the whole dialog fail to load.
constexpr StyleName kCoreStyles[] = {
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_PARENTCLIP", WS_PARENTCLIP},
    {"WS_SAVEBITS", WS_SAVEBITS},
    {"WS_SYNCPAINT", WS_SYNCPAINT},
    {"WS_MINIMIZED", WS_MINIMIZED},
    {"WS_MAXIMIZED", WS_MAXIMIZED},
    {"WS_ANIMATE", WS_ANIMATE},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"WS_MULTISELECT", WS_MULTISELECT},
    {"FS_ICON", FS_ICON},
    {"FS_ACCELTABLE", FS_ACCELTABLE},
    {"FS_SHELLPOSITION", FS_SHELLPOSITION},
    {"FS_TASKLIST", FS_TASKLIST},
    {"FS_NOBYTEALIGN", FS_NOBYTEALIGN},
    {"FS_NOMOVEWITHOWNER", FS_NOMOVEWITHOWNER},
    {"FS_SYSMODAL", FS_SYSMODAL},
    {"FS_DLGBORDER", FS_DLGBORDER},
    {"FS_BORDER", FS_BORDER},
    {"FS_SCREENALIGN", FS_SCREENALIGN},
    {"FS_MOUSEALIGN", FS_MOUSEALIGN},
    {"FS_SIZEBORDER", FS_SIZEBORDER},
    {"FS_AUTOICON", FS_AUTOICON},
    {"FS_NOSCALE", FS_NOSCALE},
    {"FCF_TITLEBAR", FCF_TITLEBAR},
    {"FCF_SYSMENU", FCF_SYSMENU},
    {"FCF_MENU", FCF_MENU},
    {"FCF_SIZEBORDER", FCF_SIZEBORDER},
    {"FCF_MINBUTTON", FCF_MINBUTTON},
    {"FCF_MAXBUTTON", FCF_MAXBUTTON},
    {"FCF_MINMAX", FCF_MINMAX},
    {"FCF_DLGBORDER", FCF_DLGBORDER},
    {"FCF_BORDER", FCF_BORDER},
    {"FCF_SHELLPOSITION", FCF_SHELLPOSITION},
    {"FCF_TASKLIST", FCF_TASKLIST},
    {"FCF_NOBYTEALIGN", FCF_NOBYTEALIGN},
    {"FCF_NOMOVEWITHOWNER", FCF_NOMOVEWITHOWNER},
    {"FCF_ICON", FCF_ICON},
    {"FCF_ACCELTABLE", FCF_ACCELTABLE},
    {"FCF_SYSMODAL", FCF_SYSMODAL},
    {"FCF_AUTOICON", FCF_AUTOICON},
};

struct PresParamName {
  const char* name;
  ULONG id;
};
// Names stand here in upper case and without the PP_ prefix, the form presParamsOf reduces a
// template's name to before it compares.
constexpr PresParamName kPresParams[] = {
    {"FOREGROUNDCOLOR", PP_FOREGROUNDCOLOR},
    {"FOREGROUNDCOLORINDEX", PP_FOREGROUNDCOLORINDEX},
    {"BACKGROUNDCOLOR", PP_BACKGROUNDCOLOR},
    {"BACKGROUNDCOLORINDEX", PP_BACKGROUNDCOLORINDEX},
    {"HILITEFOREGROUNDCOLOR", PP_HILITEFOREGROUNDCOLOR},
    {"HILITEBACKGROUNDCOLOR", PP_HILITEBACKGROUNDCOLOR},
    {"DISABLEDFOREGROUNDCOLOR", PP_DISABLEDFOREGROUNDCOLOR},
    {"BORDERCOLOR", PP_BORDERCOLOR},
    {"FONTNAMESIZE", PP_FONTNAMESIZE},
    {"ACTIVECOLOR", PP_ACTIVECOLOR},
    {"INACTIVECOLOR", PP_INACTIVECOLOR},
};

// Turns the template's named parameters into id and byte pairs. One unknown name or unreadable
// value rejects the whole list, which the callers treat as a bad template; an item without
// parameters gives an empty list, not a failure.
std::optional<PresList> presParamsOf(const pm::res::DialogItem& item) {
  PresList out;
  for (const auto& pp : item.presParams) {
    std::string name = pm::text::upper(pp.name);
    // Both spellings are accepted: "pp_BorderColor" and "bordercolor" end up as "BORDERCOLOR".
    if (name.rfind("PP_", 0) == 0) name = name.substr(3);
    auto it = std::find_if(std::begin(kPresParams), std::end(kPresParams),
                           [&](const PresParamName& p) { return name == p.name; });
    if (it == std::end(kPresParams)) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (it->id == PP_FONTNAMESIZE) {
      // A font is stored as its characters plus a closing zero, so a value of 6 characters takes 7
      // bytes.
      bytes.assign(pp.value.begin(), pp.value.end());
      bytes.push_back(0);
    } else {
      char* end = nullptr;
      // Base 0 lets the prefix choose the number system: "16" and "0x10" both give 16, while "010"
      // is octal and gives 8.
      unsigned long v = std::strtoul(pp.value.c_str(), &end, 0);
      // Either no digits were read or text follows them, so the value is not a plain number and is
      // looked up as a name instead.
      if (end == pp.value.c_str() || *end) {
        auto named = styleBits(pp.value);  // a colour name such as CLR_PALEGRAY
        if (!named) return std::nullopt;
        v = *named;
      }
      // Numeric values are stored as the four bytes of a ULONG in the machine's own byte order.
      ULONG u = static_cast<ULONG>(v);
      bytes.resize(4);
      std::memcpy(bytes.data(), &u, 4);
    }
    out.emplace_back(it->id, std::move(bytes));
  }
  return out;
}

// Combines the template's numeric bits with its named ones. One unknown name gives nullopt instead
// of a style with that bit silently missing.
std::optional<ULONG> styleOf(const pm::res::DialogItem& item) {
  ULONG bits = item.styleBits;
  for (const auto& name : item.styleNames) {
    auto b = styleBits(name);
    if (!b) return std::nullopt;
    bits |= *b;
  }
  return bits;
}

// Finds the class for a template's class name, ignoring case. extraBits is written only when an
// alias matches, so the caller must set it to 0 first. An alias is resolved once: its target is
// not looked up as an alias again.
std::shared_ptr<const WindowClass> classOf(std::string_view name, ULONG& extraBits) {
  std::string key = pm::text::upper(name);
  {
    std::lock_guard lock(namesMutex);
    if (auto it = aliasTable().find(key); it != aliasTable().end()) {
      extraBits = it->second.bits;
      key = pm::text::upper(it->second.className);
    }
  }
  std::lock_guard lock(Table::get().mutex());
  auto cls = Table::get().findClass(key);
  // A name such as "WC_XYZ" is tried whole first and then as "XYZ".
  if (!cls && key.rfind("WC_", 0) == 0) cls = Table::get().findClass(key.substr(3));
  return cls;
}

std::shared_ptr<const WindowClass> frameClass() {
  std::lock_guard lock(Table::get().mutex());
  return Table::get().findClass(WC_FRAME);
}

// Creates the controls of `items` inside `parent`; false when one cannot be made.
bool createItems(HWND hwndDlg, HWND parent, const std::vector<pm::res::DialogItem>& items, bool scale,
                 std::string& problem) {
  for (const auto& item : items) {
    // Starts at 0 for every item, so the bits of one control's alias do not carry over to the
    // next.
    ULONG extra = 0;
    auto cls = classOf(item.windowClass, extra);
    if (!cls) {
      problem = "unknown window class \"" + item.windowClass + "\"";
      return false;
    }
    auto style = styleOf(item);
    auto pres = presParamsOf(item);
    if (!style || !pres) {
      problem = "unknown style or presentation parameter of control " + std::to_string(item.id);
      return false;
    }
    // Template units are doubled unless the dialog has FS_NOSCALE: x = 10 and cx = 40 become 20
    // and 80.
    const LONG k = scale ? 2 : 1;
    // The dialog is the owner even of controls nested in another control, so notifyOwner reaches
    // the dialog procedure and not the enclosing control. HWND_BOTTOM puts each new control
    // beneath the earlier ones, which keeps the template's order.
    HWND hwnd = createWindow(parent, cls, item.text.c_str(), *style | extra, item.x * k, item.y * k, item.cx * k,
                             item.cy * k, hwndDlg, HWND_BOTTOM, item.id, nullptr, &*pres);
    if (!hwnd) {
      problem = "control " + std::to_string(item.id) + " refused its creation";
      return false;
    }
    // Nested items keep the same owner and scale but get this control as parent. On failure the
    // controls made so far remain; WinLoadDlg removes them by destroying the dialog.
    if (!item.children.empty() && !createItems(hwndDlg, hwnd, item.children, scale, problem)) return false;
  }
  return true;
}

// Call it with the table mutex held, and use the pointer only under that lock.
Window* findLocked(HWND hwnd) { return Table::get().find(hwnd); }

// A dialog item can take the focus when it is shown and enabled itself (the
// dialog may still be hidden while it is being made).
bool focusable(HWND hwnd) {
  const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED) && !(dlgCode(hwnd) & DLGC_STATIC);
}

// Returns a copy, so callers can walk the list and call window functions without holding the table
// lock. Windows made or destroyed meanwhile do not show in it; an unknown handle gives an empty
// list.
std::vector<HWND> childrenOf(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = findLocked(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

ULONG styleOfWindow(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// The direct child of hwndDlg that holds hwnd.
HWND itemHolding(HWND hwndDlg, HWND hwnd) {
  // Climbs the parent chain, so for the inner field of a compound control the result is the
  // compound control itself. The dialog's own handle, or a window outside it, gives 0.
  std::lock_guard lock(Table::get().mutex());
  for (Window* w = findLocked(hwnd); w; w = findLocked(w->parent))
    if (w->parent == hwndDlg) return w->hwnd;
  return 0;
}

// Does nothing for a zero handle or for a disabled or hidden button. dialogKey still reports Enter
// as used in that case, so the key goes no further.
void press(HWND button) {
  if (button && WinIsWindowEnabled(button) && WinIsWindowVisible(button))
    WinSendMsg(button, BM_CLICK, MPFROMLONG(FALSE), nullptr);
}

// Entering an entry field also selects its whole text, so that typing replaces it.
void focusItem(HWND item) {
  WinSetFocus(HWND_DESKTOP, item);
  if (dlgCode(item) & DLGC_ENTRYFIELD) WinSendMsg(item, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), nullptr);
}

// Object windows and windows without a parent count as top-level too. Esc, unhandled keys and
// unhandled commands are treated differently for a dialog that is a page inside another window.
bool isTopLevel(HWND hwnd) {
  HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  return parent == HWND_DESKTOP || parent == HWND_OBJECT || parent == 0;
}

// Keys the dialog itself acts on; false when it leaves the key alone.
bool dialogKey(HWND hwndDlg, USHORT fs, USHORT vkey) {
  // Key releases and plain characters are left alone; the switch below sees only presses of
  // virtual keys.
  if (fs & KC_KEYUP) return false;
  if (!(fs & KC_VIRTUALKEY)) return false;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  // With the focus outside the dialog, or on the dialog itself, item and code are both 0: Enter
  // then goes to the default button, and Tab starts from the end of the list.
  HWND item = focus ? itemHolding(hwndDlg, focus) : 0;
  const ULONG code = item ? dlgCode(item) : 0;
  switch (vkey) {
    case VK_ENTER:
    case VK_NEWLINE: {
      // A control that wants Enter for itself, such as a multi-line field, keeps it.
      if (code & DLGC_WANTENTER) return false;
      // A focused push button takes Enter ahead of the dialog's default button.
      HWND button = (code & (DLGC_PUSHBUTTON | DLGC_DEFAULT)) ? item : WinQueryDefaultButton(hwndDlg);
      if (!button) return false;
      press(button);
      return true;
    }
    case VK_ESC:
      // A page inside another window leaves Esc to the dialog that holds it.
      if (!isTopLevel(hwndDlg)) return false;
      // Sent as a command, so the dialog procedure can handle or refuse the cancel; if it passes
      // the message on, WinDefDlgProc dismisses the dialog with DID_CANCEL.
      WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
      return true;
    case VK_TAB:
    case VK_BACKTAB: {
      if (code & DLGC_WANTTAB) return false;
      // When the focused item is the sole tab stop the search comes back to it, and focusItem
      // selects its text again. The key counts as used even if nothing is found.
      HWND next = WinEnumDlgItem(hwndDlg, item, vkey == VK_TAB ? EDI_NEXTTABITEM : EDI_PREVTABITEM);
      if (next) focusItem(next);
      return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: {
      if (!item || (code & DLGC_WANTARROWS)) return false;
      bool forward = vkey == VK_DOWN || vkey == VK_RIGHT;
      HWND next = WinEnumDlgItem(hwndDlg, item, forward ? EDI_NEXTGROUPITEM : EDI_PREVGROUPITEM);
      // In a group with no other focusable item the search returns the item itself; it is then
      // neither refocused nor clicked.
      if (next && next != item) {
        focusItem(next);
        // Arrowing onto a radio button also clicks it, so focus and choice move together.
        if (dlgCode(next) & DLGC_RADIOBUTTON) press(next);
      }
      return true;
    }
    case VK_F1:
      WinSendMsg(hwndDlg, WM_HELP, MPFROMSHORT(item ? WinQueryWindowUShort(item, QWS_ID) : 0),
                 MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
      return true;
    default:
      return false;
  }
}

}  // namespace

// Window procedure of WC_FRAME, and also where WinDefDlgProc sends the messages it does not handle
// itself. A change here therefore affects dialogs as well as standard windows.
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SETWINDOWPARAMS: {
      // The default procedure handles the change first; a new text is then copied to the title
      // bar, which is a window with a text of its own.
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp && (wp->fsStatus & WPM_TEXT))
        if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR)) WinSetWindowText(title, wp->pszText);
      return r;
    }
    case WM_SYSCOMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case SC_CLOSE:
          // Posted, so the close is handled after this system command has returned.
          WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
          break;
        case SC_MINIMIZE:
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
          break;
        case SC_RESTORE:
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
          break;
        default:
          break;
      }
      return nullptr;
    case WM_CLOSE:
      // With a client window the decision to close belongs to the client; without one the default
      // procedure handles it.
      if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, WM_CLOSE, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
    case WM_CONTROL:
      // Commands and notifications go on to the client and its answer is returned. A frame without
      // a client drops them.
      if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, msg, mp1, mp2);
      return nullptr;
    case WM_HELP:
      contextHelp(hwnd);
      return nullptr;
    case WM_CHAR:
      // F1 pressed on the frame becomes WM_HELP. Other keys end here with FALSE and do not go to
      // the default procedure.
      if (!(SHORT1FROMMP(mp1) & KC_KEYUP) && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_F1) {
        WinSendMsg(hwnd, WM_HELP, nullptr, MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return MRFROMLONG(TRUE);
      }
      return MRFROMLONG(FALSE);
    case WM_SETFOCUS:
      // A nonzero mp2 means the focus is arriving, and it is handed on to the client. Doing this
      // on loss as well would pull the focus back.
      if (LONGFROMMP(mp2))
        if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) WinSetFocus(HWND_DESKTOP, client);
      return nullptr;
    case WM_UPDATEFRAME:
      return MRFROMLONG(TRUE);
    case WM_TRANSLATEACCEL:
      // Tests the weak function's address; without accelerator support the message is reported as
      // not translated.
      if (pm::win::translateAccelerator && mp1)
        return MRFROMLONG(pm::win::translateAccelerator(hwnd, static_cast<QMSG*>(PVOIDFROMMP(mp1))) ? TRUE : FALSE);
      return MRFROMLONG(FALSE);
    case WM_QUERYFRAMECTLCOUNT: {
      ULONG n = 0;
      // Counts direct children whose id lies from FID_SYSMENU to FID_HORZSCROLL, both ends
      // included.
      for (HWND c : childrenOf(hwnd)) {
        USHORT id = WinQueryWindowUShort(c, QWS_ID);
        if (id >= FID_SYSMENU && id <= FID_HORZSCROLL) ++n;
      }
      return MRFROMLONG(n);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

namespace {

// Answering DLGC_STATIC makes focusable() reject the title bar, so keyboard movement between
// dialog items skips it.
MRESULT titleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_QUERYDLGCODE) return MRFROMLONG(DLGC_STATIC);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Must run before the first frame or dialog is created, because frameClass and WinCreateStdWindow
// look these classes up by name. The two aliases let a template name its frame "Dialog" or
// "Window", in either case.
void registerCoreClasses() {
  WinRegisterClass(0, WC_FRAME, frameProc, CS_FRAME, 2 * sizeof(PVOID));
  WinRegisterClass(0, WC_TITLEBAR, titleBarProc, 0, sizeof(PVOID));
  registerStyleNames(kCoreStyles);
  registerClassAlias("DIALOG", WC_FRAME, 0);
  registerClassAlias("WINDOW", WC_FRAME, 0);
  registerMessageBoxClass();
}

// The top-level window holding the owner of a modal window: it takes no
// input while the modal window runs. Only an enabled window of this thread
// that does not hold the modal window itself is taken (a window of another thread is left alone: that thread may be
// blocked, and it would have to serve the WM_ENABLE).
HWND ownerWindowToDisable(HWND hwndModal) {
  // The result is 0 as well when the window is already disabled, for instance by an outer modal
  // window; otherwise the end of the inner loop would enable it too early.
  HWND owner = WinQueryWindow(hwndModal, QW_OWNER);
  if (!owner || owner == HWND_DESKTOP || owner == HWND_OBJECT) return 0;
  HWND top = owner;
  // The owner may be a control deep inside a window, so this climbs until the next parent is the
  // desktop or the object window.
  for (HWND p; (p = WinQueryWindow(top, QW_PARENT)) && p != HWND_DESKTOP && p != HWND_OBJECT;) top = p;
  // A modal window placed inside its owner's window (parent = owner) would be disabled with it.
  if (isInside(hwndModal, top) || queueOf(top) != thread().queue || !WinIsWindowEnabled(top)) return 0;
  return top;
}

// Gives back the input of the owner's window a modal window disabled (once).
void enableDisabledOwner(HWND hwndModal) {
  HWND owner = 0;
  {
    std::lock_guard lock(Table::get().mutex());
    // The exchange clears the field under the lock, so a second call finds 0 and does nothing.
    // Both WinDismissDlg and the end of runModalLoop call this. The enabling itself happens after
    // the lock is released.
    if (Window* w = findLocked(hwndModal)) owner = std::exchange(w->disabledOwner, 0);
  }
  if (owner) WinEnableWindow(owner, TRUE);
}

// Runs messages until the window is dismissed or destroyed, and returns the dismissal result.
// Dismissing does not destroy the window; that stays with the caller, as in WinDlgBox.
ULONG runModalLoop(HWND hwnd) {
  auto& t = thread();
  // Stays DID_ERROR if the window is destroyed without having been dismissed.
  ULONG result = DID_ERROR;
  HWND disabled = ownerWindowToDisable(hwnd);
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = findLocked(hwnd);
    if (!w) return DID_ERROR;
    w->modal = true;
    // A window dismissed before the loop starts leaves its owner's window enabled, since the loop
    // ends at its first check.
    if (!w->dismissed)
      w->disabledOwner = disabled;
    else
      disabled = 0;
  }
  if (disabled) WinEnableWindow(disabled, FALSE);
  // currentModal reads this stack; nested modal windows of the thread lie above one another.
  t.modalStack.push_back(hwnd);
  for (;;) {
    bool done;
    {
      // The state is read under the lock on each turn, before waiting for a message, so a
      // dismissal made by the message just dispatched ends the loop at once.
      std::lock_guard lock(Table::get().mutex());
      Window* w = findLocked(hwnd);
      done = !w || w->dismissed;
      if (w && w->dismissed) result = w->result;
    }
    if (done) break;
    QMSG m;
    NextResult r = nextMessage(m, 0, 0, 0, true, true, true);
    // No message: back to the dismissal check, which is what the wake-up in WinDismissDlg relies
    // on.
    if (r == NextResult::Empty) continue;
    // A failed wait ends the dialog with DID_ERROR; the check at the top of the loop then leaves
    // it.
    if (r != NextResult::Message) {
      setError(PMERR_DRIVER_ABORT);
      WinDismissDlg(hwnd, DID_ERROR);
      continue;
    }
    if (m.msg == WM_QUIT) {
      // The application is ending: leave the dialog and keep the quit for the outer loop.
      WinPostMsg(0, WM_QUIT, m.mp1, m.mp2);
      // The dismissal is tested before another message is read, so this loop does not fetch the
      // quit it has just posted. An outer modal loop finds it next and ends the same way.
      WinDismissDlg(hwnd, DID_CANCEL);
      continue;
    }
    WinDispatchMsg(t.hab, &m);
  }
  // Removes the window by value, because currentModal may already have dropped it from the stack.
  std::erase(t.modalStack, hwnd);
  bool gone;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = findLocked(hwnd);
    gone = !w;
    // A window that outlives its loop is no longer modal and can be run again or destroyed by its
    // owner.
    if (w) w->modal = false;
  }
  // A dismissed window gave the input back already; one destroyed inside its loop could not.
  if (gone && disabled && !WinIsWindowEnabled(disabled)) WinEnableWindow(disabled, TRUE);
  enableDisabledOwner(hwnd);
  return result;
}

}  // namespace pm::win::core

using namespace pm::win::core;

// Builds the frame first, then title bar, menu, accelerator table and client inside it, and shows
// the result last. If the menu or the client fails, destroying the frame removes what was made
// before.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE hmod, ULONG idResources, HWND* phwndClient) {
  ensureStarted();
  const ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
  std::shared_ptr<const WindowClass> client;
  // The client class is looked up before the frame exists, so an unknown class leaves nothing to
  // undo. A null or empty name means a frame without a client.
  if (pszClientClass && *pszClientClass) {
    std::lock_guard lock(Table::get().mutex());
    client = Table::get().findClass(pszClientClass);
    if (!client) {
      setError(PMERR_INVALID_CLASS);
      return 0;
    }
  }
  LONG x = 0, y = 0, cx = 0, cy = 0;
  // Only FCF_SHELLPOSITION gives the window a place and size here; otherwise all four values stay
  // 0 and the caller has to size it.
  if (fcf & FCF_SHELLPOSITION) {
    x = 32;
    y = 32;
    cx = 640;
    cy = 480;
  }
  // The frame is created hidden even if WS_VISIBLE was asked for, and is shown at the end when its
  // parts are in place.
  ULONG frameStyle = flStyle & ~WS_VISIBLE;
  if (fcf & FCF_DLGBORDER) frameStyle |= FS_DLGBORDER;
  if (fcf & FCF_SIZEBORDER) frameStyle |= FS_SIZEBORDER;
  if (fcf & FCF_BORDER) frameStyle |= FS_BORDER;
  if (fcf & FCF_TASKLIST) frameStyle |= FS_TASKLIST;
  HWND frame =
      createWindow(hwndParent, frameClass(), pszTitle, frameStyle, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
  if (!frame) return 0;
  if (fcf & FCF_TITLEBAR) {
    std::shared_ptr<const WindowClass> tb;
    {
      std::lock_guard lock(Table::get().mutex());
      tb = Table::get().findClass(WC_TITLEBAR);
    }
    // Window coordinates start at the bottom left, so a bar 20 high at cy - 20 sits at the top
    // edge: y = 460 in a frame 480 high.
    createWindow(frame, tb, pszTitle, WS_VISIBLE, 0, cy - 20, cx, 20, frame, HWND_BOTTOM, FID_TITLEBAR, nullptr,
                 nullptr);
  }
  // Without linked menu support the flag is ignored; with it, a menu that cannot be loaded makes
  // the whole call fail.
  if ((fcf & FCF_MENU) && WinLoadMenu) {
    if (!WinLoadMenu(frame, hmod, idResources)) {
      WinDestroyWindow(frame);
      setError(PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
  }
  // Unlike the menu, an accelerator table that cannot be loaded is not an error: the window is
  // made without one.
  if ((fcf & FCF_ACCELTABLE) && WinLoadAccelTable && WinSetAccelTable)
    if (auto accel = WinLoadAccelTable(0, hmod, idResources)) WinSetAccelTable(0, accel, frame);
  HWND hwndClient = 0;
  if (client) {
    // The client starts at the frame's full size. Its style is passed on unchanged, so its
    // visibility depends on flClientStyle.
    hwndClient =
        createWindow(frame, client, "", flClientStyle, 0, 0, cx, cy, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (!hwndClient) {
      WinDestroyWindow(frame);
      return 0;
    }
  }
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(fcf), nullptr);
  // Written on success only; the failing paths return before this and leave the caller's variable
  // untouched. It receives 0 when no client was asked for.
  if (phwndClient) *phwndClient = hwndClient;
  if (flStyle & WS_VISIBLE) {
    WinShowWindow(frame, TRUE);
    WinSetFocus(HWND_DESKTOP, hwndClient ? hwndClient : frame);
  }
  return frame;
}

// Creates a dialog from its template and sends it WM_INITDLG, but runs no loop; WinProcessDlg does
// that. The order matters: frame, dialog marks, controls, dialog procedure, WM_INITDLG, and
// showing it last.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) {
  ensureStarted();
  // The calling thread must already have a message queue.
  if (!thread().queue) {
    setError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  if (!hwndParent) hwndParent = HWND_DESKTOP;
  if (!WinIsWindow(0, hwndParent)) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  if (hwndOwner && !WinIsWindow(0, hwndOwner)) hwndOwner = 0;  // a foreign owner handle: no owner
  auto tmpl = pm::res::loadDialog(hmod, idDlg);
  if (!tmpl) {
    setError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  const auto& frameItem = tmpl->frame;
  ULONG extra = 0;
  // A template without a class name gets the ordinary frame class.
  auto cls = frameItem.windowClass.empty() ? frameClass() : classOf(frameItem.windowClass, extra);
  auto style = styleOf(frameItem);
  auto pres = presParamsOf(frameItem);
  if (!cls || !style || !pres) {
    setError(PMERR_INVALID_TEMPLATE);
    return 0;
  }
  const ULONG frameStyle = *style | extra;
  const bool scale = !(frameStyle & FS_NOSCALE);
  const LONG k = scale ? 2 : 1;
  // WS_VISIBLE is held back until WM_INITDLG has run, so the dialog does not appear half filled. A
  // template frame without an id of its own takes the id it was loaded by.
  HWND hwnd = createWindow(hwndParent, cls, frameItem.text.c_str(), frameStyle & ~WS_VISIBLE, frameItem.x * k,
                           frameItem.y * k, frameItem.cx * k, frameItem.cy * k, hwndOwner, HWND_TOP,
                           frameItem.id ? frameItem.id : idDlg, nullptr, &*pres);
  if (!hwnd) {
    setError(PMERR_WINDOW_CREATE_FAILED);
    return 0;
  }
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    // From here on the window counts as a dialog for dialogTemplateId, dialogModule and
    // WinProcessDlg.
    w->isDialog = true;
    w->templateId = idDlg;
    w->hmod = hmod;
  }
  std::string problem;
  if (!createItems(hwnd, hwnd, frameItem.children, scale, problem)) {
    WinDestroyWindow(hwnd);
    setError(PMERR_INVALID_TEMPLATE);
    return 0;
  }
  // The dialog procedure takes over once every control exists.
  if (pfnDlgProc) WinSubclassWindow(hwnd, pfnDlgProc);
  // The window proposed for the focus travels in mp1. A TRUE reply means the procedure has placed
  // the focus itself.
  HWND proposed = WinEnumDlgItem(hwnd, 0, EDI_FIRSTTABITEM);
  MRESULT r = WinSendMsg(hwnd, WM_INITDLG, MPFROMLONG(proposed), pCreateParams);
  // The dialog procedure may have destroyed its own window during WM_INITDLG.
  if (!WinIsWindow(0, hwnd)) {
    setError(PMERR_WINDOW_CREATE_FAILED);
    return 0;
  }
  bool dismissed;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    // Kept in the window because WinProcessDlg may run later and needs the reply and the proposed
    // item to place the focus.
    w->initResult = r ? TRUE : FALSE;
    w->initFocus = proposed;
    dismissed = w->dismissed;
  }
  // A dialog dismissed during WM_INITDLG must not appear again.
  if ((frameStyle & WS_VISIBLE) && !dismissed) {
    WinShowWindow(hwnd, TRUE);
    // A page inside another window does not take the focus when it is loaded, and neither does a
    // dialog whose procedure replied TRUE.
    if (isTopLevel(hwnd) && !r && proposed && WinIsWindow(0, proposed)) WinSetFocus(HWND_DESKTOP, proposed);
  }
  return hwnd;
}

// Runs a loaded dialog modally and leaves it in existence afterwards. An unknown handle, or a
// window that WinLoadDlg did not create, gives DID_ERROR with an error code set.
ULONG WinProcessDlg(HWND hwndDlg) {
  BOOL initResult;
  HWND proposed;
  bool dismissed;
  ULONG result;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwndDlg);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return DID_ERROR;
    }
    if (!w->isDialog) {
      setError(PMERR_NOT_A_DIALOG);
      return DID_ERROR;
    }
    initResult = w->initResult;
    proposed = w->initFocus;
    dismissed = w->dismissed;
    result = w->result;
  }
  if (dismissed) return result;  // ended already during WM_INITDLG
  WinShowWindow(hwndDlg, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
  // WM_INITDLG returning FALSE leaves the focus to the dialog manager: the
  // window it proposed. TRUE: the procedure placed it (or the dialog takes it).
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  // After a TRUE reply the focus is left alone if it lies inside the dialog; if it is elsewhere,
  // the dialog takes it.
  if (!initResult || !(focus && isInside(focus, hwndDlg))) {
    // The proposed window is checked again because it may have been destroyed or moved since
    // loading. The fallback is the first tab item, then the dialog itself.
    HWND target = !initResult && proposed && WinIsWindow(0, proposed) && isInside(proposed, hwndDlg)
                      ? proposed
                      : WinEnumDlgItem(hwndDlg, 0, EDI_FIRSTTABITEM);
    WinSetFocus(HWND_DESKTOP, target ? target : hwndDlg);
  }
  return runModalLoop(hwndDlg);
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) {
  HWND hwnd = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
  if (!hwnd) return DID_ERROR;
  ULONG r = WinProcessDlg(hwnd);
  // Destroying the window may change the thread's last error, so the value left by the dialog is
  // saved and put back for the caller.
  ERRORID err = thread().lastError;
  WinDestroyWindow(hwnd);
  thread().lastError = err;
  return r;
}

// Records the result and hides the window without destroying it. It accepts windows that are not
// template dialogs too. A second call replaces the result recorded before.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwndDlg);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return FALSE;
    }
    w->dismissed = true;
    w->result = usResult;
  }
  // The owner takes input again before the focus goes back into it.
  enableDisabledOwner(hwndDlg);
  WinShowWindow(hwndDlg, FALSE);
  // Wake the loop so that it sees the dismissal.
  if (auto q = queueOf(hwndDlg)) {
    std::lock_guard lock(q->m);
    q->cv.notify_all();
  }
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // FALSE leaves the focus to WinProcessDlg, which gives it to the proposed item.
      return MRFROMLONG(FALSE);
    case WM_CHAR:
      if (dialogKey(hwndDlg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp2))) return MRFROMLONG(TRUE);
      // A page inside another window hands unused keys up; a top-level dialog ends here.
      if (!isTopLevel(hwndDlg)) return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      // An unhandled command ends a top-level dialog with the command's id.
      if (isTopLevel(hwndDlg)) WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_CLOSE:
      // Closing becomes the same cancel command that Esc sends, so a procedure handles both in one
      // place; only the command source differs. It is posted, so it arrives after WM_CLOSE has
      // returned.
      WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_HELP:
      contextHelp(hwndDlg);
      return nullptr;
    // These stop here with 0. Passed on, WM_CONTROL would reach frameProc, which forwards it to a
    // client window.
    case WM_CONTROL:
    case HM_ERROR:
    case HM_HELPSUBITEM_NOT_FOUND:
    case WM_QUERYDLGCODE:
      return nullptr;
    default:
      return frameProc(hwndDlg, msg, mp1, mp2);
  }
}

HWND WinWindowFromDlgId(HWND hwndDlg, ULONG id) { return WinWindowFromID(hwndDlg, id); }

// A null result can mean a missing item as well as a reply of 0 from the control.
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  if (!item) return nullptr;
  return WinSendMsg(item, msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? WinSetWindowText(item, pszText) : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  // The buffer is emptied first, so a missing item leaves an empty string and not old contents.
  if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = 0;
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? static_cast<ULONG>(WinQueryWindowText(item, cchBufferMax, pchBuffer)) : 0;
}

LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? WinQueryWindowTextLength(item) : 0;
}

BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
  // The same 16 bits are read in two ways: 0xFFFF is written as "-1" when signed and as "65535"
  // otherwise.
  std::string text = fSigned ? std::to_string(static_cast<SHORT>(usValue)) : std::to_string(usValue);
  return WinSetDlgItemText(hwndDlg, idItem, text.c_str());
}

BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, SHORT* pResult, BOOL fSigned) {
  char buf[32];
  // An empty text has length 0 and fails here, so it is not mistaken for the number 0. On failure
  // *pResult is left unchanged.
  if (!pResult || !WinQueryDlgItemText(hwndDlg, idItem, sizeof buf, buf)) return FALSE;
  char* end = nullptr;
  long v = std::strtol(buf, &end, 10);
  while (end && *end == ' ') ++end;
  if (end == buf || (end && *end)) return FALSE;
  // The range is checked before narrowing. 40000 fails as signed but passes as unsigned; it is
  // then stored as -25536, and the caller gets 40000 back by casting to USHORT.
  if (fSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)) return FALSE;
  *pResult = static_cast<SHORT>(v);
  return TRUE;
}

BOOL WinEnableControl(HWND hwndDlg, ULONG idItem, BOOL fEnable) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? WinEnableWindow(item, fEnable) : FALSE;
}

BOOL WinIsControlEnabled(HWND hwndDlg, ULONG idItem) {
  HWND item = WinWindowFromID(hwndDlg, idItem);
  return item ? WinIsWindowEnabled(item) : FALSE;
}

// Searches a copy of the dialog's direct children in list order. hwnd may lie deeper: the direct
// child that holds it is the starting point.
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
  std::vector<HWND> items = childrenOf(hwndDlg);
  if (items.empty()) return 0;
  auto tabStop = [](HWND h) { return (styleOfWindow(h) & WS_TABSTOP) && focusable(h); };
  const long n = static_cast<long>(items.size());
  HWND current = hwnd ? itemHolding(hwndDlg, hwnd) : 0;
  // Position of the starting item, or -1 when there is none.
  long at = current ? static_cast<long>(std::find(items.begin(), items.end(), current) - items.begin()) : -1;
  switch (code) {
    case EDI_FIRSTTABITEM:
    case EDI_LASTTABITEM: {
      bool first = code == EDI_FIRSTTABITEM;
      for (long i = 0; i < n; ++i) {
        HWND h = items[static_cast<std::size_t>(first ? i : n - 1 - i)];
        if (tabStop(h)) return h;
      }
      // No tab stop was found, so the first or last control that can take the focus will do.
      for (long i = 0; i < n; ++i) {
        HWND h = items[static_cast<std::size_t>(first ? i : n - 1 - i)];
        if (focusable(h)) return h;
      }
      return 0;
    }
    case EDI_NEXTTABITEM:
    case EDI_PREVTABITEM: {
      const long step = code == EDI_NEXTTABITEM ? 1 : -1;
      // Without a starting item, "next" begins before the first entry and "previous" after the
      // last, so step 1 lands on index 0 or n - 1.
      if (at < 0) at = step > 0 ? -1 : n;
      for (long k = 1; k <= n; ++k) {
        // Adding n keeps the remainder from going negative: with n = 5, at = 0 and step -1, the
        // first index is (-1 + 5) % 5 = 4. At k = n the search is back at the starting item.
        long i = ((at + step * k) % n + n) % n;
        if (tabStop(items[static_cast<std::size_t>(i)])) return items[static_cast<std::size_t>(i)];
      }
      return current;
    }
    case EDI_FIRSTGROUPITEM:
    case EDI_LASTGROUPITEM:
    case EDI_NEXTGROUPITEM:
    case EDI_PREVGROUPITEM: {
      // A group is defined by the item it contains, so without a starting item there is no answer.
      if (at < 0) return 0;
      // A group begins at the nearest WS_GROUP item at or before this one and ends just before the
      // next. With WS_GROUP on items 2 and 5 and at = 3, start is 2, end is 5 and size is 3.
      long start = at;
      while (start > 0 && !(styleOfWindow(items[static_cast<std::size_t>(start)]) & WS_GROUP)) --start;
      long end = at + 1;
      while (end < n && !(styleOfWindow(items[static_cast<std::size_t>(end)]) & WS_GROUP)) ++end;
      const long size = end - start;
      // The first and last items are returned even if they cannot take the focus.
      if (code == EDI_FIRSTGROUPITEM) return items[static_cast<std::size_t>(start)];
      if (code == EDI_LASTGROUPITEM) return items[static_cast<std::size_t>(end - 1)];
      const long step = code == EDI_NEXTGROUPITEM ? 1 : -1;
      // Stops before k = size, which would be the starting item again.
      for (long k = 1; k < size; ++k) {
        // Wraps inside the group: with start = 2, size = 3 and at = 4, one step forward gives 2 +
        // (2 + 1) % 3 = 2.
        long i = start + (((at - start) + step * k) % size + size) % size;
        if (focusable(items[static_cast<std::size_t>(i)])) return items[static_cast<std::size_t>(i)];
      }
      return current;
    }
    default:
      return 0;
  }
}

// Looks at direct children only and takes the first that reports DLGC_DEFAULT, even a disabled or
// hidden one; press() makes that check.
HWND WinQueryDefaultButton(HWND hwndDlg) {
  for (HWND h : childrenOf(hwndDlg))
    if (dlgCode(h) & DLGC_DEFAULT) return h;
  return 0;
}
