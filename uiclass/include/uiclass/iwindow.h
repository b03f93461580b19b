// IWindow: a class-library object for one window of the window system.
//
// A window object that handles events replaces the window's procedure with
// the library's dispatcher: every message of the window goes through the
// attached handlers (most recently attached first) and then, unless one of
// them handled it, to the window's own procedure. Sending is synchronous and
// re-entrant; a handler may send messages to the window, or detach handlers,
// from inside its dispatch. A WM_CONTROL notification reaching a window is
// first offered to the handlers of the control that sent it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pm/base.h"
#include "uiclass/ievent.h"
#include "uiclass/istring.h"

class IHandler;

// The window procedure signature of the window system.
using IWindowProcedure = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

struct IRectangle {
  long left = 0, bottom = 0, right = 0, top = 0;
  IRectangle() = default;
  IRectangle(long l, long b, long r, long t) : left(l), bottom(b), right(r), top(t) {}
  long width() const { return right - left; }
  long height() const { return top - bottom; }
  friend bool operator==(const IRectangle&, const IRectangle&) = default;
};

// A (row, column)-style pair; compares componentwise.
struct IPair {
  long first = 0, second = 0;
  IPair() = default;
  IPair(long a, long b) : first(a), second(b) {}
  friend bool operator==(const IPair&, const IPair&) = default;
  friend bool operator<(const IPair& a, const IPair& b) { return a.first < b.first && a.second < b.second; }
  friend bool operator>(const IPair& a, const IPair& b) { return a.first > b.first && a.second > b.second; }
  friend bool operator<=(const IPair& a, const IPair& b) { return a.first <= b.first && a.second <= b.second; }
  friend bool operator>=(const IPair& a, const IPair& b) { return a.first >= b.first && a.second >= b.second; }
};

class IWindow {
 public:
  // A window object for an existing window; it starts handling its events.
  explicit IWindow(HWND handle);
  IWindow(const IWindow&) = delete;
  IWindow& operator=(const IWindow&) = delete;
  virtual ~IWindow();

  HWND handle() const { return handle_; }
  bool isValid() const { return handle_ != NULLHANDLE; }
  unsigned long id() const;
  IWindow* parent() const;
  IWindow* owner() const;
  HWND parentHandle() const;
  HWND ownerHandle() const;
  std::vector<HWND> childHandles() const;
  // The window object of the child with `id`, or nullptr.
  IWindow* windowWithId(unsigned long id) const;
  // The window object of `handle`, or nullptr when it has none.
  static IWindow* windowWithHandle(HWND handle);

  // Sends through the handlers and the window's procedure; returns the result.
  MRESULT sendEvent(unsigned long eventId, IEventParameter parameter1 = {}, IEventParameter parameter2 = {}) const;
  MRESULT sendEvent(const IEvent& event) const;
  // Runs the window's own procedure for `event` now, bypassing the handlers.
  virtual void defaultProcedure(IEvent& event);

  virtual IString text() const;
  virtual IWindow& setText(const char* text);

  // Nesting: painting resumes when every disable has been matched.
  IWindow& disableUpdate();
  IWindow& enableUpdate();
  bool isUpdateEnabled() const { return updateDisables_ == 0; }

  bool hasFocus() const;
  IWindow& setFocus();
  bool isVisible() const;

  // Handlers attached, most recently attached first.
  std::vector<IHandler*> handlers() const;

 protected:
  // For window objects that create their window themselves.
  IWindow() = default;
  // Takes over `handle`: its messages go through this object's handlers.
  void startHandlingEventsFor(HWND handle);
  // Passes `event` through the handlers and, when none handles it, to the
  // window's own procedure. Sets the event's result. When a handler destroys
  // the window object, the event ends there.
  void dispatch(IEvent& event);
  // Offers `event` to the handlers only; true when one handled it.
  bool dispatchToHandlers(IEvent& event);

 private:
  friend class IHandler;
  friend class IControl;
  void addHandler(IHandler* handler);
  void removeHandler(IHandler* handler);
  void releaseWindow();
  void registerHandle(HWND handle);
  void unregisterHandle(HWND handle);
  static MRESULT dispatcherProcedure(HWND handle, ULONG message, MPARAM mp1, MPARAM mp2);

  struct Attachment {
    IHandler* handler;
    std::uint64_t serial;  // tells a re-attached handler from the one it replaced
  };

  HWND handle_ = NULLHANDLE;
  IWindowProcedure ownProcedure_ = nullptr;
  std::vector<Attachment> attachments_;  // in attach order
  std::uint64_t nextSerial_ = 1;
  int updateDisables_ = 0;
  bool ownsWindow_ = false;  // created by this object: destroyed with it
  // Cleared when the object goes; a dispatch in progress stops when it sees that.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
