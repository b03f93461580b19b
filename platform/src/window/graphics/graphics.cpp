// Presentation spaces, colour tables, the draw log, bitmaps and pointers
// made from images.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "pm/dos.h"
#include "pm/gpi.h"
#include "pm/resources.h"
#include "window/core/state.h"

namespace {

using pm::win::core::setError;

// What is remembered for one presentation space: its window, colour mode, current colour and
// position. The flags settle how it ends: forDrag chooses the release call that accepts it, and
// fromBeginPaint makes WinEndPaint erase it.
struct Space {
  HWND hwnd = 0;
  bool rgb = false;
  bool painting = false;
  bool fromBeginPaint = false;  // WinEndPaint releases it
  LONG color = CLR_DEFAULT;
  POINTL position{0, 0};
  bool forDrag = false;  // from DrgGetPS: only DrgReleasePS releases it
};

// The mutex guards all the members. The logs are kept by window and not by space, so the records
// outlive the space that drew them.
struct GraphicsState {
  std::mutex m;
  std::map<HPS, Space> spaces;
  std::map<HWND, std::vector<pm::gpi::DrawRecord>> logs;
  HPS next = 0x10;
};

GraphicsState& state() {
  static GraphicsState* s = new GraphicsState();  // threads may draw during static destruction
  return *s;
}

// Runs f on the space under the lock; PMERR_INV_HPS when hps names none.
template <typename F>
bool withSpace(HPS hps, F&& f) {
  // f runs with the lock held, so it must not call withSpace, windowOf or anything else that takes
  // this mutex; that would deadlock. It gets the state as a parameter for this reason.
  auto& s = state();
  std::lock_guard lock(s.m);
  auto it = s.spaces.find(hps);
  if (it == s.spaces.end()) {
    setError(PMERR_INV_HPS);
    return false;
  }
  f(it->second, s);
  return true;
}

HPS newSpace(HWND hwnd, bool painting) {
  if (!WinIsWindow(0, hwnd)) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  auto& s = state();
  std::lock_guard lock(s.m);
  const HPS h = s.next++;
  // painting fills two fields: the state reported with each drawing, and the mark that WinEndPaint
  // must erase the space.
  s.spaces[h] = Space{hwnd, false, painting, painting, CLR_DEFAULT, {0, 0}};
  return h;
}

// The caller must hold the lock. Colour mode and painting state are stamped here from the space,
// replacing what the caller put into the record.
void record(GraphicsState& s, const Space& sp, pm::gpi::DrawRecord r) {
  r.rgb = sp.rgb;
  r.painting = sp.painting;
  s.logs[sp.hwnd].push_back(r);
}

// RGB mode takes 24-bit values only; index mode takes table indexes and the
// negative system colours (CLR_WHITE, CLR_BLACK, -19, -42 ...) alike.
bool validColor(const Space& sp, LONG color) {
  if (sp.rgb) return color >= 0 && color <= 0xFFFFFF;
  return true;
}

// The first image of a parsed file if it is of the wanted kind.
const pm::img::Image* firstImage(const pm::img::ParseResult& r, std::string* error) {
  if (!r.ok()) {
    if (error) *error = r.error;
    return nullptr;
  }
  // The pointer leads into r, so the parse result must outlive it. The kind of image is left for
  // the caller to check.
  return &r.file->images.front();
}

// Releases a space of the kind asked for (a drag space or another).
// The old-format header of a bitmap: one plane, sizes and colour depth.
BITMAPINFOHEADER shortHeader(const pm::win::BitmapInfo& info) {
  return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<USHORT>(info.width), static_cast<USHORT>(info.height),
                          1, static_cast<USHORT>(info.bitCount)};
}

// A live space of the other kind is refused with the same error as an unknown handle, and it stays
// alive.
BOOL releaseSpace(HPS hps, bool forDrag) {
  auto& s = state();
  std::lock_guard lock(s.m);
  auto it = s.spaces.find(hps);
  if (it == s.spaces.end() || it->second.forDrag != forDrag) {
    setError(PMERR_INV_HPS);
    return FALSE;
  }
  s.spaces.erase(it);
  return TRUE;
}

}  // namespace

HPS WinGetPS(HWND hwnd) { return newSpace(hwnd, false); }

BOOL WinReleasePS(HPS hps) { return releaseSpace(hps, false); }

