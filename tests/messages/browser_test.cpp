// The message browser (dialog 1100 and page 1150), used as a person uses it,
// with its Browser records written into an object file and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbl.h"
#include "message_env.h"
#include "messages/browser.h"
#include "messages/objectlink.h"
#include "objfile/objfile.h"
#include "pickers/filepicker.h"
#include "pm/driver_container.h"
#include "pm/driver_controls.h"
#include "pm/profile.h"

namespace {

using pm::driver::Window;
using ztrec::ObjRecord;

// The offset is the list's key everywhere: writeMain stores the records under it, the block passes
// it on as usListOffset, stored() looks it up and dblClearList takes it. All of them must use the
// same value to reach the same list.
constexpr USHORT kList = offsetof(ObjHead, lEditList);
constexpr char kMain[] = "W:\\OBJ\\MAIN.TST";

// Puts the steps under the Process's own child list. A link to anything but a process is written
// as a pseudo process around one Step, for example processRecord('I', "", "", true,
// {stepRecord('I', "Menu", "", "menu")}). The file name goes into both the plain and the qualified
// field, so no folder is added here.
ObjRecord processRecord(char containment, const std::string& file, const std::string& description, bool pseudo,
                        std::vector<ObjRecord> steps = {}) {
  Process p{};
  p.nType = ZT_TYPE_PROCESS;
  p.cContainment = containment;
  ztSetField(p.szClassName, "Process");
  ztSetField(p.szRequirementsFile, file);
  ztSetField(p.szQualifiedRequirementsFile, file);
  ztSetField(p.szDescription, description);
  p.fPseudoProcess = pseudo ? 1 : 0;
  return ObjRecord::of(p, {{offsetof(Process, lChildList), std::move(steps)}});
}

ObjRecord stepRecord(char containment, const std::string& className, const std::string& file,
                     const std::string& description) {
  Step s{};
  s.nType = ZT_TYPE_STEP;
  s.cContainment = containment;
  ztSetField(s.szClassName, className);
  ztSetField(s.szRequirementsFile, file);
  ztSetField(s.szDescription, description);
  return ObjRecord::of(s);
}

// The link is the list of child records, normally one Process; left out, the record has no object
// behind it. The query value lands in lReserved1, where 1 shows as YES in the third column.
ObjRecord browserRecord(const std::string& message, SHORT linkType, SHORT messageType, LONG query,
                        std::vector<ObjRecord> link = {}) {
  Browser b{};
  b.nType = ZT_TYPE_BROWSER;
  ztSetField(b.szMessage, message);
  b.nLinkType = linkType;
  b.nMessageType = messageType;
  b.lReserved1 = query;
  return ObjRecord::of(b, {{offsetof(Browser, lChildList), std::move(link)}});
}

// The texts are copies, but record is the container's own pointer. The helpers below read the rows
// anew on each call instead of keeping a Row across an action.
struct Row {
  PRECORDCORE record;
  std::string name, action, query;
};

// A test writes the main object with writeMain, opens it with openMain, drives the dialog or page
// on the returned block, and reads the result with stored(). The open handle and the header memory
// are shared state, and each of those three steps closes them first, so the file is not rewritten
// or read back while this fixture holds it open.
class BrowserTest : public msgtest::MessageTest {
 protected:
  // The base fixture comes first because hostFolder() is used right after it. The program path
  // points into BIN, where the sort test looks for PROFILE.INI.
  void SetUp() override {
    MessageTest::SetUp();
    std::filesystem::create_directories(hostFolder() / "BIN");
    pm::dos::setProgramPath("W:\\BIN\\ZTWB");
    writeMain({});
  }
  // The main object is closed while the base environment still exists. The program path is set
  // outside the fixture object, so it has to be reset by hand or it would carry over to the next
  // test.
  void TearDown() override {
    closeMain();
    pm::dos::setProgramPath("");
    MessageTest::TearDown();
  }

  // Replaces the whole file, so records of an earlier call are gone. The ASSERT leaves only this
  // function when writing fails; the calling test goes on.
  void writeMain(std::vector<ObjRecord> browsers) {
    closeMain();
    ObjHead head{};
    head.nType = ZT_TYPE_OBJHEAD;
    ztSetField(head.szDescription, "the main object");
    ztrec::ObjFile file{ObjRecord::of(head, {{kList, std::move(browsers)}})};
    std::string reason;
    ASSERT_TRUE(ztrec::writeObjectFile(kMain, file, {}, &reason)) << reason;
  }

