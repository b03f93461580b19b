// The object-designer stand-in as a person works it: started by
// ztsnLaunchDesigner on a thread of its own, driven through the user driver,
// ending with UM_DESIGNER_END.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dbl.h"
#include "testsupport/object_files.h"
#include "objdesigner.h"
#include "objdesigner_ids.h"
#include "pages/closeprompt.h"
#include "pickers/filepicker.h"
#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/driver_controls.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "testsupport/workbench_fixture.h"
#include "tree/zttree.h"
#include "ztsn.h"

namespace {

using pm::driver::Window;

// Runs whole designer sessions and then judges them by what they leave behind: the notifications
// sent, the message boxes shown and the object file read back from disk. A test queues scripts for
// the dialogs it expects, launches the designer and pumps messages until the end notification
// arrives. Scripts have to be queued before their dialog opens, so those for prompts and pickers
// are often queued inside the designer's own script. The window procedure reaches the current
// fixture through a global pointer. This configuration supplies the classes, and the class index
// in every launch block is looked up from it.
const char kIni[] =
    "[Workbench]\nDrive=W\nTempDrive=T\nEdition=5\nClosePrompt=1\nWorkingDir=W:\\WORK\\\n"
    "ObjectPath=W:\\OBJECTS\nHelpPath=W:\\HELP\n"
    "\n[Class Process]\nModule=ZTOBJ\nExtension=PRC\nDirectories=W:\\OBJECTS\n"
    "\n[Class Data Object]\nModule=ZTOBJ\nExtension=DOB\nDirectories=W:\\OBJECTS\n"
    "\n[Class User Code]\nModule=ZTUDC\nExtension=UDC\nDirectories=W:\\OBJECTS\nFile=0\n"
    "\n[Class Panel]\nModule=ZTPNL\nExtension=PNL\nDirectories=W:\\OBJECTS\n"
    "\n[Class Window]\nExtension=WIN\n";

// What the workbench and parent windows received.
struct Received {
  std::vector<std::string> saved;           // UM_FILE_SAVED paths
  std::optional<std::string> end;           // UM_DESIGNER_END: the atom's text, "" for 0
  std::vector<std::string> designerTitles;  // titles seen by the scripts
};
// Points into the running fixture between SetUp and TearDown and is null otherwise, in which case
// the window procedure leaves both notifications to the default handling.
Received* received = nullptr;

// Turns a notification's atom into its text and deletes the atom, so it can be called once per
// message. Atom 0 gives an empty string, which is how a designer that ended without a result
// appears.
std::string takeAtom(MPARAM mp1) {
  ATOM atom = static_cast<ATOM>(LONGFROMMP(mp1));
  if (!atom) return "";
  char name[300] = {};
  WinQueryAtomName(WinQuerySystemAtomTable(), atom, name, sizeof name);
  WinDeleteAtom(WinQuerySystemAtomTable(), atom);
  return name;
}

MRESULT receiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (received && msg == UM_FILE_SAVED) {
    received->saved.push_back(takeAtom(mp1));
    return nullptr;
  }
  if (received && msg == UM_DESIGNER_END) {
    // Setting this value, even to an empty string, is what ends the loop in waitForEnd().
    received->end = takeAtom(mp1);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Replaces an entry field's text as a person does: Home, Shift+End, typing.
void replaceText(const Window& dlg, USHORT id, const std::string& text) {
  dlg.focus(id);
  dlg.press(VK_HOME);
  dlg.press(VK_END, KC_SHIFT);
  // An empty text types nothing and so would leave the old text merely selected. The one caller
  // that passes an empty name does so when the last add has already emptied the field.
  dlg.type(text);
}

// The designer runs on a thread of its own, so the script is queued for any thread and not just
// for the one that registers it.
void onDesigner(pm::driver::DialogAction action) {
  pm::driver::onDialog(DLG_OBJDESIGNER, std::move(action), pm::driver::kAnyThread);
}

// Queues the answer to one close prompt. Sessions started from the workbench get DLG_CLOSE, those
// started from a parent window DLG_CLOSE_LINKAGE. The button is captured by value because the
// script runs after this function has returned.
void onClosePrompt(ULONG dialog, USHORT button) {
  pm::driver::onDialog(
      dialog, [button](Window& dlg) { dlg.click(button); }, pm::driver::kAnyThread);
}

// The picker in save-as mode: the class's directory W:\OBJECTS, then a name.
void onPicker(const std::string& name) {
  pm::driver::onDialog(
      DLG_FILEPICKER,
      [name](Window& dlg) {
        auto dirs = dlg.items(IDL_PICK_DIRS);
        auto at = std::find(dirs.begin(), dirs.end(), "W:\\OBJECTS");
        // A failed ASSERT only leaves the script, so the picker would stay open without its OK
        // click.
        ASSERT_NE(at, dirs.end());
        pm::driver::enterItem(dlg, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
        // The name is given without an extension; the saved file gets the one of its class, so
        // ORDER becomes ORDER.DOB.
        replaceText(dlg, IDE_PICK_NAME, name);
        dlg.click(IDB_PICK_OK);
      },
      pm::driver::kAnyThread);
}

// What read() finds in a stored object file. The last count covers the Step records directly below
// the header, which the designer does not edit and must carry through a save.
struct Object {
  std::string description;
  std::string text;
  std::vector<objdsn::Structure> structures;
  int otherChildren = 0;
};

// Gives each test its own temporary folder as drive W:, an open workbench and two receiver
// windows. The workbench window takes the notifications of stand-alone designers, and the parent
// window those of designers started from another object.
class ObjectDesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive mappings are reset before and after each test so that none carries over from one
    // temporary folder to the next.
    pm::dos::resetDrives();
    zttest::writeFile(folder_.path() / "VORN.INI", kIni);
    for (const char* dir : {"OBJECTS", "WORK", "HELP"}) std::filesystem::create_directories(folder_.path() / dir);
    zttest::writeFile(folder_.path() / "HELP" / "ZTCMN.HLP", "help");
    // The configuration and the directories it names have to be on disk before the workbench is
    // opened.
    ASSERT_EQ(ztsOpenWorkbench(folder_.path().c_str()), 0) << ztsLastConfigError();
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinRegisterClass(hab_, "DSNTESTRECEIVER", receiverProc, 0, 0);
    workbench_ = WinCreateWindow(HWND_DESKTOP, "DSNTESTRECEIVER", "Workbench", WS_VISIBLE, 0, 0, 640, 480, NULLHANDLE,
                                 HWND_TOP, 1, nullptr, nullptr);
    parent_ = WinCreateWindow(HWND_DESKTOP, "DSNTESTRECEIVER", "Order panel", WS_VISIBLE, 0, 0, 300, 200, NULLHANDLE,
                              HWND_TOP, 2, nullptr, nullptr);
    received = &received_;
    session_ = std::make_unique<pm::driver::Session>([](const std::string& m) { ADD_FAILURE() << m; });
  }

  void TearDown() override {
    session_.reset();
    // Cleared before the windows are destroyed, since their destruction still runs the window
    // procedure.
    received = nullptr;
    WinDestroyWindow(parent_);
    WinDestroyWindow(workbench_);
    WinDestroyMsgQueue(hmq_);
    ztsCloseWorkbench();
    pm::dos::resetDrives();
  }

  // Builds the launch block for a class given by its extension. With fromParent the parent window
  // is notified and also serves as the close value; otherwise the workbench is notified and the
  // close value is 0. The linkage is 'E' for an external and 'I' for an internal object.
  DesignerLaunch block(const std::string& extension, const std::string& file, bool fromParent,
                       char linkage = 'E') const {
    DesignerLaunch b{};
    b.hwndNotify = fromParent ? parent_ : workbench_;
    b.ulCloseValue = fromParent ? parent_ : 0;
    b.hwndWorkbench = workbench_;
    b.hab = hab_;
    b.cLinkage = linkage;
    // Without a file name the mode stays 0 and the designer starts with a new object: an external
    // one is titled "(untitled)", an internal one "(Internal Object)".
    b.ulOpenMode = file.empty() ? 0 : ZTSN_OPEN_FILE;
    ztSetField(b.szFileName, std::string_view(file));
    b.sClassIndex = static_cast<SHORT>(ztsClassIndexByExtension(extension.c_str()));
    return b;
  }

  // Starts the designer and serves the windows until it has ended.
  void run(const DesignerLaunch& b) {
    // The launcher returns 0 when it cannot start a designer; then there is no end to wait for.
    ASSERT_NE(ztsnLaunchDesigner(b.sClassIndex, &b, nullptr), 0);
    waitForEnd();
  }

  // Dispatches the receiver windows' messages until the end notification is recorded, for at most
  // 30 seconds. It is separate from run() for the test that starts a designer without the
  // launcher.
  void waitForEnd() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QMSG qmsg{};
    while (!received_.end && std::chrono::steady_clock::now() < deadline) {
      if (WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab_, &qmsg);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(received_.end) << "the designer never ended";
    // Posted notifications that arrive with the end.
    while (WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &qmsg);
    // A script left over means that a dialog the test expected never opened.
    EXPECT_EQ(pm::driver::pendingScripts(pm::driver::kAnyThread), 0u);
  }

  // Reads an object file back through the record store, independently of any designer. User code
  // keeps its text under another record type, so those tests pass ZT_TYPE_UDCTEXT. A file that
  // cannot be opened is recorded as a failure and gives an empty Object, so the caller's checks
  // still run.
  static Object read(const std::string& path, USHORT textType = ZT_TYPE_OBJTEXT) {
    Object o;
    DBLHANDLE file = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
    EXPECT_NE(file, 0u) << path;
    if (!file) return o;
    ObjHead head{};
    EXPECT_NE(dblReadHeader(&head, sizeof head, file), 0u);
    o.description = ztFieldText(head.szDescription);
    o.text = objdsn::readText(head, textType);
    o.structures = objdsn::readStructures(head);
    // A list is named by the byte offset of its field within the owning record.
    DBLCURSOR cursor = dblFirst(&head, offsetof(ObjHead, lChildList));
    Step step{};
    // The child list can hold other record types too, such as the designer's own, so a record
    // counts only if its type says Step.
    while (cursor && (cursor = dblNext(&step, sizeof step, cursor)) != 0)
      if (step.nType == ZT_TYPE_STEP) ++o.otherChildren;
    dblClose(file);
    return o;
  }

  // A process object with a description and two Steps of its own.
  static void writeProcess(const std::string& path) {
    zttest::ObjectSpec spec;
    spec.description = "Order report program";
    spec.children = {zttest::StepSpec{}, zttest::StepSpec{}};
    // The comma expression makes all three assignments part of the loop body.
    for (auto& s : spec.children) s.containment = 'E', s.className = "Window", s.file = "REPORT.WIN";
    ASSERT_TRUE(zttest::writeObject(path, spec));
  }

  zttest::TempFolder folder_;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  HWND workbench_ = NULLHANDLE;
  HWND parent_ = NULLHANDLE;
  Received received_;
  std::unique_ptr<pm::driver::Session> session_;
};

TEST_F(ObjectDesignerTest, AProcessEditedAndSavedStandAloneKeepsItsOtherRecords) {
  writeProcess("W:\\OBJECTS\\REPORT.PRC");
  onDesigner([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Process Designer - (REPORT.PRC)");
    EXPECT_EQ(dlg.text(IDE_DSN_DESCRIPTION), "Order report program");
    EXPECT_FALSE(dlg.visible(IDL_DSN_MEMBERS)) << "structures belong to data objects";
    EXPECT_EQ(ztsDesignerAvailable(ztsClassIndexByExtension("PRC"), nullptr), 0) << "marked in use while it runs";
    auto items = pm::driver::menuItems(WinWindowFromID(dlg.hwnd(), FID_MENU));
    for (const auto& item : items) EXPECT_NE(item.id, IDM_DSN_LINKAGE) << "no Linkage menu stand-alone";
    replaceText(dlg, IDE_DSN_DESCRIPTION, "Daily order report");
    dlg.typeInto(IDM_DSN_TEXT, "PRINT ORDERS");
    pm::driver::pickMenuItem(dlg.hwnd(), IDM_DSN_SAVE);
    // No close prompt is queued, because the save has just left nothing to ask about.
    dlg.close();
  });
  run(block("PRC", "W:\\OBJECTS\\REPORT.PRC", false));

  EXPECT_EQ(received_.end, "") << "nothing was left to save at the close";
  EXPECT_EQ(received_.saved, (std::vector<std::string>{"W:\\OBJECTS\\REPORT.PRC", "W:\\OBJECTS\\REPORT.PRC"}))
      << "the save and the close of a named external file";
  Object o = read("W:\\OBJECTS\\REPORT.PRC");
  EXPECT_EQ(o.description, "Daily order report");
  EXPECT_EQ(o.text, "PRINT ORDERS");
  EXPECT_EQ(o.otherChildren, 2) << "records the designer does not edit stay";
  EXPECT_EQ(ztsDesignerAvailable(ztsClassIndexByExtension("PRC"), nullptr), 1) << "no longer in use";
}

TEST_F(ObjectDesignerTest, TheClosePromptDecidesWhatHappensToChanges) {
  struct Case {
    USHORT button;
    std::string end;
    std::string description;
  };
  for (const Case& c : {Case{IDB_CLOSE_SAVE, "E#W:\\OBJECTS\\REPORT.PRC", "Changed"},
                        Case{IDB_CLOSE_DISCARD, "", "Order report program"}}) {
    // Written anew in each round, since the Save case changes the file and the Discard case
    // expects the original description.
    writeProcess("W:\\OBJECTS\\REPORT.PRC");
    // An end value left from the round before would stop the wait at once.
    received_ = {};
    // Capturing by reference works because run() does not normally return until the designer has
    // ended.
    onDesigner([&](Window& dlg) {
      replaceText(dlg, IDE_DSN_DESCRIPTION, "Changed");
      onClosePrompt(DLG_CLOSE, c.button);
      dlg.close();
    });
    run(block("PRC", "W:\\OBJECTS\\REPORT.PRC", false));
    EXPECT_EQ(received_.end, c.end) << c.button;
    EXPECT_EQ(read("W:\\OBJECTS\\REPORT.PRC").description, c.description) << c.button;
  }

  // Cancel keeps the window open; typing the old text back is no change.
  writeProcess("W:\\OBJECTS\\REPORT.PRC");
  received_ = {};
  onDesigner([](Window& dlg) {
    replaceText(dlg, IDE_DSN_DESCRIPTION, "Changed");
    onClosePrompt(DLG_CLOSE, IDB_CLOSE_CANCEL);
    dlg.close();
    // The cancelled close returns to the script with the window still there, so the same script
    // can go on editing.
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd()));
    replaceText(dlg, IDE_DSN_DESCRIPTION, "Order report program");
    // No prompt is queued for this close: with the old description back, the content equals the
    // loaded one although the field was edited.
    dlg.close();
  });
  run(block("PRC", "W:\\OBJECTS\\REPORT.PRC", false));
  EXPECT_EQ(received_.end, "");
}