// Made as an ordinary space and then marked, after which WinReleasePS no longer accepts it.
HPS DrgGetPS(HWND hwnd) {
  const HPS hps = newSpace(hwnd, false);
  withSpace(hps, [](Space& sp, GraphicsState&) { sp.forDrag = true; });
  return hps;
}

BOOL DrgReleasePS(HPS hps) { return releaseSpace(hps, true); }

// A space passed in is only marked as painting and remains the caller's; with 0 a new one is made
// that WinEndPaint will erase.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* prclPaint) {
  if (!WinIsWindow(0, hwnd)) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  if (hps) {
    if (!withSpace(hps, [](Space& sp, GraphicsState&) { sp.painting = true; })) return 0;
  } else {
    hps = newSpace(hwnd, true);
  }
  // The whole window is reported as the area to paint; no smaller update region is tracked here.
  if (prclPaint) WinQueryWindowRect(hwnd, prclPaint);
  return hps;
}

BOOL WinEndPaint(HPS hps) {
  auto& s = state();
  std::lock_guard lock(s.m);
  auto it = s.spaces.find(hps);
  if (it == s.spaces.end()) {
    setError(PMERR_INV_HPS);
    return FALSE;
  }
  // A space that the caller brought to WinBeginPaint survives and just loses its painting mark.
  if (it->second.fromBeginPaint)
    s.spaces.erase(it);
  else
    it->second.painting = false;
  return TRUE;
}

// Only the colour mode is kept; the entries of alTable are checked for presence but not stored.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, const LONG* alTable) {
  if (lFormat != LCOLF_DEFAULT && lFormat != LCOLF_INDRGB && lFormat != LCOLF_CONSECRGB && lFormat != LCOLF_RGB) {
    setError(PMERR_INV_COLOR_DATA);
    return FALSE;
  }
  // These two formats describe a table, so count, start and pointer must make sense. An empty
  // table may have a null pointer.
  if ((lFormat == LCOLF_INDRGB || lFormat == LCOLF_CONSECRGB) &&
      (lCount < 0 || (lCount > 0 && !alTable) || lStart < 0)) {
    setError(PMERR_INV_COLOR_DATA);
    return FALSE;
  }
  return withSpace(hps,
                   [&](Space& sp, GraphicsState&) {
                     // Reset is applied before the format, so LCOL_RESET with LCOLF_RGB ends in
                     // RGB mode. The two table formats without the reset leave the mode as it was.
                     if (flOptions & LCOL_RESET) sp.rgb = false;
                     if (lFormat == LCOLF_RGB)
                       sp.rgb = true;
                     else if (lFormat == LCOLF_DEFAULT)
                       sp.rgb = false;
                     // The old colour may mean nothing in the new mode, so it falls back to 0,
                     // black, in RGB mode and to CLR_DEFAULT otherwise.
                     sp.color = sp.rgb ? 0 : CLR_DEFAULT;
                   })
             ? TRUE
             : FALSE;
}

// -1 is the answer for an unknown space.
LONG GpiQueryColorMode(HPS hps) {
  LONG mode = -1;
  withSpace(hps, [&](Space& sp, GraphicsState&) { mode = sp.rgb ? LCOLF_RGB : LCOLF_DEFAULT; });
  return mode;
}

// A colour refused by the current mode leaves the old one in force. Two flags keep the failures
// apart: withSpace has already set the error for a bad handle, so the colour error is set just
// when the space was found.
BOOL GpiSetColor(HPS hps, LONG lColor) {
  bool valid = true;
  bool found = withSpace(hps, [&](Space& sp, GraphicsState&) {
    valid = validColor(sp, lColor);
    if (valid) sp.color = lColor;
  });
  if (found && !valid) setError(PMERR_INV_COLOR_DATA);
  return found && valid ? TRUE : FALSE;
}

LONG GpiQueryColor(HPS hps) {
  LONG color = -1;
  withSpace(hps, [&](Space& sp, GraphicsState&) { color = sp.color; });
  return color;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
  if (!pptl) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  return withSpace(hps, [&](Space& sp, GraphicsState&) { sp.position = *pptl; }) ? TRUE : FALSE;
}

