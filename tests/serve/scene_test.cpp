// The scene: each control kind of a form, after a change a person makes
// through the user driver, against the JSON the page draws from.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>

#include "pm/driver.h"
#include "pm/driver_container.h"
#include "pm/driver_controls.h"
#include "pm/gpi.h"
#include "pm/modules.h"
#include "pm/win_controls.h"
#include "pm/win_valueset.h"
#include "scene_test_ids.h"
#include "testsupport/image_builder.h"
#include "pm/images.h"
#include "serve/png.h"
#include "serve/scene.h"

// Declared outside the unnamed namespace because the definition lies in another translation unit;
// declared inside, the name would mean a different, internal function and the link would fail.
std::span<const std::byte> sceneTestResources();

namespace {

using wb::scene::Json;

// Both handles are shared by the tests of the suite. A zero hab means that SetUpTestSuite has not
// run yet.
HAB hab = 0;
HMODULE hmodForm = 0;

MRESULT formProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

// Searches depth first and returns the first descendant with this id, or null; the window passed
// in is not compared itself. The result points into that JSON value, so the caller must keep the
// value alive. Indexing a const value needs the key to exist, so each description visited must
// have "children" and "id".
const Json* findControl(const Json& window, USHORT id) {
  for (const auto& child : window["children"]) {
    if (child["id"] == id) return &child;
    if (const Json* inner = findControl(child, id)) return inner;
  }
  return nullptr;
}

// Gives each test a freshly loaded dialog and a tracker of its own, while the message queue and
// the resource module are made once for the process.
class SceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Suite setup runs again when the tests are repeated in one process; the guard keeps the
    // module from being registered a second time.
    if (!hab) {
      hab = WinInitialize(0);
      WinCreateMsgQueue(hab, 0);
      hmodForm = pm::modules::registerModule("ZTSCNTST", {}, sceneTestResources());
    }
  }
  // Fills the controls before the dialog is shown, so the tests start from known contents: list
  // items 0 to 2, drop-down items 0 and 1, and a spin button from 0 to 10.
  void SetUp() override {
    dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, formProc, hmodForm, SC_DLG_FORM, nullptr);
    ASSERT_NE(dlg_, 0u);
    for (const char* item : {"MAIN.CNR", "ORDERS.CNR", "PARTS.CNR"})
      WinSendDlgItemMsg(dlg_, SC_ID_LIST, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(const_cast<char*>(item)));
    for (const char* item : {"C++", "COBOL"})
      WinSendDlgItemMsg(dlg_, SC_ID_DROP, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(const_cast<char*>(item)));
    // The upper limit is passed first and the lower second; the scene reports them the other way
    // round, as {0, 10}.
    WinSendDlgItemMsg(dlg_, SC_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
    WinShowWindow(dlg_, TRUE);
  }
  void TearDown() override { WinDestroyWindow(dlg_); }

  // Takes a new snapshot through tracker_ and picks out the test's dialog by its handle. Calling
  // it also moves the tracker on: what counts as changed is measured against the build before. If
  // the dialog is not in the scene the result is a null JSON value.
  Json window() {
    const auto built = tracker_.build();
    for (const auto& w : built.document["windows"])
      if (w["hwnd"] == dlg_) return w;
    return {};
  }

  HWND dlg_ = 0;
  // Must live as long as the test, because a change is only seen by comparing one build with the
  // previous one.
  wb::scene::Tracker tracker_;
};

// One row of the table test: a change to make and what the control with this id must look like
// afterwards. Members that are not listed in expected are not compared.
struct Case {
  const char* name;
  USHORT id;
  std::function<void(HWND dlg)> change;
  Json expected;  // the members of the control's description that must hold ("/a/0/b": a JSON pointer)
};

