// The output file dialog (1500 "Get File Name"): ztOutPutFileMsgProc and
// ztLoadOutputFileDlg.
#include <string>

#include "pages/dialog_help.h"
#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/dos.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_objects.h"
#include "zts_pickers.h"

namespace {

// Runs a modal dialog that asks for an output file and stores the accepted full name in the
// caller's block. ztLoadOutputFileDlg passes the block to the dialog, initDialog keeps its address
// in the window's user pointer, and the later messages fetch it from there. OK leads to accept,
// which builds the path, checks it and either keeps the dialog open or closes it through end with
// 1. Cancelling closes it through end with 0.
constexpr LONG kFieldMax = 259;
constexpr std::size_t kPathMax = 259;

POUTPUTFILEBLOCK blockOf(HWND hwnd) { return static_cast<POUTPUTFILEBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

std::string field(const char* pch, std::size_t cb) { return ztFieldString(pch, cb); }

USHORT edition() {
  PZTSDLLINFO dll = nullptr;
  // Without DLL information the edition counts as 0. On success the block belongs to this function
  // and is freed once the field is read.
  if (ztsGetDllInfo(1, &dll) != 0 || !dll) return 0;
  USHORT usEdition = dll->usEdition;
  DosFreeMem(dll);
  return usEdition;
}

// A refusal: the message under the edition's error title, the focus back
// to the name.
void refuse(HWND hwnd, const POUTPUTFILEBLOCK p, ULONG idText) {
  std::string caption = ztLoadText(p->hmod, ztErrorCaptionId(edition()));
  std::string text = ztLoadText(p->hmod, idText);
  WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), caption.c_str(), 0, MB_OK | MB_CRITICAL | MB_MOVEABLE);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_OUTF_NAME));
}

void end(HWND hwnd, POUTPUTFILEBLOCK p, ULONG result) {
  ztDestroyDialogHelp(&p->hwndHelp);
  WinDismissDlg(hwnd, result);
}

// A name with a directory: a relative one lies below the default directory,
// as a bare name does.
std::string qualified(const POUTPUTFILEBLOCK p, const std::string& text) {
  bool hasDrive = text.size() >= 2 && text[1] == ':';
  // With the default directory "C:\OUT\", "SUB\A.TXT" becomes "C:\OUT\SUB\A.TXT", while "D:A.TXT"
  // and "\A.TXT" go to qualify as typed. The plain joining relies on the default directory ending
  // in a backslash.
  std::string path = hasDrive || text.starts_with('\\') ? text : field(p->szDefaultDir, sizeof p->szDefaultDir) + text;
  // If the name cannot be qualified, the joined text is used as it is.
  return pm::dos::qualify(path).value_or(path);
}