  // Opens the main object and fills the browser block with its header.
  BrowserBlock openMain() {
    // Frees the header of any earlier call. A block returned before then points to freed memory
    // through pRecord, so a test takes a new block before it runs the browser again.
    closeMain();
    hdbl_ = dblOpen(kMain, DBL_MODE_EXISTING, 0);
    EXPECT_NE(hdbl_, 0u);
    PVOID pv = nullptr;
    // The header comes from DosAllocMem because closeMain gives it back with DosFreeMem. The two
    // must stay a pair.
    EXPECT_EQ(DosAllocMem(&pv, sizeof(ObjHead), PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
    head_ = static_cast<ObjHead*>(pv);
    EXPECT_NE(dblReadHeader(head_, sizeof(ObjHead), hdbl_), 0u);
    BrowserBlock b{};
    b.pRecord.set(reinterpret_cast<BYTE*>(head_));
    b.usListOffset = kList;
    // Two string ranges supply the names, 3 from 5000 and 2 from 5200, with the descriptions
    // starting at 5100 and 5300. That makes the 3 + 2 = 5 rows the tests expect in an untouched
    // list: UM_AB, UM_REFRESH, UM_REFRESHALL, WM_CREATE and WM_SIZE.
    b.usFirstBase = 5000;
    b.usFirstCount = 3;
    b.usFirstDescBase = 5100;
    b.usSecondBase = 5200;
    b.usSecondCount = 2;
    b.usSecondDescBase = 5300;
    b.hwndNotebook = owner_;
    b.hwndWorkbench = owner_;
    b.hmodStrings = strings_;
    // The page tests hand this module to ztsInsertPage together with the page's dialog id.
    DosQueryModuleHandle("ZTCOMMON", &b.hmodPage);
    b.fReportChanges = 1;
    return b;
  }

  // Clearing the handle and the pointer makes a second call do nothing, which matters because
  // writeMain, openMain, stored and TearDown all call it without asking whether anything is open.
  void closeMain() {
    if (hdbl_) dblClose(hdbl_);
    hdbl_ = 0;
    if (head_) DosFreeMem(head_);
    head_ = nullptr;
  }

  // Closes the object first and then reads the file itself, so the result is what was saved and
  // not what is in memory. A header without the list gives an empty vector; so does an unreadable
  // file, but that also records a failure. Afterwards head_ is null until openMain is called
  // again.
  std::vector<ObjRecord> stored() {
    closeMain();
    auto file = ztrec::readObjectFile(kMain);
    EXPECT_TRUE(file.has_value());
    return file ? file->header.lists[kList] : std::vector<ObjRecord>{};
  }

  // The columns are message, action and query, in that order. at() throws if the container has
  // fewer than three.
  static std::vector<Row> rows(Window& dlg) {
    std::vector<Row> out;
    for (const auto& r : pm::driver::records(dlg.item(IDC_BROWSER_MESSAGES)))
      out.push_back({r.record, r.columns.at(0), r.columns.at(1), r.columns.at(2)});
    return out;
  }
  static std::vector<std::string> names(Window& dlg) {
    std::vector<std::string> out;
    for (const auto& r : rows(dlg)) out.push_back(r.name);
    return out;
  }
  // Compares the whole name, so UM_REFRESH does not find UM_REFRESHALL. A missing row fails the
  // test with a list of the rows there are, and the caller gets a null record.
  static PRECORDCORE row(Window& dlg, const std::string& name) {
    for (const auto& r : rows(dlg))
      if (r.name == name) return r.record;
    std::string all;
    for (const auto& r : rows(dlg)) all += r.name + "|" + r.action + " ";
    ADD_FAILURE() << "no row " << name << " in " << all;
    return nullptr;
  }
  // A missing row gives a text of its own, so a test can tell a removed row from one that is still
  // there with an empty action.
  static std::string action(Window& dlg, const std::string& name) {
    for (const auto& r : rows(dlg))
      if (r.name == name) return r.action;
    return "<no row>";
  }
  static std::string query(Window& dlg, const std::string& name) {
    for (const auto& r : rows(dlg))
      if (r.name == name) return r.query;
    return "<no row>";
  }

  // The menu stays open on return. The caller reads it with menuState if needed and then ends it
  // with pickPopupItem or dismissPopup.
  static void menuOn(Window& dlg, const std::string& name) {
    pm::driver::recordContextMenu(dlg, IDC_BROWSER_MESSAGES, row(dlg, name));
    ASSERT_TRUE(pm::driver::popupShown());
  }
  // Keyed by command id, with the entries of the sort cascade beside those of the menu itself.
  static std::map<USHORT, pm::driver::MenuItemView> menuState() {
    std::map<USHORT, pm::driver::MenuItemView> items;
    for (const auto& item : pm::driver::popupItems()) items[item.id] = item;
    return items;
  }

  // Queues the link dialog's part: choose a kind, then make the object
  // (Create), find a file (dir and name) or take "None".
  static void linkBy(const std::string& kind, const std::string& dir = "", const std::string& file = "") {
    // Only queues the script, so it has to be called before the action that opens the link dialog.
    // The strings are captured by value because the script runs after linkBy has returned.
    pm::driver::onDialog(DLG_LINK, [kind, dir, file](Window& link) {
      pm::driver::chooseItem(link, IDL_LINK_KINDS, kind);
      if (kind != "None" && dir.empty()) {
        // Designer runs are counted over the whole test, so the wait is for one more than there
        // were before the click; an earlier run cannot satisfy it.
        size_t before = tld::runs().size();
        link.click(IDB_LINK_CREATE);
        ASSERT_TRUE(tld::waitForRuns(before + 1));
      } else if (kind != "None") {
        // The picker's script is queued before Find is clicked, since the click opens the picker
        // and needs the script waiting.
        pm::driver::onDialog(DLG_FILEPICKER, [dir, file](Window& picker) {
          auto dirs = picker.items(IDL_PICK_DIRS);
          auto at = std::find(dirs.begin(), dirs.end(), dir);
          ASSERT_NE(at, dirs.end());
          // The list is entered by position, hence the search for the folder's index. The file
          // name is typed only after the folder has been entered.
          pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
          picker.typeInto(IDE_PICK_NAME, file);
          picker.enter();
        });
        link.click(IDB_LINK_FIND);
      }
      link.click(IDB_LINK_OK);
    });
  }

  // InvokeBrowser returns when the dialog is closed, so each script must end by closing it with
  // OK, Cancel, Escape or a close. The script is queued first, as nothing can be queued from here
  // once the call has begun.
  ULONG run(BrowserBlock& b, pm::driver::DialogAction script) {
    pm::driver::onDialog(DLG_BROWSER, std::move(script));
    return InvokeBrowser(&b);
  }

  // The fixture owns both. The block only borrows head_ through pRecord.
  DBLHANDLE hdbl_ = 0;
  ObjHead* head_ = nullptr;
};

// Copies the Process into the caller's variable and returns its address, so the result works as a
// truth value in ASSERT_TRUE. A missing list and an empty one both give null.
const Process* firstProcess(const ObjRecord& browser, Process& out) {
  auto it = browser.lists.find(offsetof(Browser, lChildList));
  if (it == browser.lists.end() || it->second.empty()) return nullptr;
  out = *it->second[0].as<Process>();
  return &out;
}

// Every kind of link is made, stored, loaded again, stored a second time and
// read back intact; no temporary file outlives the dialog.
TEST_F(BrowserTest, LinksOfEveryKindSurviveTwoSavesAndAReload) {
  BrowserBlock b = openMain();
  // The text becomes the description of each object made in this test, and true lets the designer
  // report its result. The same text is looked for in the stored records below.
  tld::setPlan({"inner object", true});
  ULONG rc = run(b, [this](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Test Designer Messages");
    EXPECT_EQ(dlg.text(IDT_BROWSER_LIST_TITLE), "Available messages");
    EXPECT_EQ(dlg.text(IDT_BROWSER_DESC_TITLE), "Selected message description");
    EXPECT_EQ(pm::driver::columnTitles(dlg.item(IDC_BROWSER_MESSAGES)),
              (std::vector<std::string>{"Messages", "Action", "Query?"}));
    EXPECT_EQ(dlg.presParamText(IDC_BROWSER_MESSAGES, PP_FONTNAMESIZE), "8.Courier");
    EXPECT_EQ(names(dlg), (std::vector<std::string>{"UM_AB", "UM_REFRESH", "UM_REFRESHALL", "WM_CREATE", "WM_SIZE"}));
    pm::driver::selectRecord(dlg, IDC_BROWSER_MESSAGES, row(dlg, "WM_CREATE"));
    EXPECT_EQ(pm::driver::mleText(dlg.item(IDM_BROWSER_DESCRIPTION)), "Sent when the window is created.");

    // An internal menu made by its designer, through the menu.
    menuOn(dlg, "WM_CREATE");
    EXPECT_EQ(pm::driver::popupPreselected(), IDM_BROWSER_ADD);
    // Choosing Add opens the link dialog, so its script must be waiting before the menu item is
    // picked.
    linkBy("Menu");
    pm::driver::pickPopupItem(IDM_BROWSER_ADD);
    // An internal object has no file name to show, so the column names its kind by extension. An
    // external one shows its file name, like REPORT.PRC below.
    EXPECT_EQ(action(dlg, "WM_CREATE"), "(Internal MNU)");
    EXPECT_EQ(query(dlg, "WM_CREATE"), "NO");
    // An external process, with Enter on a row without action.
    linkBy("Process", "W:\\OBJ", "REPORT.PRC");
    pm::driver::pressOnRecord(dlg.hwnd(), IDC_BROWSER_MESSAGES, row(dlg, "UM_REFRESH"), VK_NEWLINE);
    EXPECT_EQ(action(dlg, "UM_REFRESH"), "REPORT.PRC");
    // An external menu, asked before the link is followed.
    linkBy("Menu", "W:\\OBJ", "MENU1.MNU");
    pm::driver::openRecord(dlg, IDC_BROWSER_MESSAGES, row(dlg, "UM_REFRESHALL"));
    menuOn(dlg, "UM_REFRESHALL");
    pm::driver::pickPopupItem(IDM_BROWSER_QUERY);
    EXPECT_EQ(query(dlg, "UM_REFRESHALL"), "YES");
    // A user message linked to an internal process.
    pm::driver::onDialog(DLG_ADDMESSAGE, [](Window& add) {
      add.typeInto(IDE_ADDMSG_NAME, "MYMSG");
      add.enter();
    });
    // Adding a user message opens two dialogs in turn, the name and then the link, so both scripts
    // are queued before the item is picked.
    linkBy("Process");
    menuOn(dlg, "WM_SIZE");
    pm::driver::pickPopupItem(IDM_BROWSER_ADD_USER);
    // UM_ is put before the typed MYMSG. In the order checked next, the actions run (Internal
    // MNU), (Internal PRC), MENU1.MNU, REPORT.PRC, as the bracket sorts before letters; UM_AB and
    // WM_SIZE have no action and follow by name.
    EXPECT_EQ(action(dlg, "UM_MYMSG"), "(Internal PRC)");
    // Rows with actions come first, by action text.
    EXPECT_EQ(names(dlg),
              (std::vector<std::string>{"WM_CREATE", "UM_MYMSG", "UM_REFRESHALL", "UM_REFRESH", "UM_AB", "WM_SIZE"}));
    dlg.click(IDB_BROWSER_OK);
  });
  EXPECT_EQ(rc, 1u);
  // The unary plus passes the field's value, so EXPECT_EQ does not bind a reference to the field
  // inside the record. The same form is used for the record fields throughout.
  EXPECT_EQ(+b.fChanged, 1u);
  EXPECT_TRUE(tempFiles().empty()) << "the rows' temporary files went with them";

  // Run after both saves, so the second save has to give the same records as the first.
  auto check = [](const std::vector<ObjRecord>& records) {
    // Six rows were shown, five from the lists and UM_MYMSG, but only the four with an action are
    // stored.
    ASSERT_EQ(records.size(), 4u);
    std::map<std::string, const ObjRecord*> byName;
    // The map points into the caller's vector. With check(stored()) that temporary lives until the
    // call has ended, which is long enough.
    for (const auto& r : records) byName[r.as<Browser>()->szMessage] = &r;
    Process p{};
    // Internal menu: a pseudo process whose Step carries the object's records.
    const ObjRecord& create = *byName.at("WM_CREATE");
    // A menu is no process, so the link is a pseudo one and the object sits two levels down:
    // Browser, then Process, then Step.
    EXPECT_EQ(+create.as<Browser>()->nLinkType, ZT_LINK_PSEUDO);
    EXPECT_EQ(+create.as<Browser>()->nMessageType, ZT_MSG_OWN);
    ASSERT_TRUE(firstProcess(create, p));
    EXPECT_EQ(+p.fPseudoProcess, 1);
    EXPECT_EQ(+p.cContainment, 'I');
    EXPECT_STREQ(p.szClassName, "Process");
    EXPECT_STREQ(p.szKnowledgeBase, "PRCKB");
    const auto& steps = create.lists.at(offsetof(Browser, lChildList)).at(0).lists.at(offsetof(Process, lChildList));
    ASSERT_EQ(steps.size(), 1u);
    Step s = *steps[0].as<Step>();
    EXPECT_EQ(+s.cContainment, 'I');
    EXPECT_STREQ(s.szClassName, "Menu");
    EXPECT_STREQ(s.szKnowledgeBase, "MNUKB");
    // The temporary file the object was edited in leaves no name in the record; the object's own
    // records travel below the Step instead.
    EXPECT_STREQ(s.szRequirementsFile, "");
    EXPECT_STREQ(s.szDescription, "inner object");
    const auto& body = steps[0].lists.at(offsetof(Step, lChildList));
    ASSERT_EQ(body.size(), 1u) << "the internal object's main record";
    EXPECT_STREQ(body[0].as<Step>()->szLabel, "MNU body");
    // External process: the Process itself, with the object's full path.
    const ObjRecord& refresh = *byName.at("UM_REFRESH");
    EXPECT_EQ(+refresh.as<Browser>()->nLinkType, ZT_LINK_PROCESS);
    ASSERT_TRUE(firstProcess(refresh, p));
    EXPECT_EQ(+p.fPseudoProcess, 0);
    EXPECT_EQ(+p.cContainment, 'E');
    EXPECT_STREQ(p.szRequirementsFile, "REPORT.PRC");
    EXPECT_STREQ(p.szQualifiedRequirementsFile, "W:\\OBJ\\REPORT.PRC");
    EXPECT_STREQ(p.szDescription, "The report process");
    // External menu, queried.
    const ObjRecord& all = *byName.at("UM_REFRESHALL");
    EXPECT_EQ(+all.as<Browser>()->nLinkType, ZT_LINK_PSEUDO);
    // This is the stored form of the YES set through the menu's query item.
    EXPECT_EQ(+all.as<Browser>()->lReserved1, 1);
    const auto& allSteps = all.lists.at(offsetof(Browser, lChildList)).at(0).lists.at(offsetof(Process, lChildList));
    ASSERT_EQ(allSteps.size(), 1u);
    EXPECT_EQ(+allSteps[0].as<Step>()->cContainment, 'E');
    EXPECT_STREQ(allSteps[0].as<Step>()->szRequirementsFile, "MENU1.MNU");
    EXPECT_STREQ(allSteps[0].as<Step>()->szQualifiedRequirementsFile, "W:\\OBJ\\MENU1.MNU");
    // The user message with an internal process: the process's own records.
    const ObjRecord& mine = *byName.at("UM_MYMSG");
    EXPECT_EQ(+mine.as<Browser>()->nMessageType, ZT_MSG_USER);
    EXPECT_EQ(+mine.as<Browser>()->nLinkType, ZT_LINK_PROCESS);
    ASSERT_TRUE(firstProcess(mine, p));
    EXPECT_EQ(+p.cContainment, 'I');
    EXPECT_STREQ(p.szDescription, "inner object");
  };
  check(stored());

  // Loaded again: every link is shown; saved a second time: still intact.
  b = openMain();
  run(b, [](Window& dlg) {
    EXPECT_EQ(action(dlg, "WM_CREATE"), "(Internal MNU)");
    EXPECT_EQ(action(dlg, "UM_REFRESH"), "REPORT.PRC");
    EXPECT_EQ(action(dlg, "UM_REFRESHALL"), "MENU1.MNU");
    EXPECT_EQ(query(dlg, "UM_REFRESHALL"), "YES");
    EXPECT_EQ(action(dlg, "UM_MYMSG"), "(Internal PRC)");
    // WM_CREATE and UM_MYMSG have internal objects, which are put into files again on loading. The
    // two external links need none, so 4 links give 2 files.
    EXPECT_EQ(tempFiles().size(), 2u) << "the internal objects in temporary files";
    menuOn(dlg, "UM_MYMSG");
    EXPECT_FALSE(menuState().at(IDM_BROWSER_REMOVE_USER).disabled) << "still a user row";
    pm::driver::dismissPopup();
    dlg.click(IDB_BROWSER_OK);
  });
  check(stored());
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BrowserTest, NamesMatchWhollyAndRecordsOutsideTheListsAreKept) {
  // UM_REFRESHALL stands before UM_REFRESH on purpose: matching by the beginning of a name could
  // give one record's link to the other's row. UM_GONE is in neither string range, and UM_KEEP has
  // the type that is not shown.
  writeMain({
      browserRecord("UM_REFRESHALL", ZT_LINK_PROCESS, ZT_MSG_OWN, 0, {processRecord('E', "ALL.PRC", "all", false)}),
      browserRecord("UM_REFRESH", ZT_LINK_PROCESS, ZT_MSG_OWN, 1, {processRecord('E', "ONE.PRC", "one", false)}),
      browserRecord("UM_GONE", ZT_LINK_PSEUDO, ZT_MSG_OWN, 0,
                    {processRecord('I', "", "", true, {stepRecord('E', "Menu", "OLD.MNU", "old")})}),
      browserRecord("WM_SIZE", ZT_LINK_NONE, ZT_MSG_OWN, 0),
      browserRecord("UM_KEEP", ZT_LINK_NONE, ZT_MSG_KEEP, 7),
  });
  BrowserBlock b = openMain();
  run(b, [](Window& dlg) {
    EXPECT_EQ(action(dlg, "UM_REFRESHALL"), "ALL.PRC");
    EXPECT_EQ(action(dlg, "UM_REFRESH"), "ONE.PRC") << "a name that begins another's takes its own row";
    EXPECT_EQ(query(dlg, "UM_REFRESH"), "YES");
    EXPECT_EQ(action(dlg, "UM_GONE"), "OLD.MNU") << "a message in no list comes back as a user row";
    // None is an action in its own right and is shown and stored. A row without any action has an
    // empty text here and is not stored.
    EXPECT_EQ(action(dlg, "WM_SIZE"), "None");
    EXPECT_EQ(action(dlg, "UM_KEEP"), "<no row>") << "type 2 is not shown";
    // UM_A may stand beside UM_AB; um_ab is UM_AB.
    pm::driver::onDialog(DLG_ADDMESSAGE, [](Window& add) {
      add.typeInto(IDE_ADDMSG_NAME, "A");
      add.enter();
    });
    // The name dialog's script is queued above and the link dialog's here. The menu is opened on
    // UM_AB, but the link goes to the new row UM_A.
    linkBy("None");
    menuOn(dlg, "UM_AB");
    pm::driver::pickPopupItem(IDM_BROWSER_ADD_USER);
    EXPECT_EQ(action(dlg, "UM_A"), "None");
    pm::driver::onDialog(DLG_ADDMESSAGE, [](Window& add) {
      add.typeInto(IDE_ADDMSG_NAME, "ab");
      add.enter();
    });
    // The duplicate is refused before any link is asked for, so a box answer is queued here and no
    // link script.
    pm::driver::answerMessageBox(MBID_OK);
    menuOn(dlg, "UM_AB");
    pm::driver::pickPopupItem(IDM_BROWSER_ADD_USER);
    dlg.click(IDB_BROWSER_OK);
  });
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Duplicate message selection.  Retry.");
  EXPECT_EQ(boxes[0].caption, "VORN:C++");
  EXPECT_EQ(boxes[0].style & (MB_ICONMASK | MB_BUTTONMASK), MB_INFORMATION | MB_OKCANCEL);

  std::map<std::string, Browser> byName;
  // The records belong to a temporary that ends with the loop, so the map holds copies and not
  // pointers.
  for (const auto& r : stored()) byName[r.as<Browser>()->szMessage] = *r.as<Browser>();
  // The five records written at the start and UM_A make six. UM_AB never got an action and is not
  // among them.
  EXPECT_EQ(byName.size(), 6u);
  EXPECT_EQ(+byName.at("UM_KEEP").nMessageType, ZT_MSG_KEEP);
  EXPECT_EQ(+byName.at("UM_KEEP").lReserved1, 7) << "left as it was";
  // It was written as ZT_MSG_OWN. Coming back as a user row changed its type, and the save keeps
  // the new one.
  EXPECT_EQ(+byName.at("UM_GONE").nMessageType, ZT_MSG_USER);
  EXPECT_EQ(+byName.at("WM_SIZE").nLinkType, ZT_LINK_NONE);
  EXPECT_EQ(+byName.at("UM_A").nLinkType, ZT_LINK_NONE);
  EXPECT_EQ(+byName.at("UM_A").nMessageType, ZT_MSG_USER);
  EXPECT_EQ(byName.count("um_ab") + byName.count("UM_ab"), 0u);
}

TEST_F(BrowserTest, TheMenuFollowsTheRowAndTheSortSurvivesARestart) {
  // WM_SIZE is last by name but the only row with an action, so the first row alone tells the sort
  // order: WM_SIZE when sorted by action, UM_AB when sorted by message.
  writeMain({browserRecord("WM_SIZE", ZT_LINK_PROCESS, ZT_MSG_OWN, 1, {processRecord('E', "ONE.PRC", "one", false)})});
  BrowserBlock b = openMain();
  run(b, [](Window& dlg) {
    EXPECT_EQ(names(dlg).front(), "WM_SIZE") << "rows with actions first";
    menuOn(dlg, "WM_CREATE");
    auto items = menuState();
    EXPECT_FALSE(items.at(IDM_BROWSER_ADD).disabled);
    // Update, Remove and Query need a link to work on, so they are off for a row without an
    // action. On WM_SIZE, which has one, Add is off instead.
    EXPECT_TRUE(items.at(IDM_BROWSER_UPDATE).disabled);
    EXPECT_TRUE(items.at(IDM_BROWSER_REMOVE).disabled);
    EXPECT_TRUE(items.at(IDM_BROWSER_QUERY).disabled);
    EXPECT_TRUE(items.at(IDM_BROWSER_REMOVE_USER).disabled) << "not a user row";
    EXPECT_TRUE(items.at(IDM_BROWSER_SORT_ACTION).checked);
    EXPECT_EQ(items.at(IDM_BROWSER_ADD_USER).text, "A~dd user message...");
    pm::driver::dismissPopup();
    menuOn(dlg, "WM_SIZE");
    items = menuState();
    EXPECT_TRUE(items.at(IDM_BROWSER_ADD).disabled);
    EXPECT_FALSE(items.at(IDM_BROWSER_UPDATE).disabled);
    EXPECT_FALSE(items.at(IDM_BROWSER_QUERY).disabled);
    EXPECT_TRUE(items.at(IDM_BROWSER_QUERY).checked);
    pm::driver::pickPopupItem(IDM_BROWSER_SORT_MESSAGE);
    EXPECT_EQ(names(dlg).front(), "UM_AB");
    // The dialog is cancelled, yet the sort order must still reach the profile: it is a setting,
    // not part of the object.
    dlg.click(IDB_BROWSER_CANCEL);
  });
  HINI hini = PrfOpenProfile(hab_, "W:\\BIN\\PROFILE.INI");
  // 1 stands for sorting by message and 0 for sorting by action. The default of -1 makes a missing
  // key fail the check instead of passing for either.
  EXPECT_EQ(PrfQueryProfileInt(hini, "ZTCommon", "MessageBrowserSortType", -1), 1);
  PrfCloseProfile(hini);

  b = openMain();
  run(b, [](Window& dlg) {
    EXPECT_EQ(names(dlg).front(), "UM_AB") << "sorted by message after the restart";
    menuOn(dlg, "WM_SIZE");
    EXPECT_TRUE(menuState().at(IDM_BROWSER_SORT_MESSAGE).checked);
    // The cascade chosen itself gives its default: the other sort is not chosen.
    pm::driver::pickPopupItem(IDM_BROWSER_SORT);
    EXPECT_EQ(names(dlg).front(), "UM_AB");
    menuOn(dlg, "WM_SIZE");
    pm::driver::pickPopupItem(IDM_BROWSER_SORT_ACTION);
    EXPECT_EQ(names(dlg).front(), "WM_SIZE");
    dlg.close();
  });
  hini = PrfOpenProfile(hab_, "W:\\BIN\\PROFILE.INI");
  EXPECT_EQ(PrfQueryProfileInt(hini, "ZTCommon", "MessageBrowserSortType", -1), 0);
  PrfCloseProfile(hini);
  EXPECT_EQ(+b.fChanged, 0u) << "sorting is no change";
}

TEST_F(BrowserTest, EventsAreSpokenOfForTheEventTarget) {
  // The object is closed before the environment is replaced. After reopen the BIN folder and the
  // main object are made again, as SetUp did for the first one.
  closeMain();
  reopen(2);
  std::filesystem::create_directories(hostFolder() / "BIN");
  writeMain({});
  BrowserBlock b = openMain();
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.text(IDT_BROWSER_LIST_TITLE), "Available events");
    EXPECT_EQ(dlg.text(IDT_BROWSER_DESC_TITLE), "Selected event description");
    EXPECT_EQ(pm::driver::columnTitles(dlg.item(IDC_BROWSER_MESSAGES)).front(), "Events");
    menuOn(dlg, "WM_SIZE");
    auto items = menuState();
    EXPECT_EQ(items.at(IDM_BROWSER_ADD_USER).text, "A~dd user event...");
    EXPECT_EQ(items.at(IDM_BROWSER_REMOVE_USER).text, "Re~move user event...");
    EXPECT_EQ(items.at(IDM_BROWSER_SORT_MESSAGE).text, "~Event");
    pm::driver::onDialog(DLG_ADDMESSAGE, [](Window& add) {
      // The whole name is typed here. It must be compared as it stands, since a UM_ put before it
      // would give UM_WM_SIZE, which is no duplicate.
      add.typeInto(IDE_ADDMSG_NAME, "WM_SIZE");
      add.enter();
    });
    pm::driver::answerMessageBox(MBID_CANCEL);
    pm::driver::pickPopupItem(IDM_BROWSER_ADD_USER);
    dlg.escape();
  });
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "Duplicate event selection.  Retry.");
}