// Nine icon records of "R0" to "R8", arranged: three rows of three in a
// container 160 by 120 pixels, the last row below the window. A person
// scrolls down with the arrow and selects the last record.
void arrangeAndScroll(HWND d) {
  // The core must come first, since the code casts between RECORDCORE and Icon pointers. The text
  // lives in the record itself because pszIcon only points at it; four bytes hold "R8" and its
  // terminator with one to spare.
  struct Icon {
    RECORDCORE core;
    char text[4];
  };
  const HWND cnr = WinWindowFromID(d, SC_ID_CNR);
  // The message takes the bytes needed beyond RECORDCORE, not the whole record size, and returns
  // nine records linked through preccNextRecord.
  auto* first = static_cast<Icon*>(
      PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Icon) - sizeof(RECORDCORE)), MPFROMLONG(9))));
  // A failed assertion in a helper leaves the helper only; the calling test goes on and compares
  // the control as it stands.
  ASSERT_NE(first, nullptr);
  std::vector<Icon*> icons;
  for (auto* r = first; r; r = reinterpret_cast<Icon*>(r->core.preccNextRecord.get())) {
    // icons.size() is read before the record is added, so the first one becomes "R0" and the ninth
    // "R8".
    std::snprintf(r->text, sizeof r->text, "R%zu", icons.size());
    r->core.pszIcon.set(r->text);
    icons.push_back(r);
  }
  const auto picture = gfxtest::monoIcon(BFT_ICON, 32);
  // Just the first record gets a picture. The expected data URL for record 0 is made from the same
  // monoIcon call, so the two must stay alike.
  icons.front()->core.hptrIcon = pm::gpi::createPointerFromImage(picture, true);
  RECORDINSERT ri{sizeof ri, CMA_END_RECORD, nullptr, TRUE, CMA_TOP, 9};
  WinSendMsg(cnr, CM_INSERTRECORD, first, &ri);
  // Arranging must precede the scrolling, as it makes the contents 164 pixels high in a work area
  // of 120. That leaves 164 - 120 = 44 pixels to scroll, and the one arrow click is expected to
  // end there. Coordinates count from the bottom: R8 comes up from -44 to 0, and R0 from 68 to
  // 112, where its 48 pixels reach past the upper edge. The work area is 144 wide because the
  // vertical bar takes 16 of the 160.
  WinSendMsg(cnr, CM_ARRANGE, nullptr, nullptr);
  pm::driver::clickScrollBar(d, SC_ID_CNR, pm::driver::ScrollBarPart::LineDown);
  pm::driver::selectRecord(d, SC_ID_CNR, &icons.back()->core);
}

// Three records in the details view: "Name" as wide as its texts, left of a
// split bar at 60 pixels; "Kind" (120 pixels, right) and "Size" (100,
// centred at the top) right of it. A person scrolls the right pane a step.
void detailsWithSplit(HWND d) {
  // The columns find their data by offset in this record: a string column reads a 32-bit pointer
  // there, the number column the value itself. The text buffers are part of the record so that the
  // pointers stay valid as long as it does.
  struct __attribute__((packed)) Row {
    RECORDCORE core;
    pm::Ptr32<char> name, kind;
    ULONG size;
    char nameText[8], kindText[8];
  };
  const HWND cnr = WinWindowFromID(d, SC_ID_CNR);
  // The cases share one dialog, so the container still holds the nine icon records of the case
  // before. A count of 0 removes them all, and CMA_FREE releases their memory too.
  WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
  auto* first = static_cast<Row*>(
      PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(RECORDCORE)), MPFROMLONG(3))));
  ASSERT_NE(first, nullptr);
  ULONG n = 0;
  for (auto* r = first; r; r = reinterpret_cast<Row*>(r->core.preccNextRecord.get()), ++n) {
    std::snprintf(r->nameText, sizeof r->nameText, "%s", n == 0 ? "MAIN" : n == 1 ? "ORDERS" : "PARTS");
    std::snprintf(r->kindText, sizeof r->kindText, "Form");
    r->name.set(r->nameText);
    r->kind.set(r->kindText);
    // Gives 10, 20 and 30; the expected row 1 therefore reads "ORDERS", "Form", "20".
    r->size = 10 * (n + 1);
  }
  RECORDINSERT ri{sizeof ri, CMA_END_RECORD, nullptr, TRUE, CMA_TOP, 3};
  WinSendMsg(cnr, CM_INSERTRECORD, first, &ri);
  auto* fields = static_cast<FIELDINFO*>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(3), nullptr)));
  ASSERT_NE(fields, nullptr);
  // The pointers are taken before the assignments below, which overwrite whole structures. Each
  // assignment puts back the structure's own cb and names its successor again; losing a link would
  // cut the chain that is inserted as three columns.
  FIELDINFO* name = fields;
  FIELDINFO* kind = name->pNextFieldInfo;
  FIELDINFO* size = kind->pNextFieldInfo;
  *name = FIELDINFO{
      name->cb, CFA_STRING | CFA_SEPARATOR, CFA_LEFT, const_cast<char*>("Name"), offsetof(Row, name), nullptr, kind, 0};
  *kind = FIELDINFO{kind->cb,
                    CFA_STRING | CFA_RIGHT,
                    CFA_CENTER | CFA_HORZSEPARATOR,
                    const_cast<char*>("Kind"),
                    offsetof(Row, kind),
                    nullptr,
                    size,
                    120};
  *size = FIELDINFO{size->cb,
                    CFA_ULONG | CFA_CENTER | CFA_TOP,
                    CFA_RIGHT,
                    const_cast<char*>("Size"),
                    offsetof(Row, size),
                    nullptr,
                    nullptr,
                    100};
  FIELDINFOINSERT fii{sizeof fii, CMA_END_FIELD, TRUE, 3};
  WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, fields, &fii);
  CNRINFO ci{};
  ci.cb = sizeof ci;
  ci.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
  // Names the last column left of the split bar, so "Kind" and "Size" fall into the right pane.
  ci.pFieldInfoLast = name;
  ci.xVertSplitbar = 60;
  // The flags name the members of ci to be taken over; a member set above without its flag would
  // be ignored.
  WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR | CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
  // The left pane is 60 wide and "Name" 64, which leaves a range of 4. The right pane starts
  // behind the bar at 64 and has 160 - 64 = 96 pixels for columns of 120 + 100 = 220, so its range
  // is 124. One step moves it by 16: "Kind" goes from 64 to 48 and "Size" from 184 to 168.
  pm::driver::clickScrollBar(d, SC_ID_CNR, pm::driver::ScrollBarPart::LineRight);
}

