// ztclass-example: a customer panel as a generated program builds it on the
// runtime class library: an entry field with a validator, a value set, a
// standard handler that moves a data object between the controls and the
// data object managers, directory and file list boxes, a pointer handler and
// a program started in a session of its own. Headless, it prints what it did.
//
//   ztclass-example [--folder DIR] [--script FILE]
//
// --folder DIR makes the host folder DIR drive W:, the current one.
// --script FILE plays the person-actions of FILE on the panel (the controls
// by their ids below) and prints the journal: alarms, pointer changes and
// the programs started.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <iostream>

#include "pm/dos.h"
#include "pm/script.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "uiclass/iexception.h"
#include "uiclass/iwindow.h"
#include "ztclass/zdobmanager.h"
#include "ztclass/zentryfield.h"
#include "ztclass/zhandlers.h"
#include "ztclass/zlistboxes.h"
#include "ztclass/zprogram.h"
#include "ztclass/zvalidator.h"
#include "ztclass/zvalset.h"

namespace {

// Control ids of the panel.
constexpr unsigned long ID_NUMBER = 101;
constexpr unsigned long ID_COLORS = 102;
constexpr unsigned long ID_DIRECTORIES = 103;
constexpr unsigned long ID_FILENAME = 104;
constexpr unsigned long ID_FILES = 105;
constexpr unsigned long ID_DIRECTORY = 106;

// The events a generated panel sends itself.
constexpr unsigned long EV_SET_CONTROLS = 9200;
constexpr unsigned long EV_QUERY_CONTROLS = 9208;
constexpr unsigned long EV_GET_DATA = 9209;
constexpr unsigned long EV_SET_DATA = 9203;

// The data object and its factory.
struct Customer {
  std::string number;
};

class CustomerFactory : public ZDataFactory {
 public:
  CustomerFactory() : ZDataFactory(0x43555354) {}
  void* create() const override {
    made_.push_back(std::make_unique<Customer>());
    return made_.back().get();
  }

 private:
  mutable std::vector<std::unique_ptr<Customer>> made_;
};

const CustomerFactory customerFactory;

// The panel's client window: a window class of the program's own.
MRESULT clientProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CLOSE) return nullptr;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Moves the customer between the controls, the panel's local copy and the
// data object managers.
class CustomerPanelHandler : public ZStandardHandler {
 public:
  CustomerPanelHandler(IWindow& panel, ZEntryField& number) : panel_(panel), number_(number) {}

  bool setControls(IEvent&) override {
    number_.setText(local_.number.c_str());
    return true;
  }
  bool queryControls(IEvent&) override {
    local_.number = number_.text().str();
    return true;
  }
  bool getData(IEvent&) override {
    local_ = *shared(ZDobManager::globalManager());
    if (ZDobManager* window = ZDobManager::managerFor(&panel_)) {
      const Customer& own = *shared(*window);
      if (!own.number.empty()) local_ = own;
    }
    return true;
  }
  bool setData(IEvent&) override {
    *shared(ZDobManager::globalManager()) = local_;
    *shared(*ZDobManager::associate(&panel_)) = local_;
    return true;
  }

 private:
  static Customer* shared(ZDobManager& manager) { return static_cast<Customer*>(manager.dataObject(customerFactory)); }

  IWindow& panel_;
  ZEntryField& number_;
  Customer local_;
};

// A file chosen in the file list shows in the file-name field.
class FileChosenHandler : public IHandler {
 public:
  FileChosenHandler(ZFileListBox& files, IEntryField& fileName) : files_(files), fileName_(fileName) {}

 protected:
  bool dispatchHandlerEvent(IEvent& event) override {
    if (event.eventId() != WM_CONTROL || event.parameter1().lowNumber() != ID_FILES ||
        event.parameter1().highNumber() != LN_SELECT)
      return false;
    const long chosen = files_.selection();
    if (chosen != IListBox::notFound) fileName_.setText(files_.itemText(static_cast<unsigned long>(chosen)));
    return false;
  }

 private:
  ZFileListBox& files_;
  IEntryField& fileName_;
};

std::string joined(const IListBox& list) {
  std::string text;
  for (unsigned long i = 0; i < list.count(); ++i) text += (i ? " " : "") + list.itemText(i).str();
  return text;
}

int child(int argc, char** argv) {
  std::printf("child: started with %d argument(s):", argc - 2);
  for (int i = 2; i < argc; ++i) std::printf(" [%s]", argv[i]);
  std::printf("\n");
  return 0;
}