TEST_F(ObjectDesignerTest, ANewDataObjectGetsItsStructuresAndIsSavedAsANewFile) {
  onDesigner([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Data Object Designer - (untitled)");
    replaceText(dlg, IDE_DSN_DESCRIPTION, "Orders");
    dlg.typeInto(IDE_DSN_STRUCTURE, "ORDER");
    dlg.typeInto(IDE_DSN_MEMBER, "NUMBER");
    dlg.click(IDC_DSN_NUMERIC);
    dlg.click(IDB_DSN_ADD);
    EXPECT_TRUE(dlg.hasFocus(IDE_DSN_MEMBER)) << "ready for the next member";
    EXPECT_EQ(dlg.checked(IDC_DSN_NUMERIC), 0);
    // Typed without choosing a field first, which works because the add put the focus back on the
    // member field. The structure name ORDER also stays in its field for this second add.
    dlg.type("CUSTOMER");
    dlg.click(IDB_DSN_ADD);
    // Mistakes: a member without a name, a name with a blank, a duplicate.
    for (const std::string& name : {std::string(), std::string("TWO WORDS"), std::string("customer")}) {
      // The answer has to be waiting before the click, because the message box opens during it.
      // The last name differs from CUSTOMER only in case and still counts as a duplicate.
      pm::driver::answerMessageBox(MBID_OK);
      replaceText(dlg, IDE_DSN_MEMBER, name);
      dlg.click(IDB_DSN_ADD);
    }
    replaceText(dlg, IDE_DSN_STRUCTURE, "LINE");
    replaceText(dlg, IDE_DSN_MEMBER, "ITEM");
    dlg.click(IDB_DSN_ADD);
    // Added only to be removed again, which must leave LINE and its other member ITEM in place.
    replaceText(dlg, IDE_DSN_MEMBER, "DROPPED");
    dlg.click(IDB_DSN_ADD);
    pm::driver::chooseItem(dlg, IDL_DSN_MEMBERS, "LINE.DROPPED");
    dlg.click(IDB_DSN_REMOVE);
    EXPECT_EQ(dlg.items(IDL_DSN_MEMBERS),
              (std::vector<std::string>{"ORDER.NUMBER (numeric)", "ORDER.CUSTOMER", "LINE.ITEM"}));
    // An untitled object has no file to save to, so the prompt's save-as button leads on to the
    // picker queued next.
    onClosePrompt(DLG_CLOSE, IDB_CLOSE_SAVEAS);
    onPicker("ORDER");
    dlg.close();
  });
  run(block("DOB", "", false));

  EXPECT_EQ(received_.end, "E#W:\\OBJECTS\\ORDER.DOB");
  // Called on the spot to collect the texts of the message boxes shown, in order, so each mistake
  // can be matched with its own message.
  auto texts = [] {
    std::vector<std::string> t;
    for (const auto& m : pm::driver::messageBoxes()) t.push_back(m.text);
    return t;
  }();
  EXPECT_EQ(texts, (std::vector<std::string>{"Type the name of the structure and of the member to add.",
                                             "A structure or member name has no blanks and no periods.",
                                             "The structure already has a member of that name."}));
  auto structures = objdsn::readDataObject("W:\\OBJECTS\\ORDER.DOB");
  ASSERT_TRUE(structures);
  // Only NUMBER was added with the numeric box checked. CUSTOMER being false shows that the box
  // was cleared after the first add.
  EXPECT_EQ(*structures, (std::vector<objdsn::Structure>{{"ORDER", {{"NUMBER", true}, {"CUSTOMER", false}}},
                                                         {"LINE", {{"ITEM", false}}}}));
  EXPECT_EQ(read("W:\\OBJECTS\\ORDER.DOB").description, "Orders");
}