// Runs the cases in order on one dialog, so a later case sees what earlier ones left behind. The
// session turns failures of the driver, such as an action it cannot carry out, into test failures.
TEST_F(SceneTest, EachControlKindAfterAScriptedChange) {
  pm::driver::Session session([](const std::string& failure) { ADD_FAILURE() << failure; });
  const Case cases[] = {
      {"entry field",
       SC_ID_NAME,
       [](HWND d) { pm::driver::Window(d).typeInto(SC_ID_NAME, "REPORT"); },
       {{"class", "ENTRYFIELD"}, {"text", "REPORT"}, {"cursor", 6}, {"focus", true}, {"readOnly", false}}},
      {"check box",
       SC_ID_CHECK,
       [](HWND d) { pm::driver::Window(d).click(SC_ID_CHECK); },
       {{"class", "BUTTON"}, {"kind", "check"}, {"checked", 1}, {"text", "~Refresh"}, {"mnemonic", "R"}}},
      {"radio",
       SC_ID_RADIO_B,
       [](HWND d) { pm::driver::Window(d).click(SC_ID_RADIO_B); },
       {{"kind", "radio"}, {"checked", 1}}},
      {"list",
       SC_ID_LIST,
       [](HWND d) { pm::driver::chooseItem(d, SC_ID_LIST, 1); },
       {{"class", "LISTBOX"}, {"items", {"MAIN.CNR", "ORDERS.CNR", "PARTS.CNR"}}, {"selected", {1}}, {"top", 0}}},
      {"combination box",
       SC_ID_DROP,
       [](HWND d) { pm::driver::chooseItem(d, SC_ID_DROP, "COBOL"); },
       {{"class", "COMBOBOX"}, {"items", {"C++", "COBOL"}}, {"selected", {1}}, {"children", Json::array()}}},
      {"multi-line field",
       SC_ID_MLE,
       [](HWND d) { pm::driver::Window(d).typeInto(SC_ID_MLE, "one\ntwo"); },
       {{"class", "MLE"}, {"text", "one\ntwo"}}},
      {"spin button",
       SC_ID_SPIN,
       [](HWND d) { pm::driver::spin(d, SC_ID_SPIN, 3); },
       {{"class", "SPINBUTTON"}, {"value", 3}, {"limits", {0, 10}}}},
      {"push button",
       SC_ID_OK,
       [](HWND d) { WinEnableControl(d, SC_ID_OK, FALSE); },
       {{"kind", "push"}, {"default", true}, {"enabled", false}}},
      {"static text",
       SC_ID_LABEL,
       [](HWND d) { WinSetDlgItemText(d, SC_ID_LABEL, "~File:"); },
       {{"class", "STATIC"}, {"kind", "text"}, {"text", "~File:"}, {"mnemonic", "F"}}},
      {"container", SC_ID_CNR, [](HWND) {}, {{"class", "CONTAINER"}, {"records", Json::array()}}},
      {"container icon view, scrolled",
       SC_ID_CNR,
       arrangeAndScroll,
       {{"view", "icon"},
        {"work", {{"x", 0}, {"y", 0}, {"cx", 144}, {"cy", 120}}},
        {"extent", {{"cx", 144}, {"cy", 164}}},
        {"scroll", {{"x", 0}, {"y", 44}}},
        {"/scrollBars/vertical/shown", true},
        {"/scrollBars/vertical/range", 44},
        {"/scrollBars/horizontal/shown", false},
        {"/records/0/rect", {{"x", 8}, {"y", 112}, {"cx", 32}, {"cy", 48}}},
        {"/records/0/image", *wb::serve::imageDataUrl(gfxtest::monoIcon(BFT_ICON, 32))},
        {"/records/8/rect", {{"x", 88}, {"y", 0}, {"cx", 32}, {"cy", 48}}},
        {"/records/8/iconRect", {{"x", 88}, {"y", 16}, {"cx", 32}, {"cy", 32}}},
        {"/records/8/text", "R8"},
        {"/records/8/selected", true}}},
      {"container details view, split",
       SC_ID_CNR,
       detailsWithSplit,
       {{"view", "details"},
        {"columns", {"Name", "Kind", "Size"}},
        {"/records/1/columns", {"ORDERS", "Form", "20"}},
        {"/details/split", {{"x", 60}, {"cx", CNR_SPLITBAR_WIDTH}}},
        // "ORDERS" is six characters: 48 pixels and one either side.
        {"/details/columns/0",
         {{"title", "Name"},
          {"x", 0},
          {"width", 64},
          {"pane", "left"},
          {"align", "left"},
          {"valign", "middle"},
          {"titleAlign", "left"},
          {"titleValign", "middle"},
          {"separator", true},
          {"titleSeparator", false}}},
        {"/details/columns/1/x", 64 - 16},
        {"/details/columns/1/width", 120},
        {"/details/columns/1/pane", "right"},
        {"/details/columns/1/align", "right"},
        {"/details/columns/1/titleAlign", "center"},
        {"/details/columns/1/titleSeparator", true},
        {"/details/columns/2/x", 64 + 120 - 16},
        {"/details/columns/2/align", "center"},
        {"/details/columns/2/valign", "top"},
        {"/details/panes/left", {{"x", 0}, {"cx", 60}, {"scroll", 0}, {"range", 4}}},
        {"/details/panes/right", {{"x", 64}, {"cx", 96}, {"scroll", 16}, {"range", 124}}},
        {"/scrollBars/horizontal/position", 16}}},
      {"value set", SC_ID_VALUES, [](HWND) {}, {{"class", "VALUESET"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json before = window();
    c.change(dlg_);
    const Json after = window();
    const Json* control = findControl(after, c.id);
    // Stops the whole test, not just this case, because the pointer is used right below.
    ASSERT_NE(control, nullptr);
    for (const auto& [key, value] : c.expected.items()) {
      // A plain key such as "text" becomes the pointer "/text"; a key that already starts with a
      // slash is used as it is. The existence check comes first because at() throws on a missing
      // path.
      const Json::json_pointer at(key.front() == '/' ? key : "/" + key);
      ASSERT_TRUE(control->contains(at)) << key;
      EXPECT_EQ(control->at(at), value) << key;
    }
    // The container and value set tables include cases that change nothing, so no new counter can
    // be asked of them. The choice goes by id, which also leaves out the two container cases that
    // do scroll.
    if (c.id != SC_ID_CNR && c.id != SC_ID_VALUES) {
      EXPECT_GT(after["changes"].get<int>(), before["changes"].get<int>()) << "the change counter moves on";
    }
  }
}

TEST_F(SceneTest, TheFrameItsRectangleInPixelsAndAnUnchangedWindowKeepsItsCounter) {
  const Json first = window();
  EXPECT_EQ(first["class"], "FRAME");
  EXPECT_EQ(first["text"], "Scene form");
  EXPECT_EQ(first["template"], SC_DLG_FORM);
  // The template's dialog units are two pixels each way.
  EXPECT_EQ(first["rect"]["cx"], 600);
  EXPECT_EQ(first["rect"]["cy"], 400);
  const Json* ok = findControl(first, SC_ID_OK);
  ASSERT_NE(ok, nullptr);
  // At two pixels a unit this is a button of 40 by 14 units at 10, 4, measured from the lower left
  // corner.
  EXPECT_EQ((*ok)["rect"], Json({{"x", 20}, {"y", 8}, {"cx", 80}, {"cy", 28}}));
  EXPECT_EQ(first["defaultButton"], WinWindowFromID(dlg_, SC_ID_OK));
  const Json again = window();
  EXPECT_EQ(again["changes"], first["changes"]);
  // A third build with nothing done since the second: not only does the counter stay, the list of
  // changed windows is empty as well.
  EXPECT_EQ(tracker_.build().changed.size(), 0u);
}

// Both pages are added at the end, so "~Style" is page 1 in the JSON. Turning to it by its tab
// must make its page id, not its index, the reported top.
TEST_F(SceneTest, NotebookPagesTabsStatusAndTopPage) {
  HWND book = WinWindowFromID(dlg_, SC_ID_BOOK);
  ULONG first = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
  ULONG second = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
  WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(first), MPFROMP(const_cast<char*>("~General")));
  WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(second), MPFROMP(const_cast<char*>("~Style")));
  WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(second), MPFROMP(const_cast<char*>("Page 2 of 2")));
  pm::driver::Session session([](const std::string& failure) { ADD_FAILURE() << failure; });
  pm::driver::turnPageByTab(book, "~Style");
  const Json shown = window();
  const Json* nb = findControl(shown, SC_ID_BOOK);
  ASSERT_NE(nb, nullptr);
  ASSERT_EQ((*nb)["pages"].size(), 2u);
  EXPECT_EQ((*nb)["pages"][1]["tab"], "~Style");
  EXPECT_EQ((*nb)["pages"][1]["status"], "Page 2 of 2");
  EXPECT_EQ((*nb)["top"], second);
}

}  // namespace

