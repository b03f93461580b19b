/*
 * Reads the state of live windows through their own query messages and turns it into JSON.
 * Tracker::build walks the visible top-level windows and calls describeWindow on each, which
 * writes the common members, adds those of the control's class through the describe helpers and
 * recurses into visible children. The build then compares each description, dumped as text, with
 * the one kept in seen_ to decide whether the change counter moves. Window texts pass through utf8
 * first, because the JSON library's dump throws on a string that is not valid UTF-8.
 */
#include "serve/scene.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pm/driver.h"
#include "pm/driver_container.h"
#include "pm/driver_controls.h"
#include "pm/win_container.h"
#include "pm/win_controls.h"
#include "pm/win_slider.h"
#include "pm/win_spinbutton.h"
#include "pm/win_images.h"
#include "pm/win_valueset.h"
#include "serve/png.h"

namespace wb::scene {
namespace {

// Texts of the system are single bytes; JSON texts are UTF-8 (U+0080 to
// U+00FF stand for the bytes 128 to 255).
std::string utf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes carry the upper two and lower six bits: 0xE4 becomes 0xC3 (0xC0 | 3) and 0xA4
      // (0x80 | 0x24).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string className(HWND hwnd) {
  // Zeroed, so the name reads as empty when the query writes nothing.
  std::array<char, 64> name{};
  WinQueryClassName(hwnd, static_cast<LONG>(name.size()), name.data());
  return name.data();
}

std::string windowText(HWND hwnd) {
  const LONG length = WinQueryWindowTextLength(hwnd);
  // One byte more than the length, for the terminator; a negative length counts as zero. The text
  // is then cut to what was really copied, which drops that byte again.
  std::string text(static_cast<std::size_t>(std::max<LONG>(length, 0)) + 1, '\0');
  const LONG got = WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data());
  text.resize(static_cast<std::size_t>(std::max<LONG>(got, 0)));
  return text;
}

bool is(const std::string& cls, PCSZ name) { return cls == name; }

std::string colour(ULONG rgb) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  // Takes six hex digits from the highest down, so 0xFF8000 gives "#ff8000"; bits above the lower
  // 24 are ignored.
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 0xF];
  return out;
}

// The presentation parameters that change the look, as far as the window
// itself sets them.
Json presentation(HWND hwnd) {
  Json pp = Json::object();
  const std::pair<ULONG, const char*> colours[] = {{PP_FOREGROUNDCOLOR, "foreground"},
                                                   {PP_BACKGROUNDCOLOR, "background"},
                                                   {PP_HILITEFOREGROUNDCOLOR, "hiliteForeground"},
                                                   {PP_HILITEBACKGROUNDCOLOR, "hiliteBackground"},
                                                   {PP_DISABLEDFOREGROUNDCOLOR, "disabledForeground"},
                                                   {PP_BORDERCOLOR, "border"}};
  for (const auto& [id, name] : colours) {
    ULONG rgb = 0;
    ULONG found = 0;
    // Only an answer of exactly one ULONG counts as a colour. QPF_NOINHERIT leaves out what an
    // owner window sets, so a missing member means that the window has no value of its own.
    if (WinQueryPresParam(hwnd, id, 0, &found, sizeof rgb, &rgb, QPF_NOINHERIT) == sizeof rgb)
      pp[name] = colour(rgb & 0xFFFFFF);
  }
  std::array<char, 128> font{};
  ULONG found = 0;
  // Offering one byte less than the buffer holds keeps the last zero in place, so font.data()
  // stays terminated even for a name that fills it.
  if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, font.size() - 1, font.data(), QPF_NOINHERIT) > 0)
    pp["font"] = utf8(font.data());
  return pp;
}

std::vector<std::string> listItems(HWND hwnd) {
  std::vector<std::string> items;
  const LONG count = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYITEMCOUNT, nullptr, nullptr));
  for (LONG i = 0; i < count; ++i) {
    const LONG length = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(i), nullptr));
    std::string text(static_cast<std::size_t>(std::max<LONG>(length, 0)) + 1, '\0');
    WinSendMsg(hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), static_cast<USHORT>(text.size())),
               MPFROMP(text.data()));
    // The buffer was sized with room for the terminator; cutting at the first zero byte removes it
    // and anything the list did not fill.
    text.resize(std::strlen(text.c_str()));
    items.push_back(utf8(text));
  }
  return items;
}

