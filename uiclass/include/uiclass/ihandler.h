// IHandler: an object that sees the events of the windows it is attached to
// before those windows' own processing.
//
// Order: the handlers of a window are asked most recently attached first. The
// first one whose dispatchHandlerEvent returns true ends the event: no later
// handler and no default processing run, and the event's result is what that
// handler set. When none returns true, the window's own procedure runs.
//
// Lifetime: attaching a handler to a window it already handles does nothing.
// Destroying a handler detaches it from every window, and destroying a window
// object detaches every handler from it, so neither keeps a dangling pointer.
#pragma once

#include <vector>

#include "uiclass/ievent.h"

class IWindow;

class IHandler {
 public:
  IHandler() = default;
  IHandler(const IHandler&) = delete;
  IHandler& operator=(const IHandler&) = delete;
  virtual ~IHandler();

  virtual IHandler& handleEventsFor(IWindow* window);
  virtual IHandler& stopHandlingEventsFor(IWindow* window);

  bool isHandling(const IWindow* window) const;
  const std::vector<IWindow*>& windows() const { return windows_; }

  bool isEnabled() const { return enabled_; }
  IHandler& enable(bool enabled = true) {
    enabled_ = enabled;
    return *this;
  }
  IHandler& disable() { return enable(false); }

 protected:
  // True when the handler handled the event: processing of it ends.
  virtual bool dispatchHandlerEvent(IEvent& event) = 0;
  // Runs the event's window's own processing of `event` now, bypassing every
  // handler, and stores the result in the event.
  void defaultProcedure(IEvent& event);

 private:
  friend class IWindow;
  // Called by a window object that goes away.
  void forgetWindow(IWindow* window);

  std::vector<IWindow*> windows_;
  bool enabled_ = true;
};