void accept(HWND hwnd, POUTPUTFILEBLOCK p) {
  std::string text = ztDialogText(hwnd, IDE_OUTF_NAME, CCHMAXPATH);
  std::string file;
  if (text.empty()) {
    // An empty field means the default file, which skips the path analysis but not the length and
    // state checks below.
    file = field(p->szDefaultDir, sizeof p->szDefaultDir) + field(p->szDefaultName, sizeof p->szDefaultName);
  } else {
    // Negative is a refusal, positive a name with a path, and 0 a bare name that goes below the
    // default directory.
    LONG kind = ztsAnalyzePath(text.c_str());
    if (kind < 0) {
      refuse(hwnd, p,
             kind == ZTS_PATH_EMPTY || kind == ZTS_PATH_BAD_CHARACTER ? IDS_INVALID_PATH : IDS_INVALID_FILE_NAME);
      return;
    }
    if (kind > 0) {
      file = qualified(p, text);
      // For "C:\OUT\A.TXT" the last backslash is at 6, so the first 7 characters are kept. With no
      // backslash, npos + 1 wraps to 0 and the directory is empty.
      std::string directory = file.substr(0, file.find_last_of('\\') + 1);
      WinSetDlgItemText(hwnd, IDE_OUTF_DIRECTORY, directory.c_str());
      // The length is tested first, so an overlong directory never reaches ztsConfirmDirectory.
      if (directory.size() > kPathMax ||
          !ztsConfirmDirectory(hwnd, IDE_OUTF_DIRECTORY, directory.c_str(), CCHMAXPATH)) {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_OUTF_NAME));
        return;
      }
    } else {
      file = field(p->szDefaultDir, sizeof p->szDefaultDir) + text;
    }
  }
  // The whole path must fit szFileName.
  if (file.size() > kPathMax) {
    refuse(hwnd, p, IDS_INVALID_PATH);
    return;
  }
  LONG state = ztsQueryFileState(file.c_str());
  // A directory is no file to write: overwriting it is never offered.
  if (state == static_cast<LONG>(ERROR_ACCESS_DENIED)) {
    refuse(hwnd, p, IDS_INVALID_FILE_NAME);
    return;
  }
  // States 2, 3 and 110 go on without a question; any other value that gets here, 0 included, asks
  // before overwriting.
  if (state != 2 && state != 3 && state != 110) {
    std::string question = ztFormatText(ztLoadText(p->hmod, IDS_PICK_OVERWRITE), {file});
    char title[128] = {};
    WinQueryWindowText(hwnd, sizeof title, title);
    if (WinMessageBox(HWND_DESKTOP, hwnd, question.c_str(), title, 0, MB_YESNO | MB_QUERY | MB_MOVEABLE) != MBID_YES) {
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_OUTF_NAME));
      return;
    }
  }
  // The block receives the name only here, so a refused or cancelled dialog leaves szFileName as
  // it was.
  ztSetField(p->szFileName, file);
  end(hwnd, p, 1);
}

void initDialog(HWND hwnd, POUTPUTFILEBLOCK p) {
  WinSetWindowPtr(hwnd, QWL_USER, p);
  // With no block the window stays open but inert: the procedure then sends its messages to the
  // default handling.
  if (!p) return;
  for (ULONG id : {IDE_OUTF_NAME, IDE_OUTF_DIRECTORY})
    WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(kFieldMax), nullptr);
  ztRefuseBlanks(WinWindowFromID(hwnd, IDE_OUTF_NAME));
  std::string title = ztLoadText(p->hmod, IDS_OUTFILE_HELP_TITLE);
  p->hwndHelp =
      ztCreateDialogHelp(hwnd, p->hmod, HLP_OUTF_TABLE, title.c_str(), p->szHelpLibrary, sizeof p->szHelpLibrary);
  if (p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, hwnd);
  ztsPositionDialog(hwnd);
}

}  // namespace

ZTEXPORT MRESULT ztOutPutFileMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  // This must come before blockOf, since the user pointer is not set until initDialog has run.
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<POUTPUTFILEBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  POUTPUTFILEBLOCK p = blockOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_OUTF_OK:
          accept(hwnd, p);
          break;
        case IDB_OUTF_CANCEL:
        case DID_CANCEL:
          end(hwnd, p, 0);
          break;
      }
      // Commands stop here, because WinDefDlgProc would dismiss the dialog on any WM_COMMAND.
      return nullptr;
    case WM_CLOSE:
      // Closing the window is turned into a cancel command, so it ends through the same path.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_OUTF_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_DESTROY:
      ztDestroyDialogHelp(&p->hwndHelp);
      // Messages that arrive after this find no block and get the default handling.
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  // An exception must not pass into the window manager that called this procedure.
  return nullptr;
}

ZTEXPORT ULONG ztLoadOutputFileDlg(POUTPUTFILEBLOCK pBlock, HWND hwndOwner) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, ztOutPutFileMsgProc, pBlock->hmod, DLG_OUTPUTFILE, pBlock);
  // Any result other than 1, including a dialog that could not be loaded, is reported as 0.
  return rc == 1 ? 1 : 0;
} catch (...) {
  return 0;
}
