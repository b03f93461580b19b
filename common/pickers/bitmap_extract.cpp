// The bitmap extraction: dialog 200, with ztExtractBitmapFunc, the dialog
// procedure ztfnExtractBitmapWndProc and the module field's subclass
// BmpEntryFieldProc. The records show the bitmaps of the module file; Save as
// writes the selected one's image block (a bitmap file, or a whole bitmap
// array) unchanged.
#include <span>

#include "pickers/image_extract_core.h"
#include "pm/gpi.h"
#include "pm/images.h"
#include "pm/resources.h"

namespace {

constexpr SHORT kRecordBitmapSize = 32;

// A bitmap of the block's first bitmap, built from what the image parser
// found in it (the array header, the first file header, its bits offset):
// 0 for a block it refuses.
HBITMAP bitmapOfBlock(const IMAGEBLOCK& block) {
  auto parsed = pm::img::parseImage(std::span(static_cast<const std::byte*>(block.pData), block.cbData));
  if (!parsed.ok() || parsed.file->images.empty()) return 0;
  const auto& image = parsed.file->images.front();
  if (image.kind != pm::img::Kind::Bitmap || image.parts.empty()) return 0;
  const auto& bitmap = image.parts.front();
  BITMAPINFOHEADER2 header{};
  header.cbFix = 24;
  header.cx = bitmap.cx;
  header.cy = bitmap.cy;
  header.cPlanes = 1;
  header.cBitCount = bitmap.bitCount;
  header.ulCompression = bitmap.compression;
  header.cbImage = static_cast<ULONG>(bitmap.bits.size());
  if (bitmap.compression == BCA_UNCOMP && bitmap.bits.size() < pm::img::bitsSize(bitmap.cx, bitmap.cy, bitmap.bitCount))
    return 0;
  HPS hps = WinGetPS(HWND_DESKTOP);
  HBITMAP hbm = GpiCreateBitmap(hps, &header, CBM_INIT, reinterpret_cast<const BYTE*>(bitmap.bits.data()), nullptr);
  WinReleasePS(hps);
  return hbm;
}

struct BitmapExtractKind {
  using Block = BitmapPickerBlock;
  static constexpr ULONG kDialog = DLG_BITMAP_EXTRACT;
  static constexpr ULONG kContainer = IDC_BMX_IMAGES;
  static constexpr ULONG kHelp = IDB_BMX_HELP;
  static constexpr ULONG kFind = IDB_BMX_FIND;
  static constexpr ULONG kModule = IDE_BMX_MODULE;
  static constexpr ULONG kResourceType = RT_BITMAP;
  static constexpr PFNWP dialogProc = ztfnExtractBitmapWndProc;
  static constexpr PFNWP moduleEntryProc = BmpEntryFieldProc;

  static LHANDLE& image(Block& b) { return b.hbmImage; }
  static ULONG variant(const Block&) { return 1; }
  static void setTexts(HWND, const Block&) {}
  static void configureContainer(HWND hwndCnr) {
    CNRINFO info{};
    WinSendMsg(hwndCnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
    info.cb = sizeof info;
    info.flWindowAttr = (info.flWindowAttr & ~CA_DRAWICON) | CA_DRAWBITMAP;
    info.slBitmapOrIconX = kRecordBitmapSize;
    info.slBitmapOrIconY = kRecordBitmapSize;
    WinSendMsg(hwndCnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR | CMA_SLBITMAPORICON));
  }
  static ULONG noImagesText(const Block&) { return IDS_NO_BITMAPS; }
  static ULONG helpPanel(const Block&) { return HLP_BMX_PANEL; }
  static ULONG containerHelp(const Block&) { return HLP_BMX_CONTAINER; }
  static ULONG saveFilter(const Block&) { return IDS_FILTER_BMP; }
  static LHANDLE makeImage(const IMAGEBLOCK& block, const Block&) { return bitmapOfBlock(block); }
  static void setRecordImage(PRECORDCORE record, LHANDLE h) { record->hbmBitmap = h; }
  static LHANDLE recordImage(PRECORDCORE record) { return record->hbmBitmap; }
  static void releaseImage(LHANDLE h) { GpiDeleteBitmap(h); }
  // The saved file's own bitmap.
  static LHANDLE savedImage(HWND hwnd, const Block&, PRECORDCORE, const std::string& path) {
    return ztsLoadImageFile(WinQueryAnchorBlock(hwnd), path.c_str(), ZTS_IMAGE_BITMAP);
  }
};

using Extraction = ztpick::ImageExtraction<BitmapExtractKind>;

}  // namespace

ZTEXPORT LONG ztExtractBitmapFunc(PBITMAPPICKERBLOCK pBlock) try { return Extraction::run(pBlock); } catch (...) {
  return -1;
}

ZTEXPORT MRESULT ztfnExtractBitmapWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Extraction::proc(hwnd, msg, mp1, mp2);
}

ZTEXPORT MRESULT BmpEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return Extraction::moduleProc(hwnd, msg, mp1, mp2);
}
