// ZVALSET: the value set.
#include "ztclass/zvalset.h"

#include <atomic>

#include "pm/win.h"
#include "pm/win_valueset.h"
#include "uiclass/iexception.h"

namespace {

constexpr const char* kSource = "ZVALSET";
// These two texts are only carried in the exception as the failed expression; the test itself is
// in inGrid().
constexpr const char* kLocationRange = "location > IPair(0,0) && location <= IPair(usRowCount,usColumnCount)";
constexpr const char* kItemRange = "item > IPair(0,0) & item <= IPair(usRowCount, usColumnCount)";

// The lines each error reports, as the library has always reported them.
constexpr unsigned long kCreateLine = 66;
constexpr unsigned long kResourceRangeLine = 94;
constexpr unsigned long kBitmapRangeLine = 120, kBitmapSetLine = 129;
constexpr unsigned long kPointerRangeLine = 137, kPointerSetLine = 146;
constexpr unsigned long kColorRangeLine = 153, kColorSetLine = 162;
constexpr unsigned long kIndexRangeLine = 169, kIndexSetLine = 178;
constexpr unsigned long kTextRangeLine = 185, kTextSetLine = 194;
constexpr unsigned long kItemTypeLine = 232;
constexpr unsigned long kSelectLine = 264;

// The signatures name the failing function in an error's location. A setItem() that fails while
// setting the type reports the setItemType signature, because that call does the sending.
constexpr const char* kCreateSignature =
    "ZValueSet::ZValueSet(unsigned long,IWindow*,IWindow*,const IRectangle&,const IPair&,const ZValueSet::Style&)";
constexpr const char* kResourceSignature = "ZValueSet::setItem(const IPair&,const IResourceId&)";
constexpr const char* kBitmapSignature = "ZValueSet::setItem(const IPair&,const IBitmapHandle&)";
constexpr const char* kPointerSignature = "ZValueSet::setItem(const IPair&,const IPointerHandle&)";
constexpr const char* kColorSignature = "ZValueSet::setItem(const IPair&,const IColor&)";
constexpr const char* kIndexSignature = "ZValueSet::setItem(const IPair&,IColor::Color)";
constexpr const char* kTextSignature = "ZValueSet::setItem(const IPair&,const char*)";
constexpr const char* kItemTypeSignature = "ZValueSet::setItemType(const IPair&,ZValueSet::ItemType)";
constexpr const char* kSelectSignature = "ZValueSet::selectItem(const IPair&)";

// The row goes into the low 16 bits and the column into the high 16: (2,3) becomes 3 * 65536 + 2 =
// 196610.
MPARAM itemParameter(const IPair& item) {
  return MPFROM2SHORT(static_cast<USHORT>(item.first), static_cast<USHORT>(item.second));
}

USHORT attributeOf(ZValueSet::ItemType type) {
  switch (type) {
    case ZValueSet::text:
      return VIA_TEXT;
    case ZValueSet::icon:
      return VIA_ICON;
    case ZValueSet::bitmap:
      return VIA_BITMAP;
    case ZValueSet::rgbColor:
      return VIA_RGB;
    case ZValueSet::colorIndex:
      return VIA_COLORINDEX;
  }
  return VIA_TEXT;
}

// The error belongs to the calling thread's anchor block and a later failing call can replace it,
// so ask for it directly after the failure.
ERRORID lastError(HWND handle) { return WinGetLastError(WinQueryAnchorBlock(handle)); }

// Built on first use, so it is ready even for callers that run during static initialisation. Being
// atomic, it can be read and replaced from several threads without a lock.
std::atomic<unsigned long>& defaultStyleBits() {
  static std::atomic<unsigned long> bits{ZValueSet::classDefaultStyle().asUnsignedLong()};
  return bits;
}

}  // namespace

