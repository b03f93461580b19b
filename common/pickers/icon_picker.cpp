// The icon and pointer picker: dialog 600 (modal) and page 700, with
// ztGetIconFunc, ztGetInfoFromIconPage, the dialog procedure
// ztfnLookIconWndProc and the file-name field's subclass ManIcoEntryFieldProc.
// fIcon 1 makes it an icon picker, any other value a pointer picker.
#include "pickers/image_picker_core.h"

namespace {

// Fits the shared ImagePicker template to icons and pointers and exports the functions through
// which callers and the window system reach it. The kind struct hands the template its control
// ids, resource ids and image calls as static members, so they are bound at compile time and no
// object of it is needed. Texts, help and filters turn on icons(), while loading and releasing
// treat both variants alike. ztGetIconFunc opens the dialog or inserts the page; from then on
// messages come in through the window procedures. A page's selection is fetched later with
// ztGetInfoFromIconPage, given the page's window.
bool icons(const IconPickerBlock& b) { return b.fIcon == 1; }

struct IconPickerKind {
  using Block = IconPickerBlock;
  static constexpr ULONG kDialog = DLG_ICON_PICKER;
  static constexpr ULONG kPage = DLG_ICON_PAGE;
  static constexpr ULONG kList = IDC_ICO_SYSTEM;
  static constexpr ULONG kListLabel = IDT_ICO_SYSTEM;
  static constexpr ULONG kPreview = IDI_ICO_PREVIEW;
  static constexpr ULONG kName = IDE_ICO_NAME;
  static constexpr ULONG kFind = IDB_ICO_FIND;
  static constexpr ULONG kCreate = IDB_ICO_CREATE;
  static constexpr ULONG kEdit = IDB_ICO_EDIT;
  static constexpr ULONG kExtract = IDB_ICO_EXTRACT;
  static constexpr ULONG kHelp = IDB_ICO_HELP;
  static constexpr ULONG kCancel = IDB_ICO_CANCEL;
  static constexpr ULONG kReset = IDB_ICO_RESET;
  static constexpr ULONG kDefault = IDB_ICO_DEFAULT;
  static constexpr ULONG kImageKind = ZTS_IMAGE_POINTER;
  static constexpr ULONG kSystemTable = RC_SYSTEM_POINTERS;
  // Compiles in the template's branch for UM_ICON_SETFILE; with false the message would still be
  // answered but change nothing.
  static constexpr bool kSetFile = true;
  static constexpr PFNWP dialogProc = ztfnLookIconWndProc;
  static constexpr PFNWP nameEntryProc = ManIcoEntryFieldProc;

  static LHANDLE& image(Block& b) { return b.hptrImage; }
  static LHANDLE placeholder(const Block& b) { return b.hptrPlaceholder; }
  static LHANDLE& placeholder(Block& b) { return b.hptrPlaceholder; }
  static void releaseImage(LHANDLE h) { WinDestroyPointer(h); }
  // TRUE asks for a copy of the system pointer. The template later destroys what it gets here
  // through releaseImage, which must not happen to the shared system handle.
  static LHANDLE systemImage(USHORT id) { return WinQuerySysPointer(HWND_DESKTOP, id, TRUE); }
  static LHANDLE loadPlaceholder(HWND, HMODULE hmod) { return WinLoadPointer(HWND_DESKTOP, hmod, IDP_PLACEHOLDER); }
  static void setTexts(HWND hwnd, const Block& b) {
    WinSetWindowText(hwnd, ztLoadText(b.hmod, icons(b) ? IDS_ICON_TITLE : IDS_POINTER_TITLE).c_str());
    WinSetDlgItemText(hwnd, IDG_ICO_CURRENT, ztLoadText(b.hmod, icons(b) ? IDS_ICON_GROUP : IDS_POINTER_GROUP).c_str());
    WinSetDlgItemText(hwnd, IDT_ICO_SYSTEM,
                      ztLoadText(b.hmod, icons(b) ? IDS_ICON_SYSTEM : IDS_POINTER_SYSTEM).c_str());
  }
  static ULONG helpTable(const Block& b) { return icons(b) ? HLP_ICON_TABLE : HLP_POINTER_TABLE; }
  static PCSZ helpTitle(const Block& b) { return icons(b) ? "Select Icon Help" : "Select Pointer Help"; }
  static ULONG helpPanel(const Block& b) { return icons(b) ? HLP_ICO_PANEL : HLP_PTR_PANEL; }
  static ULONG tabText(const Block& b) { return icons(b) ? IDS_TAB_ICON : IDS_TAB_POINTER; }
  static ULONG findTitle(const Block& b) { return icons(b) ? IDS_FIND_ICON : IDS_FIND_POINTER; }
  static ULONG findFilter(const Block& b) { return icons(b) ? IDS_FILTER_ICO : IDS_FILTER_PTR; }
  static void setResult(Block& b, USHORT v) {
    b.usResult = v;
    b.usDialogResult = v;
  }
  // A page query copies the page's whole block over the caller's; this puts the caller's two
  // result fields back afterwards.
  static void keepResults(Block& b, const Block& before) {
    b.usResult = before.usResult;
    b.usDialogResult = before.usDialogResult;
  }
  // The extraction's block starts zeroed, so without this line an icon picker would open the
  // extraction for pointers.
  static void prepareExtraction(Block& x, const Block& b) { x.fIcon = b.fIcon; }
  static LONG extractFunc(Block* p) { return ztExtractIconFunc(p); }
};

using Picker = ztpick::ImagePicker<IconPickerKind>;

}  // namespace

ZTEXPORT LONG ztGetIconFunc(PICONPICKERBLOCK pBlock) try { return Picker::run(pBlock); } catch (...) {
  return -1;
}

ZTEXPORT MRESULT ztGetInfoFromIconPage(HWND hwndPage, PICONPICKERBLOCK pBlock) {
  return WinSendMsg(hwndPage, UM_PAGE_QUERY, MPFROMP(pBlock), nullptr);
}

ZTEXPORT MRESULT ztfnLookIconWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Picker::proc(hwnd, msg, mp1, mp2);
}

ZTEXPORT MRESULT ManIcoEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Picker::nameProc(hwnd, msg, mp1, mp2);
}
