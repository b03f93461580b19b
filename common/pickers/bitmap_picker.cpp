// The bitmap picker: dialog 250 (modal) and page 300, with ztGetBitmapFunc,
// ztGetInfoFromBitmapPage, the dialog procedure ztfnLookBitmapWndProc and the
// file-name field's subclass ManBmpEntryFieldProc.
#include "pickers/image_picker_core.h"
#include "pm/gpi.h"

namespace {

// Supplies the bitmap-specific parts of a picker whose flow lives in the ImagePicker template:
// control ids, message texts and the calls that load, release and extract a bitmap. The exported
// functions forward to that instantiation. ztGetBitmapFunc runs it and turns an exception into -1,
// while the two window procedures pass their messages straight on. A page is read through
// UM_PAGE_QUERY, sent to its window with the caller's block.
struct BitmapPickerKind {
  using Block = BitmapPickerBlock;
  static constexpr ULONG kDialog = DLG_BITMAP_PICKER;
  static constexpr ULONG kPage = DLG_BITMAP_PAGE;
  static constexpr ULONG kList = IDC_BMP_SYSTEM;
  static constexpr ULONG kListLabel = IDT_BMP_SYSTEM;
  static constexpr ULONG kPreview = IDI_BMP_PREVIEW;
  static constexpr ULONG kName = IDE_BMP_NAME;
  static constexpr ULONG kFind = IDB_BMP_FIND;
  static constexpr ULONG kCreate = IDB_BMP_CREATE;
  static constexpr ULONG kEdit = IDB_BMP_EDIT;
  static constexpr ULONG kExtract = IDB_BMP_EXTRACT;
  static constexpr ULONG kHelp = IDB_BMP_HELP;
  static constexpr ULONG kCancel = IDB_BMP_CANCEL;
  static constexpr ULONG kReset = IDB_BMP_RESET;
  static constexpr ULONG kDefault = IDB_BMP_DEFAULT;
  static constexpr ULONG kImageKind = ZTS_IMAGE_BITMAP;
  static constexpr ULONG kSystemTable = RC_SYSTEM_BITMAPS;
  static constexpr bool kSetFile = false;
  static constexpr PFNWP dialogProc = ztfnLookBitmapWndProc;
  static constexpr PFNWP nameEntryProc = ManBmpEntryFieldProc;

  static LHANDLE& image(Block& b) { return b.hbmImage; }
  static LHANDLE placeholder(const Block& b) { return b.hbmPlaceholder; }
  // The non-const overload returns a reference, so the template can store a handle in the block
  // through it; the const one only reads.
  static LHANDLE& placeholder(Block& b) { return b.hbmPlaceholder; }
  static void releaseImage(LHANDLE h) { GpiDeleteBitmap(h); }
  static LHANDLE systemImage(USHORT id) { return WinGetSysBitmap(HWND_DESKTOP, id); }
  // The placeholder is loaded at the preview control's current size, so the dialog window and that
  // control must already exist. GpiLoadBitmap stretches the resource to the given width and
  // height.
  static LHANDLE loadPlaceholder(HWND hwnd, HMODULE hmod) {
    SWP swp{};
    WinQueryWindowPos(WinWindowFromID(hwnd, kPreview), &swp);
    return GpiLoadBitmap(NULLHANDLE, hmod, IDB_PLACEHOLDER, swp.cx, swp.cy);
  }
  static void setTexts(HWND, const Block&) {}
  static ULONG helpTable(const Block&) { return HLP_BITMAP_TABLE; }
  static PCSZ helpTitle(const Block&) { return "Select Bitmap Help"; }
  static ULONG helpPanel(const Block&) { return HLP_BMP_PANEL; }
  static ULONG tabText(const Block&) { return IDS_TAB_BITMAP; }
  static ULONG findTitle(const Block&) { return IDS_FIND_BITMAP; }
  static ULONG findFilter(const Block&) { return IDS_FILTER_BMP; }
  static void setResult(Block& b, USHORT v) { b.usResult = v; }
  static void keepResults(Block& b, const Block& before) { b.usResult = before.usResult; }
  static void prepareExtraction(Block&, const Block&) {}
  // The extraction dialog works on the same block type as the picker, so the pointer is handed
  // over without any conversion.
  static LONG extractFunc(Block* p) { return ztExtractBitmapFunc(p); }
};

using Picker = ztpick::ImagePicker<BitmapPickerKind>;

}  // namespace

ZTEXPORT LONG ztGetBitmapFunc(PBITMAPPICKERBLOCK pBlock) try { return Picker::run(pBlock); } catch (...) {
  return -1;
}

// WinSendMsg returns after the page has handled the message, so pBlock may be a local variable of
// the caller.
ZTEXPORT MRESULT ztGetInfoFromBitmapPage(HWND hwndPage, PBITMAPPICKERBLOCK pBlock) {
  return WinSendMsg(hwndPage, UM_PAGE_QUERY, MPFROMP(pBlock), nullptr);
}

ZTEXPORT MRESULT ztfnLookBitmapWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Picker::proc(hwnd, msg, mp1, mp2);
}

ZTEXPORT MRESULT ManBmpEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Picker::nameProc(hwnd, msg, mp1, mp2);
}
