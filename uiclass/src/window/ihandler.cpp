/*
 * Keeps a handler's list of windows in step with each window's list of handlers. Attaching and
 * detaching update both sides, so either object can go away first.
 */
#include "uiclass/ihandler.h"

#include <algorithm>

#include "uiclass/iwindow.h"

IHandler::~IHandler() {
  // Detach from every window; the copy survives removeHandler's callbacks.
  const auto windows = windows_;
  for (IWindow* window : windows) window->removeHandler(this);
}

IHandler& IHandler::handleEventsFor(IWindow* window) {
  // The isHandling test keeps a window from being listed twice.
  if (window && !isHandling(window)) {
    windows_.push_back(window);
    window->addHandler(this);
  }
  return *this;
}

IHandler& IHandler::stopHandlingEventsFor(IWindow* window) {
  if (window && isHandling(window)) {
    // This side is cleared first, so isHandling() is already false when the window drops the
    // handler.
    forgetWindow(window);
    window->removeHandler(this);
  }
  return *this;
}

bool IHandler::isHandling(const IWindow* window) const {
  return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

void IHandler::defaultProcedure(IEvent& event) {
  // With no window object for the event, nothing runs and its result stays as it was.
  if (IWindow* window = event.window()) window->defaultProcedure(event);
}

void IHandler::forgetWindow(IWindow* window) { std::erase(windows_, window); }