// The temporary files are counted after each step: 3 on loading, 2 after the User Code link is
// removed, still 2 after the Menu link, 1 after the user row, and 0 when the dialog has ended.
TEST_F(BrowserTest, RemovingALinkDeletesItsObjectByTheClassesFileFlag) {
  writeMain({
      browserRecord("WM_CREATE", ZT_LINK_PSEUDO, ZT_MSG_OWN, 0,
                    {processRecord('I', "", "", true, {stepRecord('I', "User Code", "", "code")})}),
      browserRecord("WM_SIZE", ZT_LINK_PSEUDO, ZT_MSG_OWN, 0,
                    {processRecord('I', "", "", true, {stepRecord('I', "Menu", "", "menu")})}),
      browserRecord("UM_MINE", ZT_LINK_PSEUDO, ZT_MSG_USER, 0,
                    {processRecord('I', "", "", true, {stepRecord('I', "Menu", "", "mine")})}),
  });
  BrowserBlock b = openMain();
  run(b, [this](Window& dlg) {
    ASSERT_EQ(tempFiles().size(), 3u);
    EXPECT_EQ(action(dlg, "WM_CREATE"), "(Internal UDC)");
    menuOn(dlg, "WM_CREATE");
    pm::driver::pickPopupItem(IDM_BROWSER_REMOVE);
    // The row itself stays, with an empty action. Removing the user row further down takes the row
    // away as well.
    EXPECT_EQ(action(dlg, "WM_CREATE"), "");
    EXPECT_EQ(tempFiles().size(), 2u) << "file flag 0: the object goes";
    menuOn(dlg, "WM_SIZE");
    pm::driver::pickPopupItem(IDM_BROWSER_REMOVE);
    EXPECT_EQ(tempFiles().size(), 2u) << "file flag 1: kept while the dialog runs";
    menuOn(dlg, "UM_MINE");
    pm::driver::pickPopupItem(IDM_BROWSER_REMOVE_USER);
    EXPECT_EQ(action(dlg, "UM_MINE"), "<no row>");
    EXPECT_EQ(tempFiles().size(), 1u) << "the row's temporary file went with it";
    dlg.click(IDB_BROWSER_OK);
  });
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_TRUE(stored().empty()) << "no row has an action left";
}