TEST_F(ObjectDesignerTest, AnInternalObjectComesBackInANewTemporaryCopy) {
  // The object comes in as a file on the temporary drive, the way an internal object is handed to
  // its designer.
  writeProcess("T:\\CARRIED.PRC");
  onDesigner([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Process Designer - (Internal Object)");
    auto items = pm::driver::menuItems(WinWindowFromID(dlg.hwnd(), FID_MENU));
    bool internalChecked = false;
    for (const auto& item : items)
      if (item.id == IDM_DSN_INTERNAL) internalChecked = item.checked;
    EXPECT_TRUE(internalChecked);
    dlg.typeInto(IDM_DSN_TEXT, "RUN");
    pm::driver::onDialog(
        DLG_CLOSE_LINKAGE,
        [](Window& prompt) {
          // The prompt names the object that will hold this one by the title of the parent window,
          // "Order panel".
          EXPECT_EQ(prompt.text(IDT_CLOSE_TEXT),
                    "Object data has changed.  Select the Continue push button to internalize this object within "
                    "Order panel");
          prompt.click(IDB_CLOSE_SAVE);
        },
        pm::driver::kAnyThread);
    dlg.close();
  });
  run(block("PRC", "T:\\CARRIED.PRC", true, 'I'));

  ASSERT_TRUE(received_.end);
  ASSERT_EQ(received_.end->substr(0, 2), "I#");
  // The end text is the linkage letter, a '#' and the path, so the path starts at the third
  // character.
  std::string copy = received_.end->substr(2);
  EXPECT_NE(copy, "T:\\CARRIED.PRC") << "a temporary copy of its own";
  EXPECT_EQ(copy.substr(copy.size() - 4), ".PRC");
  EXPECT_EQ(read(copy).text, "RUN");
  EXPECT_EQ(read("T:\\CARRIED.PRC").text, "") << "the file it came in is left";
  EXPECT_TRUE(received_.saved.empty()) << "no external file was written";
}

