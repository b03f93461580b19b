// The standard font dialog: a dialog template of the window system's own
// module, its default procedure, and the journal of calls.
#include <charconv>
#include <cstring>
#include <mutex>

#include "pm/resource_codec.h"
#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/modules.h"
#include "pm/win_controls.h"
#include "pm/win_fontdlg.h"

namespace {

constexpr const char* kModuleName = "PMFONTDLG";
constexpr const char* kDefaultTitle = "Font";
constexpr const char* kDefaultPreview = "abcdABCD";
// The largest number that fits the three characters allowed in the size field. Ten times it, 9990,
// still fits the SHORT that storeResult fills.
constexpr LONG kMaxPointSize = 999;

// Adds WS_VISIBLE to each item, so Help and Reset start visible too and fontDlgProc has to hide
// them when they are not wanted.
pm::res::DialogItem control(const char* cls, const char* text, USHORT id, SHORT x, SHORT y, SHORT cx, SHORT cy,
                            std::vector<std::string> styles) {
  pm::res::DialogItem item;
  item.windowClass = cls;
  item.text = text;
  item.id = id;
  item.x = x, item.y = y, item.cx = cx, item.cy = cy;
  item.styleNames = std::move(styles);
  item.styleNames.push_back("WS_VISIBLE");
  return item;
}

// Builds the dialog in memory. Window coordinates grow upwards, so the name field at y 150 is near
// the top and the buttons at y 8 are at the bottom. Labels that are never addressed have id 0; the
// tab order follows the order of the children.
pm::res::DialogTemplate fontTemplate() {
  pm::res::DialogTemplate t;
  t.id = IDD_FONTDLG;
  t.frame = control("FRAME", kDefaultTitle, IDD_FONTDLG & 0xFFFF, 20, 20, 300, 170, {"FS_DLGBORDER", "FCF_TITLEBAR"});
  auto& c = t.frame.children;
  c.push_back(control("STATIC", "~Name", 0, 8, 150, 40, 8, {"SS_TEXT"}));
  c.push_back(control("ENTRYFIELD", "", DID_FONTDLG_NAME, 50, 150, 140, 8, {"ES_MARGIN", "WS_TABSTOP", "WS_GROUP"}));
  c.push_back(control("STATIC", "~Size", 0, 8, 136, 40, 8, {"SS_TEXT"}));
  c.push_back(control("ENTRYFIELD", "", DID_FONTDLG_SIZE, 50, 136, 40, 8, {"ES_MARGIN", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "~Bold", DID_FONTDLG_BOLD, 200, 150, 60, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "~Italic", DID_FONTDLG_ITALIC, 200, 138, 60, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "~Display", DID_DISPLAY_FILTER, 8, 118, 80, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(
      control("BUTTON", "~Printer", DID_FONTDLG_PRINTER_FILTER, 100, 118, 80, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(control("STATIC", "Emphasis", DID_EMPHASIS_GROUPBOX, 8, 60, 120, 52, {"SS_GROUPBOX"}));
  c.push_back(control("BUTTON", "~Outline", DID_OUTLINE, 14, 90, 100, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "~Underline", DID_UNDERSCORE, 14, 78, 100, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "S~trikeout", DID_STRIKEOUT, 14, 66, 100, 10, {"BS_AUTOCHECKBOX", "WS_TABSTOP"}));
  c.push_back(control("STATIC", "", DID_FONTDLG_SAMPLE, 140, 60, 150, 52, {"SS_TEXT", "DT_CENTER", "DT_VCENTER"}));
  c.push_back(control("BUTTON", "OK", DID_OK, 8, 8, 50, 14, {"BS_PUSHBUTTON", "BS_DEFAULT", "WS_TABSTOP", "WS_GROUP"}));
  c.push_back(control("BUTTON", "Cancel", DID_CANCEL, 64, 8, 50, 14, {"BS_PUSHBUTTON", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "~Reset", DID_FONTDLG_RESET, 120, 8, 50, 14, {"BS_PUSHBUTTON", "WS_TABSTOP"}));
  c.push_back(control("BUTTON", "Help", DID_HELP_BUTTON, 176, 8, 50, 14,
                      {"BS_PUSHBUTTON", "BS_HELP", "BS_NOPOINTERFOCUS", "WS_TABSTOP"}));
  return t;
}

// The module holding the template, registered on first use.
HMODULE fontModule() {
  // The initialiser runs once, and threads that arrive meanwhile wait for it. A module already
  // registered under this name is used as it is.
  static HMODULE hmod = [] {
    HMODULE existing = 0;
    if (DosQueryModuleHandle(kModuleName, &existing) == NO_ERROR) return existing;
    std::vector<pm::res::codec::BlobEntry> entries;
    entries.push_back(pm::res::codec::BlobEntry{RT_DIALOG, IDD_FONTDLG, pm::res::codec::encodeDialog(fontTemplate())});
    auto blob = pm::res::codec::buildBlob(std::move(entries));
    return pm::modules::registerModule(kModuleName, {}, blob);
  }();
  return hmod;
}

// Guards the vector behind journal(); the lock must be taken before calling it and held while the
// reference is used.
std::mutex journalMutex;
std::vector<pm::win::FontDialogRecord>& journal() {
  static std::vector<pm::win::FontDialogRecord> j;
  return j;
}

// The pointer is stored by fontDlgProc at WM_INITDLG, so callers must expect null for messages
// that arrive earlier.
FONTDLG* fontDlgOf(HWND hwnd) { return static_cast<FONTDLG*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// The face in fAttrs wins if the flag is set and the name is not empty; otherwise the family
// buffer is used. strnlen keeps the read inside each buffer even when the name has no terminator.
std::string initialFace(const FONTDLG& fd) {
  if ((fd.fl & FNTS_INITFROMFATTRS) && fd.fAttrs.szFacename[0])
    return std::string(fd.fAttrs.szFacename, strnlen(fd.fAttrs.szFacename, FACESIZE));
  if (fd.pszFamilyname && fd.usFamilyBufLen)
    return std::string(fd.pszFamilyname, strnlen(fd.pszFamilyname, fd.usFamilyBufLen));
  return {};
}

// The same flag decides here, but without a fallback: when it is set, flStyle is ignored even if
// fsSelection is 0.
USHORT initialSelection(const FONTDLG& fd) {
  return static_cast<USHORT>((fd.fl & FNTS_INITFROMFATTRS) ? fd.fAttrs.fsSelection : fd.flStyle);
}

struct SelectionBox {
  USHORT id;
  USHORT flag;
};
// loadControls and storeResult both walk this table, so a box added here is both shown and read
// back.
constexpr SelectionBox kSelectionBoxes[] = {
    {DID_FONTDLG_BOLD, FATTR_SEL_BOLD},     {DID_FONTDLG_ITALIC, FATTR_SEL_ITALIC}, {DID_OUTLINE, FATTR_SEL_OUTLINE},
    {DID_UNDERSCORE, FATTR_SEL_UNDERSCORE}, {DID_STRIKEOUT, FATTR_SEL_STRIKEOUT},
};

// Shows what the caller gave: face, size, selection, title and preview.
void loadControls(HWND hwnd, const FONTDLG& fd) {
  WinSetDlgItemText(hwnd, DID_FONTDLG_NAME, initialFace(fd).c_str());
  // Only the whole part is shown, so 12.5 points appear as 12. A size below 1 leaves the field
  // empty.
  const LONG size = FIXEDINT(fd.fxPointSize);
  WinSetDlgItemText(hwnd, DID_FONTDLG_SIZE, size > 0 ? std::to_string(size).c_str() : "");
  const USHORT sel = initialSelection(fd);
  // Each box is set or cleared explicitly, because Reset runs this again over whatever the user
  // has ticked.
  for (const auto& b : kSelectionBoxes)
    WinSendDlgItemMsg(hwnd, b.id, BM_SETCHECK, MPFROMSHORT((sel & b.flag) ? 1 : 0), nullptr);
  WinSendDlgItemMsg(hwnd, DID_DISPLAY_FILTER, BM_SETCHECK, MPFROMSHORT(1), nullptr);
}

std::string dlgText(HWND hwnd, USHORT id) {
  // Starting as an empty string, the buffer yields empty text if the query writes nothing.
  char buf[64] = "";
  WinQueryDlgItemText(hwnd, id, sizeof buf, buf);
  return buf;
}

// The whole text must be a number from 1 to 999: "12" gives 12, while "12a", " 12", "0" and an
// empty field give nothing.
std::optional<LONG> parseSize(const std::string& text) {
  LONG v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || p != text.data() + text.size() || v < 1 || v > kMaxPointSize) return std::nullopt;
  return v;
}

// OK: the controls become the result; false (alarm) when they hold no font.
bool storeResult(HWND hwnd, FONTDLG& fd) {
  const std::string face = dlgText(hwnd, DID_FONTDLG_NAME);
  const auto size = parseSize(dlgText(hwnd, DID_FONTDLG_SIZE));
  // Both fields are checked before fd is written, so after a refusal Reset still finds the
  // caller's values.
  if (face.empty() || !size) {
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    return false;
  }
  USHORT sel = 0;
  for (const auto& b : kSelectionBoxes)
    if (SHORT1FROMMR(WinSendDlgItemMsg(hwnd, b.id, BM_QUERYCHECK, nullptr, nullptr)) == 1) sel |= b.flag;
  // A size of 12 is stored as fixed-point 12.0 and as a nominal size of 120, in tenths of a point.
  fd.fxPointSize = MAKEFIXED(*size, 0);
  fd.sNominalPointSize = static_cast<SHORT>(*size * 10);
  fd.fAttrs.usRecordLength = sizeof(FATTRS);
  fd.fAttrs.fsSelection = sel;
  // Clears the whole field so that no tail of a longer old name remains behind the new one.
  std::memset(fd.fAttrs.szFacename, 0, FACESIZE);
  pm::dos::copyTerminated(face, fd.fAttrs.szFacename, FACESIZE);
  pm::dos::copyTerminated(face, fd.pszFamilyname, fd.usFamilyBufLen);
  return true;
}

// The dialog's own procedure: sets things up, then hands every message to
// the caller's hook (or straight to the default procedure).
MRESULT fontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    // mp2 carries the last argument of WinLoadDlg, the caller's FONTDLG. It is stored before
    // anything else so that messages caused by the setup below, and the hook, can find it.
    auto* fd = static_cast<FONTDLG*>(PVOIDFROMMP(mp2));
    WinSetWindowPtr(hwnd, QWL_USER, fd);
    WinSetWindowText(hwnd, fd->pszTitle ? fd->pszTitle : kDefaultTitle);
    WinSetDlgItemText(hwnd, DID_FONTDLG_SAMPLE, fd->pszPreview ? fd->pszPreview : kDefaultPreview);
    // One less than the field size, leaving room for the terminator in szFacename.
    WinSendDlgItemMsg(hwnd, DID_FONTDLG_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(FACESIZE - 1), nullptr);
    WinSendDlgItemMsg(hwnd, DID_FONTDLG_SIZE, EM_SETTEXTLIMIT, MPFROMSHORT(3), nullptr);
    loadControls(hwnd, *fd);
    // Both buttons exist in the template; these calls show or hide them by the caller's flags.
    WinShowWindow(WinWindowFromID(hwnd, DID_HELP_BUTTON), (fd->fl & FNTS_HELPBUTTON) ? TRUE : FALSE);
    WinShowWindow(WinWindowFromID(hwnd, DID_FONTDLG_RESET), (fd->fl & FNTS_RESETBUTTON) ? TRUE : FALSE);
    if (fd->fl & FNTS_CENTER) {
      RECTL desk{}, me{};
      WinQueryWindowRect(HWND_DESKTOP, &desk);
      WinQueryWindowRect(hwnd, &me);
      // A window's own rectangle starts at 0, so xRight and yTop are its width and height. On a
      // desktop 1000 wide, a dialog 300 wide is moved to x 350.
      WinSetWindowPos(hwnd, 0, (desk.xRight - me.xRight) / 2, (desk.yTop - me.yTop) / 2, 0, 0, SWP_MOVE);
    }
  }
  // Before WM_INITDLG there is no pointer, so early messages skip the hook. WM_INITDLG itself
  // reaches the hook after the controls are filled, and the hook may change them.
  const FONTDLG* fd = fontDlgOf(hwnd);
  if (fd && fd->pfnDlgProc) return fd->pfnDlgProc(hwnd, msg, mp1, mp2);
  return WinDefFontDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Public so that a caller's hook can pass on what it does not handle. OK, Cancel and Close write
// lReturn before dismissing the dialog, because WinFontDlg reads it once the dialog is gone.
MRESULT WinDefFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  FONTDLG* fd = fontDlgOf(hwnd);
  switch (msg) {
    case WM_INITDLG:
      // FALSE tells the dialog manager that the focus was not set here.
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      if (!fd) break;
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          // If the fields hold no valid font, the dialog stays open for another try.
          if (storeResult(hwnd, *fd)) {
            fd->lReturn = DID_OK;
            WinDismissDlg(hwnd, DID_OK);
          }
          return nullptr;
        case DID_CANCEL:
          fd->lReturn = DID_CANCEL;
          WinDismissDlg(hwnd, DID_CANCEL);
          return nullptr;
        case DID_FONTDLG_RESET:
          loadControls(hwnd, *fd);
          return nullptr;
        // Other commands are swallowed: WinDefDlgProc would dismiss the dialog on any WM_COMMAND.
        default:
          return nullptr;
      }
    case WM_CLOSE:
      if (fd) fd->lReturn = DID_CANCEL;
      WinDismissDlg(hwnd, DID_CANCEL);
      return nullptr;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, FONTDLG* pfd) {
  // A wrong cbSize means a structure of another layout, so no further field is read. The modeless
  // form is refused, as this call returns after the dialog has ended.
  if (!pfd || pfd->cbSize != sizeof(FONTDLG) || (pfd->fl & FNTS_MODELESS)) return 0;
  HMODULE hmod = fontModule();
  if (!hmod) return 0;
  // The request is copied before the dialog runs, since OK overwrites the same fields with the
  // result.
  pm::win::FontDialogRecord rec;
  rec.owner = hwndOwner;
  rec.title = pfd->pszTitle ? pfd->pszTitle : kDefaultTitle;
  rec.preview = pfd->pszPreview ? pfd->pszPreview : kDefaultPreview;
  rec.face = initialFace(*pfd);
  rec.pointSize = FIXEDINT(pfd->fxPointSize);
  rec.selection = initialSelection(*pfd);
  rec.fl = pfd->fl;
  rec.clrFore = pfd->clrFore;
  rec.clrBack = pfd->clrBack;
  rec.weight = pfd->usWeight;
  rec.width = pfd->usWidth;
  rec.familyBufLen = pfd->usFamilyBufLen;
  rec.hook = pfd->pfnDlgProc != nullptr;
  rec.presentationSpace = pfd->hpsScreen && pm::gpi::windowOf(pfd->hpsScreen) != 0;

  // Preset so that a dialog ending without OK reads as cancelled.
  pfd->lReturn = DID_CANCEL;
  HWND hwnd = WinLoadDlg(hwndParent ? hwndParent : HWND_DESKTOP, hwndOwner, fontDlgProc, hmod, IDD_FONTDLG, pfd);
  if (!hwnd) return 0;
  // Without a driver session the modal loop would wait for input forever. The dialog is still
  // loaded, so the hook sees WM_INITDLG, and is then destroyed unanswered.
  if (pm::driver::sessionActive())
    WinProcessDlg(hwnd);
  else
    pfd->lReturn = DID_CANCEL;  // nobody is there to answer
  WinDestroyWindow(hwnd);

  rec.result = pfd->lReturn;
  // The chosen values are recorded for OK alone; after a cancel, fAttrs may still hold just what
  // the caller put there.
  if (pfd->lReturn == DID_OK) {
    rec.chosenFace = std::string(pfd->fAttrs.szFacename, strnlen(pfd->fAttrs.szFacename, FACESIZE));
    rec.chosenSize = FIXEDINT(pfd->fxPointSize);
    rec.chosenSelection = pfd->fAttrs.fsSelection;
  }
  // Locked only now, so the journal stays free while the dialog runs and its hook may read it.
  std::lock_guard lock(journalMutex);
  journal().push_back(std::move(rec));
  // The window is already destroyed. The nonzero value says that the dialog was shown; the answer
  // is in lReturn.
  return hwnd;
}

namespace pm::win {

// Returns a copy, so later dialogs do not disturb a caller that is still reading.
std::vector<FontDialogRecord> fontDialogs() {
  std::lock_guard lock(journalMutex);
  return journal();
}

void clearFontDialogs() {
  std::lock_guard lock(journalMutex);
  journal().clear();
}

}  // namespace pm::win
