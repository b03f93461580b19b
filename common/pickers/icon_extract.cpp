// The icon and pointer extraction: dialog 800, with ztExtractIconFunc, the
// dialog procedure ztfnExtractIconWndProc and the module field's subclass
// IcoEntryFieldProc. fIcon chooses the icons or the pointers of the module
// file; the saved image's pointer goes to the caller.
#include "pickers/image_extract_core.h"
#include "pm/resources.h"

namespace {

bool icons(const IconPickerBlock& b) { return b.fIcon == 1; }

struct IconExtractKind {
  using Block = IconPickerBlock;
  static constexpr ULONG kDialog = DLG_ICON_EXTRACT;
  static constexpr ULONG kContainer = IDC_ICX_IMAGES;
  static constexpr ULONG kHelp = IDB_ICX_HELP;
  static constexpr ULONG kFind = IDB_ICX_FIND;
  static constexpr ULONG kModule = IDE_ICX_MODULE;
  static constexpr ULONG kResourceType = RT_POINTER;
  static constexpr PFNWP dialogProc = ztfnExtractIconWndProc;
  static constexpr PFNWP moduleEntryProc = IcoEntryFieldProc;

  static LHANDLE& image(Block& b) { return b.hptrImage; }
  static ULONG variant(const Block& b) { return icons(b) ? 1 : 0; }
  static void setTexts(HWND hwnd, const Block& b) {
    WinSetWindowText(hwnd, ztLoadText(b.hmod, icons(b) ? IDS_ICON_EXTRACT : IDS_POINTER_EXTRACT).c_str());
  }
  static void configureContainer(HWND) {}
  static ULONG noImagesText(const Block& b) { return icons(b) ? IDS_NO_ICONS : IDS_NO_POINTERS; }
  static ULONG helpPanel(const Block& b) { return icons(b) ? HLP_ICX_PANEL : HLP_PTX_PANEL; }
  static ULONG containerHelp(const Block& b) { return icons(b) ? HLP_ICX_CONTAINER : HLP_PTX_CONTAINER; }
  static ULONG saveFilter(const Block& b) { return icons(b) ? IDS_FILTER_ICO : IDS_FILTER_PTR; }
  static LHANDLE makeImage(const IMAGEBLOCK& block, const Block& b) {
    return ztsCreatePointerFromImage(block.pData, block.cbData, icons(b) ? 1 : 0);
  }
  static void setRecordImage(PRECORDCORE record, LHANDLE h) { record->hptrIcon = h; }
  static LHANDLE recordImage(PRECORDCORE record) { return record->hptrIcon; }
  static void releaseImage(LHANDLE h) { WinDestroyPointer(h); }
  // The selected record's own pointer: the file is not read again.
  static LHANDLE savedImage(HWND, const Block&, PRECORDCORE selected, const std::string&) { return selected->hptrIcon; }
};

using Extraction = ztpick::ImageExtraction<IconExtractKind>;

}  // namespace

ZTEXPORT LONG ztExtractIconFunc(PICONPICKERBLOCK pBlock) try { return Extraction::run(pBlock); } catch (...) {
  return -1;
}

ZTEXPORT MRESULT ztfnExtractIconWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Extraction::proc(hwnd, msg, mp1, mp2);
}

ZTEXPORT MRESULT IcoEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Extraction::moduleProc(hwnd, msg, mp1, mp2);
}