TEST_F(ObjectDesignerTest, AnInternalObjectMadeExternalIsSavedAsANamedFile) {
  writeProcess("T:\\CARRIED.PRC");
  onDesigner([](Window& dlg) {
    // Changing the linkage drops the internal title and counts as a change by itself: the script
    // edits no text, yet the close still asks.
    pm::driver::pickMenuItem(dlg.hwnd(), IDM_DSN_EXTERNAL);
    EXPECT_EQ(dlg.title(), "Process Designer - (untitled)");
    // The session was started from a parent, so the linkage prompt still appears. As the object is
    // now external and has no name, saving brings up the picker.
    onClosePrompt(DLG_CLOSE_LINKAGE, IDB_CLOSE_SAVE);
    onPicker("OWN");
    dlg.close();
  });
  run(block("PRC", "T:\\CARRIED.PRC", true, 'I'));
  EXPECT_EQ(received_.end, "E#W:\\OBJECTS\\OWN.PRC");
  EXPECT_EQ(read("W:\\OBJECTS\\OWN.PRC").description, "Order report program");
}

TEST_F(ObjectDesignerTest, UserCodeIsEditedAsTheObjectsText) {
  ASSERT_EQ(std::filesystem::exists(folder_.path() / "OBJECTS"), true);
  {
    // Built by hand because writeProcess() makes a process object, while user code needs the
    // schema of its own module and a text record of type ZT_TYPE_UDCTEXT.
    DBLHANDLE file = dblOpen("W:\\OBJECTS\\INIT.UDC", DBL_MODE_CREATE, 0);
    ASSERT_NE(file, 0u);
    HMODULE udc = NULLHANDLE;
    char fail[64] = {};
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "ZTUDC", &udc), NO_ERROR);
    // The schema is attached before the first record is written. This call returns 0 on success,
    // whereas dblWriteHeader returns 0 on failure.
    ASSERT_EQ(dblAttachSchema(udc, file), 0u);
    ObjHead head{};
    head.nType = ZT_TYPE_OBJHEAD;
    ASSERT_NE(dblWriteHeader(file, &head, sizeof head), 0u);
    ASSERT_TRUE(objdsn::writeText(head, ZT_TYPE_UDCTEXT, "Start();"));
    // Closed before the launch so that the designer finds a finished file.
    dblClose(file);
    DosFreeModule(udc);
  }
  onDesigner([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "User Code Designer - (INIT.UDC)");
    EXPECT_EQ(pm::driver::mleText(WinWindowFromID(dlg.hwnd(), IDM_DSN_TEXT)), "Start();");
    dlg.focus(IDM_DSN_TEXT);
    // The stored text is a single line, so End moves the cursor behind all of it; Enter then gives
    // the line break expected in the file.
    dlg.press(VK_END);
    dlg.enter();
    dlg.type("Stop();");
    pm::driver::pickMenuItem(dlg.hwnd(), IDM_DSN_SAVE);
    dlg.close();
  });
  run(block("UDC", "W:\\OBJECTS\\INIT.UDC", false));
  EXPECT_EQ(read("W:\\OBJECTS\\INIT.UDC", ZT_TYPE_UDCTEXT).text, "Start();\nStop();");
}