std::vector<LONG> listSelection(HWND hwnd) {
  std::vector<LONG> selected;
  LONG at = LIT_FIRST;
  for (;;) {
    const LONG next = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMLONG(at), nullptr));
    // Each query starts from the last index found. A list that answers with the same index again
    // would loop forever without the last test: with item 3 selected, the answers 3 and 3 give
    // just [3].
    if (next == LIT_NONE || next < 0 || (at != LIT_FIRST && next <= at)) break;
    selected.push_back(next);
    at = next;
  }
  return selected;
}

void describeList(HWND hwnd, Json& w) {
  w["items"] = listItems(hwnd);
  w["selected"] = listSelection(hwnd);
  w["top"] = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYTOPINDEX, nullptr, nullptr));
}

void describeEntry(HWND hwnd, Json& w) {
  const ULONG sel = LONGFROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr));
  // The answer packs the start into the low half and the end into the high half: 0x00050002 is the
  // selection [2, 5].
  w["selection"] = {sel & 0xFFFF, sel >> 16};
  w["cursor"] = LONGFROMMR(WinSendMsg(hwnd, EM_QUERYCURSOR, nullptr, nullptr));
  w["readOnly"] = LONGFROMMR(WinSendMsg(hwnd, EM_QUERYREADONLY, nullptr, nullptr)) != 0;
  w["insert"] = LONGFROMMR(WinSendMsg(hwnd, EM_QUERYINSERTMODE, nullptr, nullptr)) != 0;
}

Json menuItemsOf(const std::vector<pm::driver::MenuItemView>& items) {
  // The items stay one flat array in the order given, and nesting is told by "parent" alone. The
  // mnemonic is taken from the raw text, since mnemonic converts its character itself; from
  // converted text it would cut a two-byte character in half.
  Json out = Json::array();
  for (const auto& item : items)
    out.push_back({{"id", item.id},
                   {"text", utf8(item.text)},
                   {"mnemonic", mnemonic(item.text)},
                   {"checked", item.checked},
                   {"disabled", item.disabled},
                   {"separator", item.separator},
                   {"parent", item.parentId}});
  return out;
}

void describeNotebook(HWND hwnd, Json& w) {
  Json pages = Json::array();
  for (const auto& page : pm::driver::pages(hwnd))
    pages.push_back({{"id", page.id},
                     {"tab", utf8(page.tabText)},
                     {"mnemonic", mnemonic(page.tabText)},
                     {"status", utf8(page.statusText)},
                     {"window", page.window}});
  w["pages"] = std::move(pages);
  w["top"] = pm::driver::topPage(hwnd);
}

// The view shown, as the container picks it when several view bits are set.
std::string viewName(ULONG attributes) {
  // The order of the tests is the precedence: with CV_DETAIL and CV_TEXT both set the answer is
  // "details". No view bit at all means "icon", which describeContainer relies on for its icon
  // rectangles.
  if (attributes & CV_DETAIL) return "details";
  if (attributes & CV_TREE) return "tree";
  if (attributes & CV_NAME) return "name";
  if (attributes & CV_TEXT) return "text";
  return "icon";
}

// The picture of an icon or bitmap handle as a PNG data URL, from the image
// it was made of; none for a handle without one.
std::optional<std::string> pictureOf(ULONG handle, bool bitmap) {
  // Nothing comes back for a null handle, for one without image data, or when imageDataUrl cannot
  // show the data; callers then leave the "image" member out.
  if (!handle) return std::nullopt;
  if (bitmap) {
    if (auto info = pm::win::bitmapInfo(handle)) return serve::imageDataUrl(info->bits);
  } else if (auto info = pm::win::pointerInfo(handle); info && !info->image.empty()) {
    return serve::imageDataUrl(info->image);
  }
  return std::nullopt;
}

Json rectOf(const RECTL& r) {
  // Turns edges into origin and size, with the bottom edge as y: left 10, bottom 20, right 110,
  // top 50 gives x 10, y 20, cx 100, cy 30.
  return {{"x", r.xLeft}, {"y", r.yBottom}, {"cx", r.xRight - r.xLeft}, {"cy", r.yTop - r.yBottom}};
}

