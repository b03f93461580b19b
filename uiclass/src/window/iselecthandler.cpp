/*
 * Turns a WM_CONTROL event with the code LN_ENTER into a call of enter, whose result is passed on
 * only when it returns true.
 */
#include "uiclass/iselecthandler.h"

#include "pm/win.h"
#include "pm/win_controls.h"

bool ISelectHandler::enter(IControlEvent&) { return false; }

bool ISelectHandler::dispatchHandlerEvent(IEvent& event) {
  if (event.eventId() != WM_CONTROL || event.parameter1().highNumber() != LN_ENTER) return false;
  IControlEvent control(event);
  if (!enter(control)) return false;
  event.setResult(control.result());
  return true;
}
