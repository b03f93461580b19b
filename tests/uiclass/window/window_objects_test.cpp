// Window objects around existing windows: relatives, notifications routed to
// the control's handlers, creation errors, resource strings.
#include <gtest/gtest.h>

#include "pm/driver.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "testsupport/pm_thread.h"
#include "uiclass/icontrol.h"
#include "uiclass/iexception.h"
#include "uiclass/iresourceid.h"
#include "uiclass/iselecthandler.h"

namespace {

constexpr USHORT kListId = 30;

// Handles the choice by returning true, which keeps the event from the owner's handlers. The
// control id is copied out because the event is only borrowed for the call.
class ChoiceLog : public ISelectHandler {
 public:
  int entered = 0;
  unsigned long controlId = 0;
  bool enter(IControlEvent& event) override {
    ++entered;
    controlId = event.controlId();
    event.setResult(MRFROMLONG(5));
    return true;
  }
};

// Counts the WM_CONTROL events that reach it.
class ControlCounter : public IHandler {
 public:
  int seen = 0;

 protected:
  bool dispatchHandlerEvent(IEvent& event) override {
    // The high half of the first parameter carries the notification code, the low half the control
    // id. Returning false below lets the event travel on, so counting does not alter the routing.
    if (event.eventId() == WM_CONTROL && event.parameter1().highNumber() == LN_ENTER) ++seen;
    return false;
  }
};

class WindowObjects : public ::testing::Test {
 protected:
  // Creates plain windows without window objects, which each test then wraps itself. The list
  // names the owner window as both parent and owner, so its notifications are sent there.
  WindowObjects() {
    WinRegisterClass(NULLHANDLE, "UITESTOWNER", WinDefWindowProc, 0, 0);
    ownerHandle = WinCreateWindow(HWND_DESKTOP, "UITESTOWNER", "", WS_VISIBLE, 0, 0, 300, 300, NULLHANDLE, HWND_TOP, 1,
                                  nullptr, nullptr);
    listHandle = WinCreateWindow(ownerHandle, WC_LISTBOX, "", WS_VISIBLE, 10, 10, 100, 100, ownerHandle, HWND_TOP,
                                 kListId, nullptr, nullptr);
    WinSendMsg(listHandle, LM_INSERTITEM, MPFROMLONG(static_cast<ULONG>(LIT_END)), MPFROMP("alpha"));
  }
  // Destroying the owner also destroys its child, the list. This runs before the thread member is
  // destroyed.
  ~WindowObjects() override { WinDestroyWindow(ownerHandle); }

  zttest::PmThread thread;
  HWND ownerHandle = NULLHANDLE;
  HWND listHandle = NULLHANDLE;
};

}  // namespace

TEST_F(WindowObjects, RelativesAndLookups) {
  IWindow owner(ownerHandle);
  IControl list(listHandle);
  EXPECT_EQ(list.id(), kListId);
  // Compares addresses: the lookups must find the existing window objects and not make new ones
  // for the same handles.
  EXPECT_EQ(list.parent(), &owner);
  EXPECT_EQ(list.owner(), &owner);
  EXPECT_EQ(owner.windowWithId(kListId), &list);
  EXPECT_EQ(owner.windowWithId(99), nullptr);
  EXPECT_EQ(owner.childHandles(), (std::vector<HWND>{listHandle}));
}

TEST_F(WindowObjects, ListChoiceReachesTheListsOwnHandlers) {
  IWindow owner(ownerHandle);
  IControl list(listHandle);
  ChoiceLog choices;
  ControlCounter ownerHandlers;
  // Attached to the list although WM_CONTROL is sent to the owner window; the event must be
  // offered to the list's handlers first.
  choices.handleEventsFor(&list);
  ownerHandlers.handleEventsFor(&owner);

  pm::driver::Window user(ownerHandle);
  user.focus(kListId);
  user.enter();
  EXPECT_EQ(choices.entered, 1);
  EXPECT_EQ(choices.controlId, kListId);
  EXPECT_EQ(ownerHandlers.seen, 0);  // handled by the list's handler

  // A disabled handler stays attached but is passed over, so the second Enter leaves entered at 1
  // and raises the owner's count from 0 to 1.
  choices.disable();
  user.enter();
  EXPECT_EQ(choices.entered, 1);
  EXPECT_EQ(ownerHandlers.seen, 1);
}

TEST_F(WindowObjects, ErrorsAreCatchable) {
  struct Bogus : IControl {
    Bogus() { create(1, "NO SUCH CLASS", "", 0, nullptr, nullptr, IRectangle(0, 0, 1, 1)); }
  };
  try {
    Bogus bogus;
    FAIL() << "created a window of an unknown class";
  } catch (const IGUIError& e) {
    EXPECT_STREQ(e.text(), "IWindow::create");
    EXPECT_EQ(e.location().lineNumber, 66u);
  }
  EXPECT_THROW(IWindow(static_cast<HWND>(0xDEAD)), IInvalidParameter);

  const IResourceLibrary library;  // the program has no string 4711
  // The same missing string gives two answers: an empty optional here and an exception from
  // loadString.
  EXPECT_FALSE(library.tryLoadString(4711).has_value());
  EXPECT_THROW(library.loadString(4711), IResourceNotFound);
}
