// IKeyboardHandler: a handler that turns WM_CHAR events into calls of
// virtualKeyPress and characterKeyPress.
//
// Routing, as the window system delivers keys: key releases are not handled.
// A key with a virtual-key code (Space, Backspace, Tab and Enter have one as
// well as a character) goes to virtualKeyPress first; when that does not
// consume it, and the key carries a printable character and neither Ctrl nor
// Alt is held, it goes to characterKeyPress. Control characters and Ctrl/Alt
// combinations never reach characterKeyPress.
#pragma once

#include "uiclass/ievent.h"
#include "uiclass/ihandler.h"

class IKeyboardHandler : public IHandler {
 public:
  // True when the key is consumed: the window never sees it.
  virtual bool virtualKeyPress(IKeyboardEvent& event);
  virtual bool characterKeyPress(IKeyboardEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};
