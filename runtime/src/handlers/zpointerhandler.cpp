/*
 * Shows a chosen mouse pointer when the mouse moves over a handled window. The pointer sits in a
 * shared Held record that remembers whether it was loaded here; copies of a handler share that
 * record, and setPointer gives one handler a new record without changing the others. With no
 * pointer set, mouse moves are left unhandled.
 */
#include "pm/win.h"
#include "uiclass/iexception.h"
#include "ztclass/zhandlers.h"

// The pointer a handler shows; destroyed with the last holder only when the
// handler loaded it.
struct ZPointerHandler::Held {
  IPointerHandle handle;
  bool loaded = false;
  Held(IPointerHandle h, bool l) : handle(h), loaded(l) {}
  // A copied record would destroy the same loaded pointer twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (loaded) WinDestroyPointer(handle);
  }
};

ZPointerHandler::ZPointerHandler(IPointerHandle* pointer) {
  if (pointer && pointer->isValid()) pointer_ = std::make_shared<const Held>(*pointer, false);
}

ZPointerHandler::ZPointerHandler(const ZPointerHandler& other) : IHandler(), pointer_(other.pointer_) {}

ZPointerHandler& ZPointerHandler::operator=(const ZPointerHandler& other) {
  pointer_ = other.pointer_;
  return *this;
}

ZPointerHandler::~ZPointerHandler() = default;

ZPointerHandler& ZPointerHandler::setPointer(ISystemPointerHandle::Identifier id) {
  pointer_ = std::make_shared<const Held>(ISystemPointerHandle(id), false);
  return *this;
}

ZPointerHandler& ZPointerHandler::setPointer(const IResourceId& id) {
  // The load comes first, so if it throws, the previous pointer stays in use.
  const IPointerHandle loaded = id.resourceLibrary().loadPointer(id.id());
  pointer_ = std::make_shared<const Held>(loaded, true);
  return *this;
}

// The returned handle does not keep a loaded pointer alive; the last holder of Held still destroys
// it.
IPointerHandle ZPointerHandler::pointer() const { return pointer_ ? pointer_->handle : IPointerHandle(); }

bool ZPointerHandler::mouseMove(IEvent&) {
  if (!pointer_) return false;
  WinSetPointer(HWND_DESKTOP, pointer_->handle);
  return true;
}

bool ZPointerHandler::controlPointer(IEvent& event) {
  if (!pointer_) return false;
  event.setResult(pointer_->handle.asUnsigned());
  return true;
}

bool ZPointerHandler::dispatchHandlerEvent(IEvent& event) {
  return event.eventId() == WM_MOUSEMOVE && mouseMove(event);
}