// Logs a box from the current position to pptl in the current colour. With the position at (10,20)
// and pptl (50,60) the record is {10,20,50,60}; corners are not sorted, and the position does not
// move. The last two parameters are ignored.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG, LONG) {
  if (!pptl || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL) {
    setError(PMERR_INVALID_PARAMETER);
    return GPI_ERROR;
  }
  return withSpace(hps,
                   [&](Space& sp, GraphicsState& s) {
                     pm::gpi::DrawRecord r{pm::gpi::DrawOp::Box, RECTL{sp.position.x, sp.position.y, pptl->x, pptl->y},
                                           sp.color, false};
                     r.control = lControl;
                     record(s, sp, r);
                   })
             ? GPI_OK
             : GPI_ERROR;
}

// Draws with the colour given and leaves the space's current colour alone.
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
  if (!prcl) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  bool valid = true;
  bool found = withSpace(hps, [&](Space& sp, GraphicsState& s) {
    valid = validColor(sp, lColor);
    if (valid) record(s, sp, pm::gpi::DrawRecord{pm::gpi::DrawOp::FillRect, *prcl, lColor, false});
  });
  if (found && !valid) setError(PMERR_INV_COLOR_DATA);
  return found && valid ? TRUE : FALSE;
}

BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL*, const void* pptlDst, LONG, LONG, ULONG fl) {
  auto info = pm::win::bitmapInfo(hbm);
  if (!info) {
    setError(PMERR_INV_HBITMAP);
    return FALSE;
  }
  if (!pptlDst) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL target{};
  // The flag decides what pptlDst points to: a RECTL when stretching, otherwise a POINTL. Reading
  // a RECTL without the flag would run past the caller's point.
  if (fl & DBM_STRETCH) {
    std::memcpy(&target, pptlDst, sizeof target);
  } else {
    POINTL at{};
    std::memcpy(&at, pptlDst, sizeof at);
    // Unstretched, the bitmap's own size sets the far corner: 32 by 16 at (10,20) gives
    // {10,20,42,36}.
    target = RECTL{at.x, at.y, at.x + static_cast<LONG>(info->width), at.y + static_cast<LONG>(info->height)};
  }
  return withSpace(hpsDst,
                   [&](Space& sp, GraphicsState& s) {
                     pm::gpi::DrawRecord r{pm::gpi::DrawOp::Bitmap, target, sp.color, false};
                     r.hbm = hbm;
                     r.flags = fl;
                     record(s, sp, r);
                   })
             ? TRUE
             : FALSE;
}