Json scrollBarOf(const pm::driver::ScrollBarView& b) {
  return {{"shown", b.shown},
          {"position", b.position},
          {"range", b.range},
          {"thumb", {{"offset", b.thumbOffset}, {"length", b.thumbLength}}}};
}

const char* across(ULONG flags) {
  // Right wins over center when both bits are set, and neither means left. The same function
  // serves a column's data flags and its title flags.
  if (flags & CFA_RIGHT) return "right";
  if (flags & CFA_CENTER) return "center";
  return "left";
}

const char* upright(ULONG flags) {
  if (flags & CFA_TOP) return "top";
  if (flags & CFA_BOTTOM) return "bottom";
  return "middle";
}

// The details view's columns at their widths and places, and the split bar
// with the pane on either side (each scrolled on its own).
Json detailsOf(const pm::driver::DetailsView& d) {
  // Data and title flags are aligned separately but joined for the separators, so a line is
  // reported when either set asks for it.
  Json columns = Json::array();
  for (const auto& c : d.columns)
    columns.push_back({{"title", utf8(c.title)},
                       {"x", c.x},
                       {"width", c.width},
                       {"pane", c.left ? "left" : "right"},
                       {"align", across(c.dataFlags)},
                       {"valign", upright(c.dataFlags)},
                       {"titleAlign", across(c.titleFlags)},
                       {"titleValign", upright(c.titleFlags)},
                       {"separator", ((c.dataFlags | c.titleFlags) & CFA_SEPARATOR) != 0},
                       {"titleSeparator", ((c.dataFlags | c.titleFlags) & CFA_HORZSEPARATOR) != 0}});
  // A pane is told by its horizontal extent only, with the scroll position and range that belong
  // to that side.
  auto pane = [](const RECTL& r, LONG scroll, LONG range) {
    return Json{{"x", r.xLeft}, {"cx", r.xRight - r.xLeft}, {"scroll", scroll}, {"range", range}};
  };
  Json out = {{"columns", std::move(columns)},
              {"panes",
               {{"left", pane(d.leftPane, d.leftScroll, d.leftRange)},
                {"right", pane(d.rightPane, d.rightScroll, d.rightRange)}}}};
  // "split" is always present, and is null when the view has no split bar.
  out["split"] = d.split ? Json{{"x", d.splitX}, {"cx", CNR_SPLITBAR_WIDTH}} : Json();
  return out;
}

void describeContainer(HWND hwnd, Json& w) {
  const ULONG attributes = pm::driver::windowAttributes(hwnd);
  w["view"] = viewName(attributes);
  w["mini"] = (attributes & CV_MINI) != 0;
  w["flow"] = (attributes & CV_FLOW) != 0;
  w["detailTitles"] = (attributes & CA_DETAILSVIEWTITLES) != 0;
  w["title"] = utf8(pm::driver::containerTitle(hwnd));
  Json columns = Json::array();
  for (const auto& title : pm::driver::columnTitles(hwnd)) columns.push_back(utf8(title));
  w["columns"] = std::move(columns);
  Json records = Json::array();
  // Worked out once before the loop; only the icon view gives records an "iconRect" beside their
  // "rect".
  const bool iconView = viewName(attributes) == "icon";
  for (const auto& r : pm::driver::records(hwnd)) {
    Json cols = Json::array();
    for (const auto& c : r.columns) cols.push_back(utf8(c));
    Json record = {{"text", utf8(r.text)},
                   {"depth", r.depth},
                   {"selected", (r.attributes & CRA_SELECTED) != 0},
                   {"cursored", (r.attributes & CRA_CURSORED) != 0},
                   {"inUse", (r.attributes & CRA_INUSE) != 0},
                   {"source", (r.attributes & CRA_SOURCE) != 0},
                   {"icon", r.icon != 0},
                   {"columns", std::move(cols)}};
    // Where it is drawn, scrolled with the view (window coordinates); none
    // for a record this view does not show.
    if (r.shown) {
      record["rect"] = rectOf(r.rect);
      if (iconView) record["iconRect"] = rectOf(r.iconRect);
    }
    // A record's bitmap goes before its icon. The icon is not tried when the bitmap yields no
    // picture, and the record then has no "image".
    if (auto picture = r.bitmap ? pictureOf(r.bitmap, true) : pictureOf(r.icon, false)) record["image"] = *picture;
    records.push_back(std::move(record));
  }
  w["records"] = std::move(records);
  const auto scroll = pm::driver::containerScroll(hwnd);
  w["work"] = rectOf(scroll.work);
  w["extent"] = {{"cx", scroll.extentCx}, {"cy", scroll.extentCy}};
  w["scroll"] = {{"x", scroll.horizontal.position}, {"y", scroll.vertical.position}};
  w["scrollBars"] = {{"vertical", scrollBarOf(scroll.vertical)}, {"horizontal", scrollBarOf(scroll.horizontal)}};
  // The "details" member exists only while the details view is shown, unlike "columns" above,
  // which lists the titles in every view.
  if (const auto details = pm::driver::containerDetails(hwnd); details.shown) w["details"] = detailsOf(details);
}

