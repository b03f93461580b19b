// The handler chain of a window object: attaching, detaching and dispatching.
#include <algorithm>
#include <map>
#include <mutex>

#include "uiclass/ihandler.h"
#include "uiclass/iwindow.h"

namespace {

// The one map from window handles to their objects, shared by all IWindow objects. The mutex
// covers the map alone: a pointer found in it is used after the lock is gone.
struct WindowRegistry {
  std::mutex mutex;
  std::map<HWND, IWindow*> windows;
};

WindowRegistry& registry() {
  // A local static is built on first use, so a window object made during static initialisation
  // already finds the registry.
  static WindowRegistry instance;
  return instance;
}

}  // namespace

IEvent::IEvent(IWindow* window, unsigned long eventId, IEventParameter parameter1, IEventParameter parameter2)
    : handle_(window ? window->handle() : NULLHANDLE),
      window_(window),
      eventId_(eventId),
      parameter1_(parameter1),
      parameter2_(parameter2) {}

IWindow* IEvent::window() const { return window_ ? window_ : IWindow::windowWithHandle(handle_); }

IWindow* IWindow::windowWithHandle(HWND handle) {
  if (handle == NULLHANDLE) return nullptr;
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.windows.find(handle);
  return it == reg.windows.end() ? nullptr : it->second;
}

void IWindow::registerHandle(HWND handle) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.windows[handle] = this;
}

void IWindow::unregisterHandle(HWND handle) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.windows.find(handle);
  // The entry is erased only while it still names this object. registerHandle overwrites, so a
  // newer object may have taken the handle, and its entry must stay.
  if (it != reg.windows.end() && it->second == this) reg.windows.erase(it);
}

IWindow::~IWindow() {
  *alive_ = false;
  // The list is copied and emptied before the handlers are told, so the loop does not depend on
  // attachments_ if forgetWindow leads back into this object.
  const auto attachments = attachments_;
  attachments_.clear();
  for (const Attachment& a : attachments) a.handler->forgetWindow(this);
  releaseWindow();
}

void IWindow::addHandler(IHandler* handler) {
  const bool present =
      std::any_of(attachments_.begin(), attachments_.end(), [&](const Attachment& a) { return a.handler == handler; });
  // A handler is attached once at most. One that is removed and added again gets a new serial,
  // which dispatchToHandlers relies on.
  if (!present) attachments_.push_back({handler, nextSerial_++});
}

void IWindow::removeHandler(IHandler* handler) {
  std::erase_if(attachments_, [&](const Attachment& a) { return a.handler == handler; });
  handler->forgetWindow(this);
}

std::vector<IHandler*> IWindow::handlers() const {
  std::vector<IHandler*> result;
  for (auto it = attachments_.rbegin(); it != attachments_.rend(); ++it) result.push_back(it->handler);
  return result;
}

bool IWindow::dispatchToHandlers(IEvent& event) {
  // Walk a snapshot, newest first; skip handlers detached meanwhile.
  const std::vector<Attachment> snapshot(attachments_.rbegin(), attachments_.rend());
  // A copy of the shared flag outlives the object, so it can still be read after a handler has
  // deleted the window.
  const std::shared_ptr<bool> alive = alive_;
  for (const Attachment& entry : snapshot) {
    // Compared by serial, not by pointer: a handler removed and attached again during this event
    // counts as new and waits for the next one.
    const bool attached = std::any_of(attachments_.begin(), attachments_.end(),
                                      [&](const Attachment& a) { return a.serial == entry.serial; });
    if (!attached || !entry.handler->isEnabled()) continue;
    if (entry.handler->dispatchHandlerEvent(event)) return true;
    // Returning true also keeps dispatch from going on to defaultProcedure with a dead object.
    if (!*alive) return true;  // the handler destroyed this object
  }
  return false;
}

void IWindow::dispatch(IEvent& event) {
  const std::shared_ptr<bool> alive = alive_;
  if (!dispatchToHandlers(event) && *alive) defaultProcedure(event);
}

void IWindow::defaultProcedure(IEvent& event) {
  // ownProcedure_ is the procedure that subclassing replaced. Once the window is released there is
  // none, and the event gets a null result.
  if (ownProcedure_ && handle_ != NULLHANDLE) {
    event.setResult(
        ownProcedure_(handle_, static_cast<ULONG>(event.eventId()), event.parameter1(), event.parameter2()));
  } else {
    event.setResult(MRESULT(nullptr));
  }
}