TEST_F(ObjectDesignerTest, AFileThatIsNoObjectEndsTheDesignerWithAMessage) {
  ASSERT_EQ(pm::dos::writeFileBytes("W:\\OBJECTS\\BROKEN.PRC", "no object file"), NO_ERROR);
  // The box appears on the designer's thread before there is a designer window to script, so the
  // answer is queued from here for any thread.
  pm::driver::answerMessageBox(MBID_OK, pm::driver::kAnyThread);
  run(block("PRC", "W:\\OBJECTS\\BROKEN.PRC", false));
  // Even a designer that could not load its object sends the end notification, with atom 0;
  // without it the launching window would wait on.
  EXPECT_EQ(received_.end, "");
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "The object file W:\\OBJECTS\\BROKEN.PRC cannot be read.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Process Designer Error");
}

TEST_F(ObjectDesignerTest, AClassWhoseModuleIsMissingCannotBeStarted) {
  // The configuration lists the Panel class with module ZTPNL, so the class index is found and the
  // start fails at the module. The launcher reports this by returning 0, and there is nothing to
  // wait for.
  DesignerLaunch b = block("PNL", "", false);
  EXPECT_EQ(ztsnLaunchDesigner(b.sClassIndex, &b, nullptr), 0);
}

TEST_F(ObjectDesignerTest, TheChildTreeOfAnObjectCopiesItsHeader) {
  writeProcess("W:\\OBJECTS\\REPORT.PRC");
  GenTreeNode* node = ztTreeNewNode();
  ASSERT_NE(node, nullptr);
  ztSetField(node->szPath, "W:\\OBJECTS\\REPORT.PRC");
  EXPECT_EQ(ztsnBuildChildTree(node, 1, "PRC"), 0);
  EXPECT_STREQ(node->szDescription, "Order report program");
  // The file holds two Steps, but the tree function fills in only the header fields and adds no
  // nodes for them.
  EXPECT_EQ(node->pFirstChild.get(), nullptr);
  // The node is a raw pointer owned by the test, so it is freed here.
  ztTreeFreeAll(node);
}

}  // namespace