void describeValueSet(HWND hwnd, Json& w) {
  const ULONG grid = LONGFROMMR(WinSendMsg(hwnd, VM_QUERYMETRICS, MPFROMSHORT(VMA_GRID), nullptr));
  // The metrics pack rows into the low half and columns into the high half: 0x00040003 is a grid
  // of 3 rows and 4 columns. The selected item below is packed the same way, row first.
  const USHORT rows = grid & 0xFFFF;
  const USHORT columns = grid >> 16;
  w["rows"] = rows;
  w["columns"] = columns;
  const ULONG selected = LONGFROMMR(WinSendMsg(hwnd, VM_QUERYSELECTEDITEM, nullptr, nullptr));
  w["selected"] = {selected & 0xFFFF, selected >> 16};
  Json items = Json::array();
  // Rows and columns count from 1 in the value set's messages. The items come out row by row, so a
  // grid of 3 by 4 gives 12 entries with row 1 first.
  for (USHORT r = 1; r <= rows; ++r)
    for (USHORT c = 1; c <= columns; ++c) {
      const ULONG attr = LONGFROMMR(WinSendMsg(hwnd, VM_QUERYITEMATTR, MPFROM2SHORT(r, c), nullptr));
      std::array<char, 256> text{};
      VSTEXT vs{text.data(), static_cast<ULONG>(text.size())};
      Json item = {{"row", r}, {"column", c}, {"attributes", attr}};
      // A text item is copied into the buffer that VSTEXT points to, while other kinds answer with
      // their value in the message result. The two therefore need different calls and fill
      // different members.
      if (attr & VIA_TEXT) {
        WinSendMsg(hwnd, VM_QUERYITEM, MPFROM2SHORT(r, c), MPFROMP(&vs));
        item["text"] = utf8(text.data());
      } else {
        item["value"] = LONGFROMMR(WinSendMsg(hwnd, VM_QUERYITEM, MPFROM2SHORT(r, c), nullptr));
      }
      items.push_back(std::move(item));
    }
  w["items"] = std::move(items);
}