TEST_F(BrowserTest, APageStoresWhenTheDesignerAsksAndCleansUpWhenClosed) {
  writeMain({browserRecord("WM_SIZE", ZT_LINK_PSEUDO, ZT_MSG_OWN, 0,
                           {processRecord('I', "", "", true, {stepRecord('I', "Menu", "", "menu")})})});
  BrowserBlock b = openMain();
  b.hwndNotebook = notebook();
  HWND page = NULLHANDLE;
  // The page is handed the address of b and goes on using it, so the block must live until the
  // page window is destroyed.
  ULONG pageId = ztsInsertPage(book_, book_, book_, BrowserMsgProc, b.hmodPage, DLG_BROWSER_PAGE, &b, 321,
                               ZTS_PAGE_LAST, "Messages", "Messages", &page);
  ASSERT_NE(pageId, 0u);
  Window w(page);
  EXPECT_EQ(tempFiles().size(), 1u);
  pm::driver::selectRecord(w, IDC_BROWSER_MESSAGES, row(w, "WM_SIZE"));
  pm::driver::traceMessages(page);
  w.help();
  auto help = pm::driver::helpRequests();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().panel, HLP_BROWSER_LIST) << "F1 on the list";
  linkBy("Process", "W:\\OBJ", "REPORT.PRC");
  pm::driver::openRecord(w, IDC_BROWSER_MESSAGES, row(w, "WM_CREATE"));
  EXPECT_EQ(action(w, "WM_CREATE"), "REPORT.PRC");
  // The mark is set while the page is still open, without waiting for the links to be stored.
  EXPECT_EQ(+b.fChanged, 1u);
  // The designer empties the list, then the page appends its links.
  dblClearList(head_, kList);
  // The order matters: the links are appended while the page still has them, then the page is
  // closed, taken out of the notebook and destroyed. BKM_DELETEPAGE removes only the notebook's
  // page, so the window needs its own WinDestroyWindow.
  WinSendMsg(page, UM_MSGPAGE_APPEND, nullptr, nullptr);
  WinSendMsg(page, WM_CLOSE, nullptr, nullptr);
  WinSendMsg(book_, BKM_DELETEPAGE, MPFROMLONG(pageId), MPFROMSHORT(BKA_SINGLE));
  WinDestroyWindow(page);
  EXPECT_TRUE(tempFiles().empty());
  auto records = stored();
  // One record is the WM_SIZE link loaded at the start, the other the WM_CREATE link made on the
  // page.
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) EXPECT_NE(+r.as<Browser>()->nLinkType, ZT_LINK_NONE);
}