// ---------------------------------------------------------------------------
// Bitmaps.

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions, const BYTE* pbInitData,
                        const BITMAPINFO2*) {
  // A handle of 0 is allowed; one that is given must name a live space.
  if (hps && pm::gpi::windowOf(hps) == 0) {
    setError(PMERR_INV_HPS);
    return 0;
  }
  if (!pbmpNew) {
    setError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // Only the fields inside cbFix are read: a version 1 header is 12 bytes long.
  ULONG cx = 0, cy = 0, compression = BCA_UNCOMP, cbImage = 0;
  USHORT planes = 0, bitCount = 0;
  const ULONG cbFix = pbmpNew->cbFix;
  // The short header has 16-bit sizes and so another layout; it is copied into its own type
  // instead of being read through the longer one.
  if (cbFix == sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER v1;
    std::memcpy(&v1, pbmpNew, sizeof v1);
    cx = v1.cx, cy = v1.cy, planes = v1.cPlanes, bitCount = v1.cBitCount;
  } else if (cbFix >= 16 && cbFix <= sizeof(BITMAPINFOHEADER2)) {
    // Sixteen bytes reach just to cBitCount. The next two fields are read only if cbFix covers
    // them, at 20 and 24 bytes; otherwise the defaults stand.
    cx = pbmpNew->cx, cy = pbmpNew->cy, planes = pbmpNew->cPlanes, bitCount = pbmpNew->cBitCount;
    if (cbFix >= 20) compression = pbmpNew->ulCompression;
    if (cbFix >= 24) cbImage = pbmpNew->cbImage;
  } else {
    setError(PMERR_INV_BITMAP_DATA);
    return 0;
  }
  // Compressed bits are kept as they are: cbImage bytes of them.
  const std::uint64_t size = compression == BCA_UNCOMP ? pm::img::bitsSize(cx, cy, bitCount) : cbImage;
  const bool goodCount =
      bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
  // A compressed bitmap whose header ends before cbImage has size 0 and is refused here. The
  // dimension limits also come before the buffer is allocated.
  if (cx == 0 || cy == 0 || cx > pm::img::kMaxDimension || cy > pm::img::kMaxDimension || planes != 1 || !goodCount ||
      size == 0 || ((flOptions & CBM_INIT) && !pbInitData)) {
    setError(PMERR_INV_BITMAP_DATA);
    return 0;
  }
  pm::win::BitmapInfo info;
  info.width = cx;
  info.height = cy;
  info.bitCount = bitCount;
  info.bits.resize(static_cast<std::size_t>(size));
  // The caller's data must be at least as long as the computed size; its length is not passed in.
  // Without CBM_INIT the bits stay zero.
  if (flOptions & CBM_INIT) std::memcpy(info.bits.data(), pbInitData, info.bits.size());
  return pm::win::createBitmap(std::move(info));
}

HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight) {
  if (hps && pm::gpi::windowOf(hps) == 0) {
    setError(PMERR_INV_HPS);
    return 0;
  }
  auto data = pm::res::loadData(hmod, RT_BITMAP, idBitmap);
  if (!data) {
    setError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  HBITMAP hbm = pm::gpi::createBitmapFromImage(*data);
  if (!hbm) return 0;
  // Both sizes must be positive to count. Only the recorded width and height change; the bits are
  // carried over unscaled. The first bitmap is deleted, so the caller owns one handle.
  if (lWidth > 0 && lHeight > 0) {
    auto info = *pm::win::bitmapInfo(hbm);
    pm::win::deleteBitmap(hbm);
    info.width = static_cast<ULONG>(lWidth);
    info.height = static_cast<ULONG>(lHeight);
    hbm = pm::win::createBitmap(std::move(info));
  }
  return hbm;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
  if (!pm::win::deleteBitmap(hbm)) {
    setError(PMERR_INV_HBITMAP);
    return FALSE;
  }
  return TRUE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, BITMAPINFOHEADER2* pbmpData) {
  if (!pbmpData) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  // On entry cbFix tells how much room the caller has, so it is checked before anything is
  // written.
  const ULONG cbFix = pbmpData->cbFix;
  if (cbFix != sizeof(BITMAPINFOHEADER) && (cbFix < 16 || cbFix > sizeof(BITMAPINFOHEADER2))) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  auto info = pm::win::bitmapInfo(hbm);
  if (!info) {
    setError(PMERR_INV_HBITMAP);
    return FALSE;
  }
  if (cbFix == sizeof(BITMAPINFOHEADER)) {
    const BITMAPINFOHEADER v1 = shortHeader(*info);
    std::memcpy(pbmpData, &v1, sizeof v1);
    return TRUE;
  }
  BITMAPINFOHEADER2 full{};
  // The caller's own size is put back, since the copy below overwrites the field.
  full.cbFix = cbFix;
  full.cx = info->width;
  full.cy = info->height;
  full.cPlanes = 1;
  full.cBitCount = static_cast<USHORT>(info->bitCount);
  full.cbImage = static_cast<ULONG>(pm::img::bitsSize(info->width, info->height, full.cBitCount));
  std::memcpy(pbmpData, &full, cbFix);  // only what the caller's header holds
  return TRUE;
}

// The short form has no size to check: the caller must provide a whole BITMAPINFOHEADER, and its
// cbFix is filled in here.
BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER* pbmpData) {
  if (!pbmpData) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  auto info = pm::win::bitmapInfo(hbm);
  if (!info) {
    setError(PMERR_INV_HBITMAP);
    return FALSE;
  }
  *pbmpData = shortHeader(*info);
  return TRUE;
}

HPOINTER WinCreatePointer(HWND, HBITMAP hbmPointer, BOOL fPointer, LONG, LONG) {
  auto info = pm::win::bitmapInfo(hbmPointer);
  if (!info) {
    setError(PMERR_INV_HBITMAP);
    return 0;
  }
  // A bitmap without bits has nothing to make a pointer from.
  if (info->bits.empty()) {
    setError(PMERR_INV_BITMAP_DATA);
    return 0;
  }
  // createPointer takes an icon flag, the reverse of fPointer.
  return pm::win::createPointer(info->bits, !fPointer);
}