void describeSpin(HWND hwnd, Json& w) {
  LONG value = 0;
  // A buffer length of 0 asks for the number itself rather than its text, and SPBQ_DONOTUPDATE
  // reads it without changing what is in the field while someone types.
  WinSendMsg(hwnd, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  w["value"] = value;
  LONG upper = 0;
  LONG lower = 0;
  WinSendMsg(hwnd, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
  // The message hands over the upper limit first; the scene lists the lower one first.
  w["limits"] = {lower, upper};
}

void describeSlider(HWND hwnd, Json& w) {
  // Asks for the arm's position in increments of the scale, not in pixels.
  w["value"] = LONGFROMMR(
      WinSendMsg(hwnd, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
}

void describeButton(HWND hwnd, ULONG style, Json& w) {
  static constexpr const char* kKinds[] = {"push", "check", "check", "radio", "radio", "3state", "3state", "user"};
  const ULONG kind = style & BS_KINDMASK;
  // The kind bits index the table, where neighbouring kinds share a name: 3 and 4 are both
  // "radio". A kind past the end is called "push".
  w["kind"] = kind < std::size(kKinds) ? kKinds[kind] : "push";
  // Push and user buttons tell whether they are the default; the others tell their check state
  // instead, as a number, since a three-state button has more than on and off.
  if (kind != BS_PUSHBUTTON && kind != BS_USERBUTTON)
    w["checked"] = LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr));
  else
    w["default"] = (style & BS_DEFAULT) != 0;
  w["help"] = (style & BS_HELP) != 0;
  w["noBorder"] = (style & BS_NOBORDER) != 0;
}

void describeStatic(HWND hwnd, ULONG style, Json& w) {
  static constexpr const char* kKinds[] = {
      "none",         "text",           "groupbox",        "icon",          "bitmap",          "foregroundRect",
      "halftoneRect", "backgroundRect", "foregroundFrame", "halftoneFrame", "backgroundFrame", "sysicon"};
  const ULONG kind = style & SS_KINDMASK;
  w["kind"] = kind < std::size(kKinds) ? kKinds[kind] : "text";
  // Only these three kinds are asked for a handle. Bitmaps and pointers are looked up differently,
  // so the kind also tells pictureOf which way to go.
  if (kind == SS_ICON || kind == SS_BITMAP || kind == SS_SYSICON) {
    const ULONG handle = LONGFROMMR(WinSendMsg(hwnd, SM_QUERYHANDLE, nullptr, nullptr));
    w["handle"] = handle;
    // The picture itself, from the image the handle was made of.
    if (auto picture = pictureOf(handle, kind == SS_BITMAP)) w["image"] = *picture;
  }
  w["align"] = (style & DT_CENTER) ? "center" : (style & DT_RIGHT) ? "right" : "left";
}

}  // namespace

std::string mnemonic(const std::string& text) {
  const auto at = text.find('~');
  // A "~" at the very end marks nothing, so "Save~" gives "" while "E~xit" gives "x". The single
  // byte behind it may become two bytes of UTF-8.
  if (at == std::string::npos || at + 1 >= text.size()) return "";
  return utf8(text.substr(at + 1, 1));
}

Json describeWindow(HWND hwnd) {
  Json w;
  const std::string cls = className(hwnd);
  const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  SWP swp{};
  WinQueryWindowPos(hwnd, &swp);
  const std::string text = windowText(hwnd);
  w["hwnd"] = hwnd;
  w["id"] = WinQueryWindowUShort(hwnd, QWS_ID);
  w["class"] = cls;
  w["rect"] = {{"x", swp.x}, {"y", swp.y}, {"cx", swp.cx}, {"cy", swp.cy}};
  w["text"] = utf8(text);
  w["mnemonic"] = mnemonic(text);
  w["style"] = style;
  w["visible"] = (style & WS_VISIBLE) != 0;
  w["enabled"] = (style & WS_DISABLED) == 0;
  w["focus"] = pm::win::focusOfThreadOf(hwnd) == hwnd;  // each thread has a focus of its own
  w["tabStop"] = (style & WS_TABSTOP) != 0;
  // Left out when the window sets none of these itself, which keeps the document small.
  if (auto pp = presentation(hwnd); !pp.empty()) w["presentation"] = std::move(pp);

  if (is(cls, WC_BUTTON)) {
    describeButton(hwnd, style, w);
  } else if (is(cls, WC_STATIC)) {
    describeStatic(hwnd, style, w);
  } else if (is(cls, WC_ENTRYFIELD)) {
    describeEntry(hwnd, w);
    w["unreadable"] = (style & ES_UNREADABLE) != 0;
  } else if (is(cls, WC_LISTBOX)) {
    describeList(hwnd, w);
  } else if (is(cls, WC_COMBOBOX)) {
    describeList(hwnd, w);
    w["listShowing"] = LONGFROMMR(WinSendMsg(hwnd, CBM_ISLISTSHOWING, nullptr, nullptr)) != 0;
  } else if (is(cls, WC_MLE)) {
    // Replaces the text stored above with the one the driver reads; the mnemonic still comes from
    // the window text.
    w["text"] = utf8(pm::driver::mleText(hwnd));
  } else if (is(cls, WC_NOTEBOOK)) {
    describeNotebook(hwnd, w);
  } else if (is(cls, WC_MENU)) {
    w["items"] = menuItemsOf(pm::driver::menuItems(hwnd));
    w["actionBar"] = (style & MS_ACTIONBAR) != 0;
  } else if (is(cls, WC_CONTAINER)) {
    describeContainer(hwnd, w);
  } else if (is(cls, WC_VALUESET)) {
    describeValueSet(hwnd, w);
  } else if (is(cls, WC_SPINBUTTON)) {
    describeSpin(hwnd, w);
  } else if (is(cls, WC_SLIDER)) {
    describeSlider(hwnd, w);
  } else if (auto box = pm::driver::messageBoxOf(hwnd)) {
    // This branch stands before the one for WC_FRAME, so a window that messageBoxOf recognises is
    // described as a message box even if its class is the frame class.
    w["caption"] = utf8(box->caption);
    w["boxStyle"] = box->style;
    w["answers"] = pm::driver::messageBoxButtons(box->style);
    w["modal"] = true;
  } else if (is(cls, WC_FRAME)) {
    w["modal"] = pm::win::isModal(hwnd);
    w["template"] = pm::win::dialogTemplateId(hwnd);
    if (HWND def = WinQueryDefaultButton(hwnd)) w["defaultButton"] = def;
  }

  // A combination box's entry and list are its own; the scene shows it as one control.
  Json children = Json::array();
  // For the two composite controls the array stays empty, but "children" is still written.
  if (!is(cls, WC_COMBOBOX) && !is(cls, WC_SPINBUTTON)) {
    std::vector<HWND> kids;
    // The handles are collected first and the enumeration is closed before any child is described,
    // so none stays open during the recursion and the messages it sends.
    HENUM henum = WinBeginEnumWindows(hwnd);
    while (HWND child = WinGetNextWindow(henum)) kids.push_back(child);
    WinEndEnumWindows(henum);
    // Drawn bottom first, so that the top child ends on top.
    std::reverse(kids.begin(), kids.end());
    // A hidden child is skipped with everything inside it.
    for (HWND child : kids)
      if (WinQueryWindowULong(child, QWL_STYLE) & WS_VISIBLE) children.push_back(describeWindow(child));
  }
  w["children"] = std::move(children);
  return w;
}

Build Tracker::build() {
  Build out;
  std::vector<HWND> tops;
  HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
  while (HWND top = WinGetNextWindow(henum)) tops.push_back(top);
  WinEndEnumWindows(henum);
  // The enumeration runs from the top down; reversed, the last visible window in the loop below is
  // the topmost, which decides the focus.
  std::reverse(tops.begin(), tops.end());

  Json windows = Json::array();
  std::map<HWND, Seen> now;
  HWND topmost = 0;
  for (HWND top : tops) {
    if (!WinIsWindowVisible(top)) continue;
    topmost = top;
    Json w = describeWindow(top);
    // Dumped before "changes" is added, so the counter is never part of the comparison. A window
    // seen first has 1, keeps 1 while its text stays the same and gets 2 at the first difference.
    const std::string text = w.dump();
    Seen seen;
    seen.text = text;
    auto it = seen_.find(top);
    if (it == seen_.end()) {
      seen.counter = 1;
      out.changed.push_back(top);
    } else if (it->second.text != text) {
      seen.counter = it->second.counter + 1;
      out.changed.push_back(top);
    } else {
      seen.counter = it->second.counter;
    }
    w["changes"] = seen.counter;
    now[top] = std::move(seen);
    windows.push_back(std::move(w));
  }
  // Windows that are gone or hidden drop out here without being listed in `changed`. One that is
  // shown again later starts anew at 1 and counts as changed.
  seen_ = std::move(now);

  out.document["version"] = kSceneVersion;
  // Where keys go: the focus of the thread that shows the top window (a
  // designer's own thread), else this thread's.
  const HWND focus = topmost ? pm::win::focusOfThreadOf(topmost) : 0;
  out.document["focus"] = focus ? focus : WinQueryFocus(HWND_DESKTOP);
  out.document["modal"] = pm::win::currentModal();
  // "popup" exists only while a popup menu is shown.
  if (pm::driver::popupShown()) {
    out.document["popup"] = {{"items", menuItemsOf(pm::driver::popupItems())},
                             {"preselected", pm::driver::popupPreselected()}};
  }
  out.document["windows"] = std::move(windows);
  return out;
}

std::uint64_t Tracker::counter(HWND hwnd) const {
  auto it = seen_.find(hwnd);
  // Zero means that the last build did not see the window, as real counters start at 1.
  return it == seen_.end() ? 0 : it->second.counter;
}

}  // namespace wb::scene