// Plays the script on the panel with the thread's message loop; true when
// every line did what it says. The journal follows on standard output.
bool playScript(HAB hab, HWND hwndPanel, pm::script::Player& player) {
  player.onDone([hwndPanel] { WinPostMsg(hwndPanel, WM_QUIT, nullptr, nullptr); });
  QMSG qmsg{};
  while (!player.done() && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  player.ended();
  player.finish();
  std::printf("journal:\n");
  std::fflush(stdout);
  pm::script::writeJournal(std::cout, pm::script::JournalFormat::Listing);
  std::cout.flush();
  for (const std::string& failure : player.failureTexts())
    std::fprintf(stderr, "ztclass-example: %s\n", failure.c_str());
  return player.succeeded();
}

int runPanel(const char* folder, const pm::script::Script* script) {
  if (folder) {
    if (pm::dos::mapDrive('W', folder) != NO_ERROR || DosSetDefaultDisk('W' - 'A' + 1) != NO_ERROR) {
      std::fprintf(stderr, "ztclass-example: cannot use %s as drive W:\n", folder);
      return 1;
    }
  }
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "CUSTOMERPANEL", clientProcedure, 0, 0);
  const HWND hwndPanel = WinCreateWindow(HWND_DESKTOP, "CUSTOMERPANEL", "Customer", WS_VISIBLE, 0, 0, 400, 300,
                                         NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  int rc = 0;
  std::unique_ptr<pm::script::Player> player;
  if (script) {
    pm::script::Player::Options options;
    options.context = hwndPanel;
    player = std::make_unique<pm::script::Player>(*script, options);
    player->start();
  }
  try {
    IWindow panel(hwndPanel);

    ZEntryField number(ID_NUMBER, &panel, &panel, IRectangle(10, 260, 110, 280));
    ZNumericValidator numbers;
    numbers.handleEventsFor(&number);
    number.setValidator(&numbers);
    number.setText("4711");
    std::printf("entry field %lu: \"%s\", valid number: %s\n", ID_NUMBER, number.text().c_str(),
                number.validate() ? "yes" : "no");

    ZValueSet colors(ID_COLORS, &panel, &panel, IRectangle(120, 220, 220, 280), IPair(3, 2));
    colors.setItem(IPair(1, 1), "Red").setItem(IPair(1, 2), IColor::red);
    colors.setItem(IPair(2, 1), "Green").setItem(IPair(2, 2), IColor(0, 128, 0));
    colors.setItem(IPair(3, 1), "Blue").setItem(IPair(3, 2), IColor::blue);
    colors.selectItem(IPair(2, 1));
    std::printf("value set %lu: %dx%d, item (2,1) selected, index %lu\n", ID_COLORS, colors.rowCount(),
                colors.columnCount(), colors.selectedIndex());
    try {
      colors.setItem(IPair(4, 1), "Purple");
    } catch (const IInvalidParameter& e) {
      std::printf("value set %lu: (4,1) refused: %s at %s line %lu\n", ID_COLORS, e.text(),
                  e.location().fileName.c_str(), e.location().lineNumber);
    }

    CustomerPanelHandler data(panel, number);
    data.handleEventsFor(&panel);
    panel.sendEvent(EV_QUERY_CONTROLS);
    panel.sendEvent(EV_SET_DATA);
    number.setText("");
    panel.sendEvent(EV_GET_DATA);
    panel.sendEvent(EV_SET_CONTROLS);
    std::printf("data object: moved to the managers and back, the field shows \"%s\"\n", number.text().c_str());
    std::printf("data object: global and window managers differ: %s\n",
                ZDobManager::managerFor(&panel) != &ZDobManager::globalManager() ? "yes" : "no");

    IEntryField fileName(ID_FILENAME, &panel, &panel, IRectangle(230, 260, 390, 280));
    IEntryField directory(ID_DIRECTORY, &panel, &panel, IRectangle(10, 230, 110, 250));
    ZDirListBox directories(ID_DIRECTORIES, &panel, &panel, IRectangle(10, 10, 190, 220));
    ZFileListBox files(ID_FILES, &panel, &panel, IRectangle(200, 10, 390, 220));
    directories.setDirectoryWindow(&directory);
    files.setTextWindow(&fileName);
    FileChosenHandler chosen(files, fileName);
    chosen.handleEventsFor(&panel);
    if (!directories.fill() || !files.fill()) {
      std::printf("list boxes: the current directory cannot be listed\n");
      rc = 1;
    }
    std::printf("directory %s: %s\n", directory.text().c_str(), joined(directories).c_str());
    std::printf("files: %s\n", joined(files).c_str());

    ZPointerHandler pointer;
    pointer.setPointer(ISystemPointerHandle::wait);
    pointer.handleEventsFor(&panel);
    std::printf("pointer handler: the wait pointer over the panel\n");

    const std::string self = pm::dos::programPath();
    ZProgram again(self.c_str(), "Customer child", "--child \"two words\" plain", "");
    std::fflush(stdout);  // what was printed so far comes before the child's lines
    const unsigned long started = again.run();
    std::printf("program: started %s: code %lu\n", self.empty() ? "(no path)" : "itself", started);
    std::fflush(stdout);
    if (started == NO_ERROR) {
      int exitCode = -1;
      pm::dos::waitProgram(static_cast<int>(again.processId()), &exitCode);
      std::printf("program: the child ended with %d\n", exitCode);
    } else {
      rc = 1;
    }
    ZProgram missing("MISSING.EXE", "Missing", "", "");
    std::printf("program: a missing program gives code %lu\n", missing.run());
    std::fflush(stdout);

    if (player) {
      if (!playScript(hab, hwndPanel, *player)) rc = 1;
      std::printf("after the script: field %lu \"%s\", value set item (%ld,%ld), directory %s, file \"%s\"\n",
                  ID_NUMBER, number.text().c_str(), colors.selectedItem().first, colors.selectedItem().second,
                  directory.text().c_str(), fileName.text().c_str());
    }
    ZDobManager::detach(&panel);
  } catch (const IException& e) {
    std::fprintf(stderr, "ztclass-example: %s (%s)\n", e.text(), e.name());
    rc = 1;
  }
  WinDestroyWindow(hwndPanel);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  if (rc == 0) std::printf("done\n");
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv);
  const char* folder = nullptr;
  const char* scriptFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
      scriptFile = argv[++i];
    } else {
      std::fprintf(stderr, "usage: ztclass-example [--folder DIR] [--script FILE]\n");
      return 2;
    }
  }
  std::optional<pm::script::Script> script;
  if (scriptFile) {
    auto parsed = pm::script::load(scriptFile);
    if (auto* error = std::get_if<pm::script::ParseError>(&parsed)) {
      std::fprintf(stderr, "ztclass-example: %s\n", error->describe(scriptFile).c_str());
      return 2;
    }
    script = std::get<pm::script::Script>(std::move(parsed));
  }
  return runPanel(folder, script ? &*script : nullptr);
}
