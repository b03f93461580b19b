// The entry-field, combination-box, multi-line entry-field and slider handlers.
#include "control_dispatch.h"
#include "ztclass/zhandlers.h"

using ztclass::dispatchControl;

// Returning false makes callControlOperation skip setResult, so an event these defaults receive
// keeps its result and dispatchHandlerEvent reports it as not handled.
bool ZEntryHandler::memoryError(IControlEvent&) { return false; }
bool ZEntryHandler::scroll(IControlEvent&) { return false; }
bool ZEntryHandler::overflow(IControlEvent&) { return false; }

// Matches the notification code, the high half of parameter 1, against the table; the low half is
// not looked at. A code of 8 calls scroll, while 4 is in no row and gives false.
bool ZEntryHandler::dispatchHandlerEvent(IEvent& event) {
  return dispatchControl<ZEntryHandler>(*this, event,
                                        {{16, &ZEntryHandler::memoryError},  // EN_MEMERROR
                                         {8, &ZEntryHandler::scroll},        // EN_SCROLL
                                         {32, &ZEntryHandler::overflow}});   // EN_OVERFLOW
}

bool ZComboHandler::entryScroll(IControlEvent&) { return false; }
bool ZComboHandler::listScroll(IControlEvent&) { return false; }
bool ZComboHandler::memoryError(IControlEvent&) { return false; }

// Codes have meaning only within one kind of control: 3 is memoryError here but pixelVertOverflow
// in ZMleHandler, and 2 is entryScroll here but pixelHorzOverflow there. A table therefore cannot
// be reused for another control.
bool ZComboHandler::dispatchHandlerEvent(IEvent& event) {
  return dispatchControl<ZComboHandler>(*this, event,
                                        {{2, &ZComboHandler::entryScroll},    // CBN_EFSCROLL
                                         {5, &ZComboHandler::listScroll},     // CBN_LBSCROLL
                                         {3, &ZComboHandler::memoryError}});  // CBN_MEMERROR
}

bool ZMleHandler::clipboardFail(IControlEvent&) { return false; }
bool ZMleHandler::overflow(IControlEvent&) { return false; }
bool ZMleHandler::textOverflow(IControlEvent&) { return false; }
bool ZMleHandler::pixelHorzOverflow(IControlEvent&) { return false; }
bool ZMleHandler::pixelVertOverflow(IControlEvent&) { return false; }
bool ZMleHandler::horzScroll(IControlEvent&) { return false; }
bool ZMleHandler::vertScroll(IControlEvent&) { return false; }
bool ZMleHandler::undoOverflow(IControlEvent&) { return false; }
bool ZMleHandler::memoryError(IControlEvent&) { return false; }
bool ZMleHandler::margin(IControlEvent&) { return false; }
bool ZMleHandler::searchPause(IControlEvent&) { return false; }

// The first row with a matching code ends the search, so a second row with the same code would not
// be reached. The codes here are distinct, which leaves the order of the rows free.
bool ZMleHandler::dispatchHandlerEvent(IEvent& event) {
  return dispatchControl<ZMleHandler>(*this, event,
                                      {{15, &ZMleHandler::clipboardFail},     // MLN_CLPBDFAIL
                                       {1, &ZMleHandler::overflow},           // MLN_OVERFLOW
                                       {4, &ZMleHandler::textOverflow},       // MLN_TEXTOVERFLOW
                                       {2, &ZMleHandler::pixelHorzOverflow},  // MLN_PIXHORZOVERFLOW
                                       {3, &ZMleHandler::pixelVertOverflow},  // MLN_PIXVERTOVERFLOW
                                       {6, &ZMleHandler::horzScroll},         // MLN_HSCROLL
                                       {5, &ZMleHandler::vertScroll},         // MLN_VSCROLL
                                       {13, &ZMleHandler::undoOverflow},      // MLN_UNDOOVERFLOW
                                       {12, &ZMleHandler::memoryError},       // MLN_MEMERROR
                                       {10, &ZMleHandler::margin},            // MLN_MARGIN
                                       {11, &ZMleHandler::searchPause}});     // MLN_SEARCHPAUSE
}

bool ZSliderHandler::destroyed(IControlEvent&) { return false; }

// WM_DESTROY is not a WM_CONTROL notification, so dispatchControl would turn it down; the message
// id is tested here and the operation called directly.
bool ZSliderHandler::dispatchHandlerEvent(IEvent& event) {
  if (event.eventId() != WM_DESTROY) return false;
  // The control event is made from a WM_DESTROY event, so destroyed cannot count on a notification
  // code in its parameters.
  return ztclass::callControlOperation(*this, &ZSliderHandler::destroyed, event);
}
