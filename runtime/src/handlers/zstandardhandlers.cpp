// The handlers of the events generated programs send, and the file-list handler.
#include "ztclass/zhandlers.h"

namespace {

constexpr unsigned long kProcessStart = 9197;
constexpr unsigned long kProcessEnd = 9198;
// ZStandardHandler and ZProcessHandler both switch on this id, so changing it affects processStep
// in each of them.
constexpr unsigned long kProcessStep = 9207;
constexpr unsigned long kFillList = 9210;

}  // namespace

// False means not handled, and dispatchHandlerEvent passes that answer on unchanged.
bool ZStandardHandler::setDefaults(IEvent&) { return false; }
bool ZStandardHandler::setControls(IEvent&) { return false; }
bool ZStandardHandler::queryControls(IEvent&) { return false; }
bool ZStandardHandler::getData(IEvent&) { return false; }
bool ZStandardHandler::setData(IEvent&) { return false; }
bool ZStandardHandler::requiredControls(IEvent&) { return false; }
bool ZStandardHandler::validateControls(IEvent&) { return false; }
bool ZStandardHandler::processStep(IEvent&) { return false; }
bool ZStandardHandler::processEvent(IEvent&) { return false; }

// Maps one event id to one operation, whose return value becomes the answer; 9203, for example,
// goes to setData, and an id outside the list gives false without calling an operation.
bool ZStandardHandler::dispatchHandlerEvent(IEvent& event) {
  switch (event.eventId()) {
    case 9199:
      return setDefaults(event);
    case 9200:
      return setControls(event);
    case 9208:
      return queryControls(event);
    case 9209:
      return getData(event);
    case 9203:
      return setData(event);
    case 9204:
      return requiredControls(event);
    case 9205:
      return validateControls(event);
    case kProcessStep:
      return processStep(event);
    case 9206:
      return processEvent(event);
    default:
      return false;
  }
}

// Only records the number; no step event is sent and no step is run.
ZProcessHandler& ZProcessHandler::setCurrentStep(int step) {
  currentStep_ = step;
  return *this;
}

bool ZProcessHandler::dispatchHandlerEvent(IEvent& event) {
  switch (event.eventId()) {
    case kProcessStart:
      return processStart(event);
    case kProcessEnd:
      return processEnd(event);
    case kProcessStep:
      return processStep(event);
    default:
      return false;
  }
}

// The id is tested first, so fillList runs for kFillList events and no others.
bool ZFileListHandler::dispatchHandlerEvent(IEvent& event) { return event.eventId() == kFillList && fillList(event); }
