// The window-system side of a window object: taking over a window's
// procedure, and the queries and commands that go to the window.
#include "uiclass/iwindow.h"

#include <string>

#include "pm/win.h"
#include "uiclass/iexception.h"

IWindow::IWindow(HWND handle) { startHandlingEventsFor(handle); }

void IWindow::startHandlingEventsFor(HWND handle) {
  if (handle == NULLHANDLE || !WinIsWindow(NULLHANDLE, handle))
    throw IInvalidParameter("IWindow: not a window", 0, {"IWINDOW", "IWindow::startHandlingEventsFor(HWND)", __LINE__});
  handle_ = handle;
  registerHandle(handle);
  ownProcedure_ = WinSubclassWindow(handle, dispatcherProcedure);
}

void IWindow::releaseWindow() {
  if (handle_ == NULLHANDLE) return;
  const HWND handle = handle_;
  if (WinIsWindow(NULLHANDLE, handle) && ownProcedure_) WinSubclassWindow(handle, ownProcedure_);
  unregisterHandle(handle);
  handle_ = NULLHANDLE;
  ownProcedure_ = nullptr;
  if (ownsWindow_ && WinIsWindow(NULLHANDLE, handle)) WinDestroyWindow(handle);
}

MRESULT IWindow::dispatcherProcedure(HWND handle, ULONG message, MPARAM mp1, MPARAM mp2) {
  IWindow* window = windowWithHandle(handle);
  if (!window) return WinDefWindowProc(handle, message, mp1, mp2);
  IEvent event(window, message, mp1, mp2);
  // A control's notification is offered to the control's own handlers first.
  if (message == WM_CONTROL) {
    // The control is a child with that id, or (owned, not a child) the
    // window that mp2 names when its id matches.
    HWND controlHandle = WinWindowFromID(handle, SHORT1FROMMP(mp1));
    const HWND named = static_cast<HWND>(LONGFROMMP(mp2));
    if (!controlHandle && WinIsWindow(NULLHANDLE, named) && WinQueryWindowUShort(named, QWS_ID) == SHORT1FROMMP(mp1))
      controlHandle = named;
    IWindow* control = windowWithHandle(controlHandle);
    if (control && control != window && control->dispatchToHandlers(event)) return event.result();
  }
  const std::shared_ptr<bool> alive = window->alive_;
  window->dispatch(event);
  if (message == WM_DESTROY && *alive) {
    // The window is going: the object stays, without a handle.
    window->unregisterHandle(handle);
    window->handle_ = NULLHANDLE;
    window->ownsWindow_ = false;
  }
  return event.result();
}

unsigned long IWindow::id() const { return WinQueryWindowUShort(handle_, QWS_ID); }

HWND IWindow::parentHandle() const { return WinQueryWindow(handle_, QW_PARENT); }
HWND IWindow::ownerHandle() const { return WinQueryWindow(handle_, QW_OWNER); }
IWindow* IWindow::parent() const { return windowWithHandle(parentHandle()); }
IWindow* IWindow::owner() const { return windowWithHandle(ownerHandle()); }

std::vector<HWND> IWindow::childHandles() const {
  std::vector<HWND> children;
  const HENUM henum = WinBeginEnumWindows(handle_);
  for (HWND child = WinGetNextWindow(henum); child != NULLHANDLE; child = WinGetNextWindow(henum))
    children.push_back(child);
  WinEndEnumWindows(henum);
  return children;
}

IWindow* IWindow::windowWithId(unsigned long id) const {
  return windowWithHandle(WinWindowFromID(handle_, static_cast<ULONG>(id)));
}

MRESULT IWindow::sendEvent(unsigned long eventId, IEventParameter parameter1, IEventParameter parameter2) const {
  return WinSendMsg(handle_, static_cast<ULONG>(eventId), parameter1, parameter2);
}

MRESULT IWindow::sendEvent(const IEvent& event) const {
  return sendEvent(event.eventId(), event.parameter1(), event.parameter2());
}

IString IWindow::text() const {
  const LONG length = WinQueryWindowTextLength(handle_);
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  const LONG copied = WinQueryWindowText(handle_, length + 1, buffer.data());
  buffer.resize(static_cast<std::size_t>(copied < 0 ? 0 : copied));
  return IString(std::move(buffer));
}

IWindow& IWindow::setText(const char* text) {
  WinSetWindowText(handle_, text ? text : "");
  return *this;
}

// Windows are not drawn headless: painting is only counted, so that nested
// disables are matched and the state can be asked for.
IWindow& IWindow::disableUpdate() {
  ++updateDisables_;
  return *this;
}

IWindow& IWindow::enableUpdate() {
  if (updateDisables_ > 0 && --updateDisables_ == 0) WinUpdateWindow(handle_);
  return *this;
}

bool IWindow::hasFocus() const { return handle_ != NULLHANDLE && WinQueryFocus(HWND_DESKTOP) == handle_; }

IWindow& IWindow::setFocus() {
  WinSetFocus(HWND_DESKTOP, handle_);
  return *this;
}

bool IWindow::isVisible() const { return WinIsWindowVisible(handle_); }