// constinit makes these compile-time constants, so static objects in other files can combine them
// whatever the order of initialisation.
constinit const ZValueSet::Style ZValueSet::bitmapItems{VS_BITMAP};
constinit const ZValueSet::Style ZValueSet::iconItems{VS_ICON};
constinit const ZValueSet::Style ZValueSet::textItems{VS_TEXT};
constinit const ZValueSet::Style ZValueSet::rgbItems{VS_RGB};
constinit const ZValueSet::Style ZValueSet::colorIndexItems{VS_COLORINDEX};
constinit const ZValueSet::Style ZValueSet::controlBorder{VS_BORDER};
constinit const ZValueSet::Style ZValueSet::itemBorder{VS_ITEMBORDER};
constinit const ZValueSet::Style ZValueSet::scaleGraphics{VS_SCALEBITMAPS};
constinit const ZValueSet::Style ZValueSet::rightToLeft{VS_RIGHTTOLEFT};
constinit const ZValueSet::Style ZValueSet::ownerDraw{VS_OWNERDRAW};

const ZValueSet::Style& ZValueSet::classDefaultStyle() {
  static const Style style = textItems | Style(WS_VISIBLE);
  return style;
}

// Returns a copy, so a later setDefaultStyle() does not alter a style already fetched.
ZValueSet::Style ZValueSet::defaultStyle() { return Style(defaultStyleBits().load()); }

void ZValueSet::setDefaultStyle(const Style& style) { defaultStyleBits().store(style.asUnsignedLong()); }

ZValueSet::ZValueSet(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                     const IPair& rowsAndColumns, const Style& style)
    : usRowCount(static_cast<unsigned short>(rowsAndColumns.first)),
      usColumnCount(static_cast<unsigned short>(rowsAndColumns.second)) {
  // The control is created with the same 16-bit counts that inGrid() later checks against, so both
  // agree on the grid.
  const VSCDATA data{sizeof(VSCDATA), usRowCount, usColumnCount};
  try {
    create(id, WC_VALUESET, "", style.asUnsignedLong(), parent, owner, rectangle, &data);
  } catch (const IGUIError& e) {
    // Text and error id are kept; only the location is replaced, so the error points at this
    // constructor.
    throw IGUIError(e.text(), e.errorId(), {kSource, kCreateSignature, kCreateLine});
  }
}

// Wraps a control that already exists. Its size is not known here, so it is asked of the control,
// and inGrid() depends on that answer.
ZValueSet::ZValueSet(unsigned long id, IWindow* parent)
    : IControl(WinWindowFromID(parent ? parent->handle() : NULLHANDLE, static_cast<ULONG>(id))) {
  readGrid();
}

ZValueSet::ZValueSet(const IWindowHandle& handle) : IControl(handle.asHWND()) { readGrid(); }

void ZValueSet::readGrid() {
  const MRESULT grid = WinSendMsg(handle(), VM_QUERYMETRICS, MPFROMSHORT(VMA_GRID), nullptr);
  // Rows are in the low half and columns in the high half: 4 rows by 6 columns arrive as
  // 0x00060004.
  usRowCount = SHORT1FROMMR(grid);
  usColumnCount = static_cast<unsigned short>(LONGFROMMR(grid) >> 16);
}

// Cells count from 1: (0,0) is refused and (rows, columns) is the last one accepted.
bool ZValueSet::inGrid(const IPair& item) const {
  return item > IPair(0, 0) && item <= IPair(usRowCount, usColumnCount);
}

void ZValueSet::checkRange(const IPair& item, const char* expression, const char* function, unsigned long line) const {
  if (!inGrid(item)) throw IInvalidParameter(expression, 0, {kSource, function, line});
}

void ZValueSet::send(unsigned long message, const IPair& item, IEventParameter value, const char* function,
                     unsigned long line) {
  // A zero reply means the control refused. Every message other than VM_SETITEM is reported as
  // VM_SETITEMATTR, so a third kind of message would need its own name here.
  if (!LONGFROMMR(WinSendMsg(handle(), static_cast<ULONG>(message), itemParameter(item), value)))
    throw IGUIError(message == VM_SETITEM ? "VM_SETITEM" : "VM_SETITEMATTR", lastError(handle()),
                    {kSource, function, line});
}

ZValueSet& ZValueSet::setItem(const IPair& location, const IResourceId& resource) {
  // Checked before loading, so a cell outside the grid costs no resource access and the error
  // names this overload.
  checkRange(location, kLocationRange, kResourceSignature, kResourceRangeLine);
  const IResourceLibrary& library = resource.resourceLibrary();
  // The first kind that loads wins, in the order bitmap, pointer, string. If an id exists both as
  // a bitmap and as a string, the bitmap is shown.
  if (auto loaded = library.tryLoadBitmap(resource.id())) return setItem(location, *loaded);
  if (auto loaded = library.tryLoadPointer(resource.id())) return setItem(location, *loaded);
  return setItem(location, library.loadString(resource.id()).c_str());
}

