// ISelectHandler: reacts to a list box item being chosen (Enter or a double
// click), which the list box notifies to its owner.
#pragma once

#include "uiclass/ihandler.h"

class ISelectHandler : public IHandler {
 public:
  // True when handled; the control event's result then becomes the event's.
  virtual bool enter(IControlEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};