namespace pm::gpi {

// Returns a copy taken under the lock; a window that has drawn nothing gives an empty list.
std::vector<DrawRecord> drawLog(HWND hwnd) {
  auto& s = state();
  std::lock_guard lock(s.m);
  auto it = s.logs.find(hwnd);
  return it == s.logs.end() ? std::vector<DrawRecord>{} : it->second;
}

void clearDrawLog(HWND hwnd) {
  auto& s = state();
  std::lock_guard lock(s.m);
  s.logs.erase(hwnd);
}

// Counts spaces not yet released, of every kind.
std::size_t livePresentationSpaces() {
  auto& s = state();
  std::lock_guard lock(s.m);
  return s.spaces.size();
}

// 0 means that the space is unknown, which the bitmap functions use as their validity test. It
// takes the lock, so it cannot be used inside withSpace.
HWND windowOf(HPS hps) {
  auto& s = state();
  std::lock_guard lock(s.m);
  auto it = s.spaces.find(hps);
  return it == s.spaces.end() ? 0 : it->second.hwnd;
}

// Sent, not posted, so the window has handled WM_PAINT when this returns.
void paint(HWND hwnd) { WinSendMsg(hwnd, WM_PAINT, nullptr, nullptr); }

HBITMAP createBitmapFromImage(std::span<const std::byte> image, std::string* error) {
  auto parsed = pm::img::parseImage(image);
  const auto* first = firstImage(parsed, error);
  if (!first || first->kind != pm::img::Kind::Bitmap) {
    // A parse failure has already put its own reason into error, so this text is used only when an
    // image was found but of the wrong kind.
    if (first && error) *error = "the image is an icon or pointer, not a bitmap";
    setError(PMERR_INV_BITMAP_DATA);
    return 0;
  }
  pm::win::BitmapInfo info;
  info.width = first->width();
  info.height = first->height();
  info.bitCount = first->parts.front().bitCount;
  // Keeps the entire image with its headers, whereas GpiCreateBitmap keeps the bare bits it was
  // given.
  info.bits.assign(image.begin(), image.end());
  return pm::win::createBitmap(std::move(info));
}

// The counterpart of createBitmapFromImage: it refuses bitmaps and passes on the unparsed bytes.
// Parsing serves here as a check.
HPOINTER createPointerFromImage(std::span<const std::byte> image, bool icon, std::string* error) {
  auto parsed = pm::img::parseImage(image);
  const auto* first = firstImage(parsed, error);
  if (!first || first->kind == pm::img::Kind::Bitmap) {
    if (first && error) *error = "the image is a bitmap, not an icon or pointer";
    setError(PMERR_INV_BITMAP_DATA);
    return 0;
  }
  return pm::win::createPointer(image, icon);
}

namespace {

// The bytes of an image file; std::nullopt (and the reason) when it cannot be read.
std::optional<std::vector<std::byte>> readImageFile(std::string_view platformPath, std::string* error) {
  // Joins the reason and the error code for a file that is missing or unreadable; a file that is
  // too large gets another code below.
  auto fail = [&](const char* why) {
    if (error) *error = why;
    setError(PMERR_RESOURCE_NOT_FOUND);
    return std::nullopt;
  };
  auto host = pm::dos::hostPath(platformPath);
  std::error_code ec;
  // The overloads with an error code report failure through ec instead of throwing.
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return fail("the file does not exist");
  const auto size = std::filesystem::file_size(*host, ec);
  if (ec) return fail("the file cannot be read");
  // Checked before the buffer is allocated, so a huge file costs no memory.
  if (size > kMaxImageFileSize) {
    if (error) *error = "the file is too large for an image";
    setError(PMERR_INV_BITMAP_DATA);
    return std::nullopt;
  }
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  std::ifstream in(*host, std::ios::binary);
  // Fails if the file turns out shorter than the size taken above, so no partly filled buffer is
  // returned.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return fail("the file cannot be read");
  return bytes;
}

}  // namespace

// 0 stands for both failures; error, if given, holds the reason from whichever step failed.
HBITMAP loadBitmapFile(std::string_view platformPath, std::string* error) {
  auto bytes = readImageFile(platformPath, error);
  return bytes ? createBitmapFromImage(*bytes, error) : 0;
}

HPOINTER loadPointerFile(std::string_view platformPath, bool icon, std::string* error) {
  auto bytes = readImageFile(platformPath, error);
  return bytes ? createPointerFromImage(*bytes, icon, error) : 0;
}

}  // namespace pm::gpi