namespace {

// Collects six bits for each character and gives out a byte once eight are there. For "TW", 19 and
// 22 make 1238 in 12 bits; shifted right by 4 that is 77, "M", and four bits wait for the next
// character. Older bits shifted out of v do no harm, since fewer than eight are still needed.
// Padding, like any other character outside the alphabet, ends the decoding.
std::string fromBase64(const std::string& text) {
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t v = 0;
  int bits = 0;
  for (char c : text) {
    const auto at = chars.find(c);
    if (at == std::string::npos) break;
    v = (v << 6) | static_cast<std::uint32_t>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

// Reads the byte order PNG uses for its numbers. The caller must make sure that four bytes follow
// at; the cast keeps bytes above 0x7F from being sign-extended into the upper bits.
std::uint32_t big32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(ScenePictures, IconsAndBitmapsBecomePngsOfTheirSizeAndJunkBecomesNothing) {
  gfxtest::BitmapShape shape;
  // Unequal sides, so that swapping width and height would be noticed.
  shape.cx = 5;
  shape.cy = 3;
  for (const auto& image :
       {gfxtest::monoIcon(BFT_ICON, 32), gfxtest::colorIcon(BFT_COLORICON, 16), gfxtest::bitmapFile(shape)}) {
    const auto url = wb::serve::imageDataUrl(image);
    ASSERT_TRUE(url.has_value());
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(url->rfind(prefix, 0), 0u);
    const std::string png = fromBase64(url->substr(prefix.size()));
    // The signature takes 8 bytes and the IHDR chunk 25, so beyond 33 bytes the fixed positions
    // read below exist: the chunk type at 12, the width at 16 and the height at 20.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The expected size comes from parsing the source image, so one check serves icons and bitmap
    // alike.
    const auto parsed = pm::img::parseImage(image);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(big32At(png, 16), parsed.file->images.front().width());
    EXPECT_EQ(big32At(png, 20), parsed.file->images.front().height());
  }
  const std::vector<std::byte> junk(40, std::byte{0x42});
  EXPECT_FALSE(wb::serve::imageDataUrl(junk).has_value());
  EXPECT_FALSE(wb::serve::imageDataUrl({}).has_value());
}

}  // namespace