ZValueSet& ZValueSet::setItem(const IPair& item, const IBitmapHandle& bitmapHandle) {
  checkRange(item, kItemRange, kBitmapSignature, kBitmapRangeLine);
  // The type goes first because it tells the control how to read the value that follows; the other
  // overloads keep the same order. If the second message fails, the cell has already changed its
  // type.
  setItemType(item, bitmap);
  send(VM_SETITEM, item, bitmapHandle.asUnsigned(), kBitmapSignature, kBitmapSetLine);
  return *this;
}

ZValueSet& ZValueSet::setItem(const IPair& item, const IPointerHandle& pointer) {
  checkRange(item, kItemRange, kPointerSignature, kPointerRangeLine);
  setItemType(item, icon);
  send(VM_SETITEM, item, pointer.asUnsigned(), kPointerSignature, kPointerSetLine);
  return *this;
}

ZValueSet& ZValueSet::setItem(const IPair& item, const IColor& color) {
  checkRange(item, kItemRange, kColorSignature, kColorRangeLine);
  setItemType(item, rgbColor);
  send(VM_SETITEM, item, color.asRGBLong(), kColorSignature, kColorSetLine);
  return *this;
}

ZValueSet& ZValueSet::setItem(const IPair& item, IColor::Color color) {
  checkRange(item, kItemRange, kIndexSignature, kIndexRangeLine);
  setItemType(item, colorIndex);
  // Going through long sign-extends a negative colour index, so its full bit pattern reaches the
  // parameter.
  send(VM_SETITEM, item, static_cast<unsigned long>(static_cast<long>(color)), kIndexSignature, kIndexSetLine);
  return *this;
}

ZValueSet& ZValueSet::setItem(const IPair& item, const char* textValue) {
  checkRange(item, kItemRange, kTextSignature, kTextRangeLine);
  setItemType(item, text);
  // A null text is shown as an empty string.
  send(VM_SETITEM, item, MPFROMP(textValue ? textValue : ""), kTextSignature, kTextSetLine);
  return *this;
}

ZValueSet& ZValueSet::setItemType(const IPair& item, ItemType type) {
  // TRUE switches the attribute on. There is no range check here, so for direct callers a bad cell
  // shows up only as the control's refusal.
  send(VM_SETITEMATTR, item, MPFROM2SHORT(attributeOf(type), TRUE), kItemTypeSignature, kItemTypeLine);
  return *this;
}

// This is the packed form, not a running cell number: (1,1) is 65537 and (2,1), one row down, is
// 65538. The row must stay below 65536 or it spills into the column.
unsigned long ZValueSet::itemToIndex(const IPair& item) {
  return static_cast<unsigned long>(item.first) + 65536ul * static_cast<unsigned long>(item.second);
}

IPair ZValueSet::indexToItem(unsigned long index) {
  // 196610 gives row 196610 % 65536 = 2 and column 196610 / 65536 = 3. The mask drops higher bits
  // where unsigned long has 64.
  return IPair(static_cast<long>(index % 65536), static_cast<long>((index / 65536) & 0xFFFF));
}

IPair ZValueSet::selectedItem() const {
  const ULONG answer = LONGFROMMR(WinSendMsg(handle(), VM_QUERYSELECTEDITEM, nullptr, nullptr));
  return IPair(static_cast<long>(answer & 0xFFFF), static_cast<long>(answer >> 16));
}

unsigned long ZValueSet::selectedIndex() const { return itemToIndex(selectedItem()); }

ZValueSet& ZValueSet::selectItem(const IPair& item) {
  // Not checked against the stored grid; the control decides, and a zero reply becomes the
  // exception. selectIndex() ends here too.
  if (!LONGFROMMR(WinSendMsg(handle(), VM_SELECTITEM, itemParameter(item), nullptr)))
    throw IGUIError("ZValueSet::selectItem", lastError(handle()), {kSource, kSelectSignature, kSelectLine});
  return *this;
}

ZValueSet& ZValueSet::selectIndex(unsigned long index) { return selectItem(indexToItem(index)); }