namespace {

TEST_F(ObjectDesignerTest, ASaveThatCannotWriteTheFileIsReportedAndTheChangesStay) {
  writeProcess("W:\\OBJECTS\\REPORT.PRC");
  const auto host = folder_.path() / "OBJECTS" / "REPORT.PRC";
  onDesigner([&](Window& dlg) {
    replaceText(dlg, IDE_DSN_DESCRIPTION, "Changed");
    // The file turns into a folder behind the designer's back.
    std::filesystem::remove(host);
    // A folder under the file's name makes the write fail whatever rights the test runs with,
    // which a read-only file would not do for root.
    std::filesystem::create_directory(host);
    pm::driver::answerMessageBox(MBID_OK);
    pm::driver::pickMenuItem(dlg.hwnd(), IDM_DSN_SAVE);
    // The failed save leaves the object changed, so the close asks again and needs its own answer.
    onClosePrompt(DLG_CLOSE, IDB_CLOSE_DISCARD);
    dlg.close();
  });
  run(block("PRC", "W:\\OBJECTS\\REPORT.PRC", false));
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "The object could not be saved to W:\\OBJECTS\\REPORT.PRC.");
  EXPECT_EQ(received_.end, "") << "the close still asked, and the changes were discarded";
}

}  // namespace

namespace {

// A logic page calls the user-code designer's entry 1 itself and lets the
// module go at once: the window keeps its own load of the module.
TEST_F(ObjectDesignerTest, EntryOneCalledDirectlyReturnsAtOnceAndTheWindowKeepsItsModule) {
  HMODULE udc = NULLHANDLE;
  char fail[64] = {};
  ASSERT_EQ(DosLoadModule(fail, sizeof fail, "ZTUDC", &udc), NO_ERROR);
  PFN entry = nullptr;
  ASSERT_EQ(DosQueryProcAddr(udc, ZTSN_ORD_INVOKE, nullptr, &entry), NO_ERROR);
  // An internal object without a file name starts empty. With no file behind it, its text can only
  // come back through the temporary copy named in the end notification.
  DesignerLaunch b = block("UDC", "", true, 'I');
  // The launcher is bypassed here, so the test enters the module handle itself.
  b.hmod = udc;
  onDesigner([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "User Code Designer - (Internal Object)");
    dlg.typeInto(IDM_DSN_TEXT, "Beep();");
    onClosePrompt(DLG_CLOSE_LINKAGE, IDB_CLOSE_SAVE);
    dlg.close();
  });
  reinterpret_cast<PFN_ZTINVOKE>(entry)(&b);
  std::memset(&b, 0, sizeof b);  // the caller may reuse its block at once
  // Releases the test's own load while the designer is still open; the window code stays in memory
  // only because the designer holds another one.
  DosFreeModule(udc);
  // Only the waiting half of run() is needed, as the designer has already been started through its
  // entry.
  waitForEnd();
  ASSERT_EQ(received_.end->substr(0, 2), "I#");
  EXPECT_EQ(read(received_.end->substr(2), ZT_TYPE_UDCTEXT).text, "Beep();");
}

}  // namespace