TEST_F(BrowserTest, HelpComesFromItsOwnInstanceOrABoxSaysThereIsNone) {
  BrowserBlock b = openMain();
  run(b, [](Window& dlg) {
    dlg.click(IDB_BROWSER_HELP);
    auto help = pm::driver::helpRequests();
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back().panel, HLP_BROWSER_PAGE);
    EXPECT_EQ(help.back().title, "Message Definition Help");
    EXPECT_EQ(help.back().library, "ZTCMN.HLP");
    dlg.click(IDB_BROWSER_CANCEL);
  });
  // Drops the help requests of the first run, so that the empty list checked below speaks for the
  // second run only.
  pm::driver::clearJournal();
  pm::win::failHelpInstances(1, HMERR_OPEN_LIB_FILE);
  b = openMain();
  pm::driver::answerMessageBox(MBID_OK);
  run(b, [](Window& dlg) {
    dlg.click(IDB_BROWSER_HELP);
    EXPECT_TRUE(pm::driver::helpRequests().empty()) << "no instance";
    dlg.click(IDB_BROWSER_CANCEL);
  });
  // The failure setting is not tied to the dialog, so it is switched off again before other
  // windows ask for help.
  pm::win::failHelpInstances(0, 0);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "No help is available.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Message Definition Help");
}

