/*
 * Builds a customer dialog in a frame window of its own and keeps it alive until the Panel is
 * destroyed. The constructor creates and places the frame and client, then makes the Controls,
 * which put the fields, lists, validators and handlers on that client. The customer number passes
 * through the data handler's local copy: getData then setControls bring it from the data object
 * managers to the field, queryControls then setData take it back. A close request only sets a
 * flag, so the owner has to watch it and destroy the Panel itself.
 */
#include "customer_panel.h"

#include <string>
#include <vector>

#include "pm/win_controls.h"
#include "uiclass/iexception.h"
#include "ztclass/zdobmanager.h"
#include "ztclass/zhandlers.h"
#include "ztclass/zlistboxes.h"
#include "ztclass/zmaskvalidator.h"
#include "ztclass/zvalidator.h"
#include "ztclass/zvalset.h"

namespace customer {
namespace {

constexpr const char* kClientClass = "CUSTOMERPANEL";
constexpr LONG kClientWidth = 400;
constexpr LONG kClientHeight = 300;
constexpr LONG kTitleHeight = 20;

// The data object and its factory.
struct Customer {
  std::string number;
};

class CustomerFactory : public ZDataFactory {
 public:
  CustomerFactory() : ZDataFactory(0x43555354) {}
  void* create() const override {
    // The factory keeps ownership and hands out a plain pointer, so receivers must not delete it.
    // Customers accumulate here until the factory is destroyed at program end; made_ is mutable
    // because create is const.
    made_.push_back(std::make_unique<Customer>());
    return made_.back().get();
  }

 private:
  mutable std::vector<std::unique_ptr<Customer>> made_;
};

const CustomerFactory customerFactory;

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
  // Starts from the global customer and lets the window's own replace it only when that has a
  // number. With "100" global and "200" in the window the copy gets "200"; with an empty window
  // number it stays "100". The field changes only at the next setControls.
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
  // The cast is valid only for objects made by customerFactory, since the type is lost in a void
  // pointer.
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
  // Returns false on every path, so a selection is noted here without being reported as handled.
  bool dispatchHandlerEvent(IEvent& event) override {
    if (event.eventId() != WM_CONTROL || event.parameter1().lowNumber() != ID_FILES ||
        event.parameter1().highNumber() != LN_SELECT)
      return false;
    const long chosen = files_.selection();
    // Without this test the notFound marker would be cast to an index and used to fetch an item.
    if (chosen != IListBox::notFound) fileName_.setText(files_.itemText(static_cast<unsigned long>(chosen)));
    return false;
  }

 private:
  ZFileListBox& files_;
  IEntryField& fileName_;
};

}  // namespace

// Declared in the order they are made; they go in the reverse order, the
// handlers before the windows they handle.
struct Panel::Controls {
  // Coordinates count from the client's bottom left corner, so the number field, from 260 to 280,
  // sits near the top of the 300 high client.
  explicit Controls(HWND client)
      : panel(client),
        number(ID_NUMBER, &panel, &panel, IRectangle(10, 260, 110, 280)),
        phone(ID_PHONE, &panel, &panel, IRectangle(230, 230, 390, 250)),
        phoneMask(kPhoneMask),
        colors(ID_COLORS, &panel, &panel, IRectangle(120, 220, 220, 280), IPair(3, 2)),
        fileName(ID_FILENAME, &panel, &panel, IRectangle(230, 260, 390, 280)),
        directory(ID_DIRECTORY, &panel, &panel, IRectangle(10, 230, 110, 250)),
        directories(ID_DIRECTORIES, &panel, &panel, IRectangle(10, 10, 190, 220)),
        files(ID_FILES, &panel, &panel, IRectangle(200, 10, 390, 220)),
        data(panel, number),
        chosen(files, fileName) {
    numbers.handleEventsFor(&number);
    number.setValidator(&numbers);
    number.setText("4711");

    // The mask's template goes into the empty field before anyone types.
    phoneMask.handleEventsFor(&phone);
    phone.setValidator(&phoneMask);
    IString blank;
    phoneMask.fill(blank);
    phone.setText(blank);

    // The first number of a pair picks the color, 1 to 3; the second is 1 for its name and 2 for
    // the color itself.
    colors.setItem(IPair(1, 1), "Red").setItem(IPair(1, 2), IColor::red);
    colors.setItem(IPair(2, 1), "Green").setItem(IPair(2, 2), IColor(0, 128, 0));
    colors.setItem(IPair(3, 1), "Blue").setItem(IPair(3, 2), IColor::blue);
    colors.selectItem(IPair(2, 1));

    data.handleEventsFor(&panel);
    directories.setDirectoryWindow(&directory);
    files.setTextWindow(&fileName);
    chosen.handleEventsFor(&panel);
    pointer.setPointer(ISystemPointerHandle::wait);
    pointer.handleEventsFor(&panel);
  }
  // The body runs before any member is destroyed, so panel still exists while it is detached.
  ~Controls() { ZDobManager::detach(&panel); }
  // The handlers hold references to sibling members; in a copy they would still refer to the
  // original's controls.
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  IWindow panel;
  ZEntryField number;
  ZNumericValidator numbers;
  ZEntryField phone;
  ZMaskValidator phoneMask;
  ZValueSet colors;
  IEntryField fileName;
  IEntryField directory;
  ZDirListBox directories;
  ZFileListBox files;
  CustomerPanelHandler data;
  FileChosenHandler chosen;
  ZPointerHandler pointer;
};

