// ztInvokeAboutBox and its dialog procedure ztAboutMsgProc.
#include "pages/aboutbox.h"
#include "pages/dialog_support.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/win_controls.h"
#include "zts.h"
#include "zts_pickers.h"
#include "zts_version.h"

namespace {

struct EditionLines {
  ULONG idProduct;
  ULONG idMark;
};

// The default also serves edition 0, which initDialog keeps when the DLL information cannot be
// had.
EditionLines editionLines(USHORT usEdition) {
  switch (usEdition) {
    case 1:
      return {IDS_ABOUT_COBOL, IDS_ABOUT_COBOL_MARK};
    case 2:
      return {IDS_ABOUT_LUM, IDS_ABOUT_LUM_MARK};
    case 4:
      return {IDS_ABOUT_MODYL, IDS_ABOUT_MODYL_MARK};
    case 5:
      return {IDS_ABOUT_CPP, IDS_ABOUT_CPP_MARK};
    default:
      return {IDS_ABOUT_DYL, IDS_ABOUT_DYL_MARK};
  }
}

// Replaces the one "%s" of a template of our string table with text.
std::string fill(const std::string& pattern, const std::string& text) {
  // Plain replacement rather than printf formatting, so a percent sign in the inserted text stays
  // literal. "A %s B" with "x" gives "A x B"; a template without the marker comes back unchanged.
  auto at = pattern.find("%s");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + text + pattern.substr(at + 2);
}

// Without a module handle, or when its name cannot be queried, the path of the running program is
// used instead.
std::string programFileOf(HMODULE hmod) {
  char name[CCHMAXPATH * 4] = {};
  if (hmod && DosQueryModuleName(hmod, sizeof name, name) == NO_ERROR) return name;
  return pm::dos::programPath();
}

// An empty result means that no version could be read or formatted; initDialog then leaves the
// version control as it is.
std::string versionText(HMODULE hmodCaller) {
  std::string file = programFileOf(hmodCaller);
  ZtsVersionRecord record{};
  if (file.empty() || ztsReadFileVersion(file.c_str(), &record) != ZTS_VERSION_OK) return {};
  char text[ZTS_VERSION_TEXT_MAX] = {};
  if (ztsFormatVersion(&record, text, sizeof text) < 0) return {};
  return text;
}

void initDialog(HWND hwnd, PABOUTBLOCK p) {
  if (!p) return;
  HMODULE hmod = ztCommonModule();
  USHORT usEdition = 0;
  PZTSDLLINFO pDllInfo = nullptr;
  if (ztsGetDllInfo(hwnd, &pDllInfo) == 0 && pDllInfo) {
    usEdition = pDllInfo->usEdition;
    // The information block is ours to release once the call succeeds, so the edition is copied
    // out beforehand.
    DosFreeMem(pDllInfo);
  }
  EditionLines lines = editionLines(usEdition);
  WinSetDlgItemText(hwnd, IDT_ABOUT_MARK, ztLoadText(hmod, lines.idMark).c_str());
  std::string component = ztFieldString(p->szComponent, sizeof p->szComponent);
  // A component name that is empty is replaced by a single blank in the product line.
  WinSetDlgItemText(hwnd, IDT_ABOUT_PRODUCT,
                    fill(ztLoadText(hmod, lines.idProduct), component.empty() ? " " : component).c_str());
  std::string version = versionText(p->hmodCaller);
  if (!version.empty())
    WinSetDlgItemText(hwnd, IDT_ABOUT_VERSION, fill(ztLoadText(hmod, IDS_ABOUT_VERSION), version).c_str());
  if (p->usIconId) {
    HPOINTER hptr = WinLoadPointer(HWND_DESKTOP, p->hmodCaller, p->usIconId);
    // Kept in the window word so that WM_DESTROY can free it. The word holds the icon and not the
    // caller's block, so the block is used during initialisation alone. A failed load stores null,
    // and nothing is destroyed later.
    WinSetWindowPtr(hwnd, QWL_USER, reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(hptr)));
    if (hptr) {
      WinSendDlgItemMsg(hwnd, IDI_ABOUT_ICON, SM_SETHANDLE, MPFROMLONG(hptr), nullptr);
      // Follows SM_SETHANDLE so that the control is refreshed with the new image already set.
      ztsRefreshImageStatic(hwnd, IDI_ABOUT_ICON);
    }
  }
  ztsPositionDialog(hwnd);
}

}  // namespace

// Exceptions end here, because the window system calls this procedure and must not have them pass
// through its frames.
ZTEXPORT MRESULT ztAboutMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  switch (msg) {
    case WM_INITDLG:
      initDialog(hwnd, static_cast<PABOUTBLOCK>(PVOIDFROMMP(mp2)));
      // A null result equals FALSE, which leaves the initial focus to the system.
      return nullptr;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) {
        WinDismissDlg(hwnd, 1);
        return nullptr;
      }
      // Other commands are ignored without reaching the default procedure, so they cannot close
      // the box.
      return nullptr;
    case WM_DESTROY:
      // The pointer loaded for the icon belongs to the dialog.
      if (auto hptr = static_cast<HPOINTER>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, QWL_USER))))
        WinDestroyPointer(hptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

// Runs the box modally, so the block needs to live no longer than this call. It reaches initDialog
// as the second parameter of WM_INITDLG. The return value is 0 on both paths, even if an exception
// was caught, and therefore does not tell whether the box appeared.
ZTEXPORT ULONG ztInvokeAboutBox(HWND hwndOwner, PABOUTBLOCK pBlock) try {
  WinDlgBox(HWND_DESKTOP, hwndOwner, ztAboutMsgProc, ztCommonModule(), DLG_ABOUT, pBlock);
  return 0;
} catch (...) {
  return 0;
}
