/*
 * Creates the system window for a control object, then routes the window's messages through that
 * object.
 */
#include "uiclass/icontrol.h"

#include "pm/win.h"
#include "uiclass/iexception.h"

void IControl::create(unsigned long id, const char* windowClass, const char* text, unsigned long style, IWindow* parent,
                      IWindow* owner, const IRectangle& r, const void* controlData) {
  // The window system wants a corner and a size, so the rectangle's right and top are turned into
  // width and height.
  const HWND handle = WinCreateWindow(parent ? parent->handle() : HWND_DESKTOP, windowClass, text ? text : "",
                                      static_cast<ULONG>(style), r.left, r.bottom, r.width(), r.height(),
                                      owner ? owner->handle() : NULLHANDLE, HWND_TOP, static_cast<ULONG>(id),
                                      const_cast<void*>(controlData), nullptr);
  // Throwing here, before the handle is taken over, leaves the object without a window and
  // ownsWindow_ unset.
  if (handle == NULLHANDLE)
    throw IGUIError("IWindow::create", WinGetLastError(NULLHANDLE), {"IWINDOW", "IWindow::create", 66});
  startHandlingEventsFor(handle);
  ownsWindow_ = true;
}
