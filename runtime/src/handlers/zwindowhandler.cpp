/*
 * The list ZWINDOWHANDLER_MESSAGES expands twice, into operations that return false by default and
 * into the switch cases that call them, so a message added to the list gets both.
 */
#include "ztclass/zwindowhandler.h"

#define ZWINDOWHANDLER_DEFINE(operation, name, number) \
  bool ZWindowHandler::operation(IEvent&) { return false; }
ZWINDOWHANDLER_MESSAGES(ZWINDOWHANDLER_DEFINE)
#undef ZWINDOWHANDLER_DEFINE

bool ZWindowHandler::dispatchHandlerEvent(IEvent& event) {
  switch (event.eventId()) {
#define ZWINDOWHANDLER_CASE(operation, name, number) \
  case number:                                       \
    return operation(event);
    ZWINDOWHANDLER_MESSAGES(ZWINDOWHANDLER_CASE)
#undef ZWINDOWHANDLER_CASE
    default:
      return false;
  }
}