// The page in a notebook, with objects the object-designer stand-in makes:
// linked, appended, loaded again and appended a second time.
TEST_F(BrowserTest, APageLinksObjectsTheStandInMadeThroughTwoSaves) {
  closeMain();
  reopen(1, "ZTOBJ");
  std::filesystem::create_directories(hostFolder() / "BIN");
  writeMain({});
  // With link set, the pass makes the object first; without it, the pass relies on the file the
  // previous pass saved. The checks after that are the same for both. An ASSERT here leaves only
  // this pass, not the test.
  auto pagePass = [this](bool link) {
    BrowserBlock b = openMain();
    b.hwndNotebook = notebook();
    HWND page = NULLHANDLE;
    ULONG pageId = ztsInsertPage(book_, book_, book_, BrowserMsgProc, b.hmodPage, DLG_BROWSER_PAGE, &b, 321,
                                 ZTS_PAGE_LAST, "Messages", "Messages", &page);
    EXPECT_NE(pageId, 0u);
    Window w(page);
    if (link) {
      pm::driver::onDialog(DLG_LINK, [](Window& dlg) {
        pm::driver::chooseItem(dlg, IDL_LINK_KINDS, "Process");
        pm::driver::onDialog(
            7000,
            [](Window& designer) {
              designer.typeInto(7004, "INSIDE");
              // Closing the designer brings up this prompt, so its script is queued before the
              // close.
              pm::driver::onDialog(150, [](Window& prompt) { prompt.click(101); });
              designer.close();
            },
            pm::driver::kAnyThread);
        dlg.click(IDB_LINK_CREATE);
        // The designer reports back through messages to this thread, so the loop dispatches them
        // while it waits for the name to appear. After five seconds it gives up, and the checks
        // below then fail instead of the test hanging.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (dlg.text(IDT_LINK_NAME).empty() && std::chrono::steady_clock::now() < until) {
          pm::win::dispatchPending();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        dlg.click(IDB_LINK_OK);
      });
      menuOn(w, "WM_CREATE");
      pm::driver::pickPopupItem(IDM_BROWSER_ADD);
    }
    EXPECT_EQ(action(w, "WM_CREATE"), "(Internal PRC)");
    EXPECT_EQ(tempFiles().size(), 1u);
    WinSendMsg(page, UM_MSGPAGE_APPEND, nullptr, nullptr);
    WinSendMsg(page, WM_CLOSE, nullptr, nullptr);
    WinSendMsg(book_, BKM_DELETEPAGE, MPFROMLONG(pageId), MPFROMSHORT(BKA_SINGLE));
    WinDestroyWindow(page);
    EXPECT_TRUE(tempFiles().empty()) << "no temporary file outlives its page";
    // In the second pass the list already held this record when the page appended its links. One
    // record is still expected, so storing again must not double it.
    auto records = stored();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(+records[0].as<Browser>()->nLinkType, ZT_LINK_PROCESS);
    Process p{};
    ASSERT_TRUE(firstProcess(records[0], p));
    EXPECT_EQ(+p.cContainment, 'I');
    EXPECT_STREQ(p.szClassName, "Process");
  };
  pagePass(true);
  // No writeMain stands between the passes, so this one loads what the first one saved.
  pagePass(false);
}

}  // namespace