Panel::Panel(HAB hab) {
  // The extra window bytes hold the Panel pointer that clientProcedure reads back through
  // QWL_USER.
  WinRegisterClass(hab, kClientClass, clientProcedure, 0, sizeof(PVOID));
  ULONG flCreate = FCF_TITLEBAR | FCF_BORDER;
  frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, kClientClass, kTitle, 0, NULLHANDLE, 0, &client_);
  if (!frame_ || !client_) {
    if (frame_) WinDestroyWindow(frame_);
    throw IGUIError("the panel's frame window cannot be created", WinGetLastError(hab));
  }
  WinSetWindowPtr(client_, QWL_USER, this);
  WinSetWindowPos(frame_, HWND_TOP, 40, 40, kClientWidth, kClientHeight + kTitleHeight, SWP_MOVE | SWP_SIZE);
  // The title bar starts at y 300, directly above the client, which makes the frame 320 high.
  WinSetWindowPos(WinWindowFromID(frame_, FID_TITLEBAR), 0, 0, kClientHeight, kClientWidth, kTitleHeight,
                  SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(client_, 0, 0, 0, kClientWidth, kClientHeight, SWP_MOVE | SWP_SIZE);
  WinShowWindow(client_, TRUE);
  // A throwing constructor never reaches ~Panel, so the windows are released here. The pointer is
  // cleared first, so that messages sent during destruction find no half-built Panel.
  try {
    controls_ = std::make_unique<Controls>(client_);
  } catch (...) {
    WinSetWindowPtr(client_, QWL_USER, nullptr);
    WinDestroyWindow(frame_);
    throw;
  }
  WinShowWindow(frame_, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, frame_);
}

Panel::~Panel() {
  // The controls and handlers go first, while the client they are attached to still exists;
  // destroying the frame then takes the client with it.
  controls_.reset();
  WinSetWindowPtr(client_, QWL_USER, nullptr);
  WinDestroyWindow(frame_);
}

IWindow& Panel::window() { return controls_->panel; }
ZEntryField& Panel::number() { return controls_->number; }
ZEntryField& Panel::phone() { return controls_->phone; }
ZValueSet& Panel::colors() { return controls_->colors; }
ZDirListBox& Panel::directories() { return controls_->directories; }
ZFileListBox& Panel::files() { return controls_->files; }
IEntryField& Panel::fileName() { return controls_->fileName; }
IEntryField& Panel::directory() { return controls_->directory; }

// The file list is not filled when the directory list fails.
bool Panel::fillLists() { return controls_->directories.fill() && controls_->files.fill(); }

// The client of a main window: its Close asks the program to end the panel
// (the program's loop looks at closeRequested); a message wakes that loop.
// System commands that reach the client are its frame's.
MRESULT Panel::clientProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SYSCOMMAND) return WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), msg, mp1, mp2);
  if (msg == WM_CLOSE) {
    // The pointer is null before the constructor stores it and again during teardown, and a close
    // is then ignored. WM_CLOSE never goes on to the default procedure, which would post WM_QUIT
    // and end the whole message loop.
    if (auto* panel = static_cast<Panel*>(WinQueryWindowPtr(hwnd, QWL_USER))) {
      panel->closeRequested_ = true;
      WinPostMsg(hwnd, WM_NULL, nullptr, nullptr);
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace customer
