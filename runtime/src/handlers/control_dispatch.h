// The dispatch shared by the control handlers: a WM_CONTROL notification goes
// to the operation its notification code names.
#pragma once

#include <initializer_list>

#include "pm/win.h"
#include "uiclass/ievent.h"

namespace ztclass {

template <typename Handler>
struct ControlRoute {
  unsigned short code;
  bool (Handler::*operation)(IControlEvent&);
};

// Calls `operation` with a control event made from `event`; on true the
// control event's result becomes the event's.
template <typename Handler>
bool callControlOperation(Handler& handler, bool (Handler::*operation)(IControlEvent&), IEvent& event) {
  IControlEvent control(event);
  if (!(handler.*operation)(control)) return false;
  event.setResult(control.result());
  return true;
}

template <typename Handler>
bool dispatchControl(Handler& handler, IEvent& event, std::initializer_list<ControlRoute<Handler>> routes) {
  if (event.eventId() != WM_CONTROL) return false;
  const unsigned short code = event.parameter1().highNumber();
  for (const auto& route : routes)
    if (route.code == code) return callControlOperation(handler, route.operation, event);
  return false;
}

}  // namespace ztclass
