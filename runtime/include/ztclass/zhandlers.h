// Event handlers that generated programs derive from. Each one picks the
// events of one kind out of everything its windows receive and calls one
// virtual operation per event; the operations return false (not handled)
// unless a program overrides them. An operation that returns true ends the
// event: no later handler and no default processing see it.
//
// Events that generated programs send themselves, and the operation each one
// reaches (the numbers are part of the generated code):
//
// | event | handler           | slot | operation          | what the program does then                       |
// |-------|-------------------|------|--------------------|--------------------------------------------------|
// | 9199  | ZStandardHandler  | 0    | setDefaults        | control data is initialized with default values  |
// | 9200  | ZStandardHandler  | 1    | setControls        | data moves from local data objects to controls   |
// | 9208  | ZStandardHandler  | 2    | queryControls      | data moves from controls to local data objects   |
// | 9209  | ZStandardHandler  | 3    | getData            | the data object manager's data is copied locally |
// | 9203  | ZStandardHandler  | 4    | setData            | local data is copied to the data object manager  |
// | 9204  | ZStandardHandler  | 5    | requiredControls   | child controls are checked for required fields   |
// | 9205  | ZStandardHandler  | 6    | validateControls   | the content of child controls is validated       |
// | 9207  | ZStandardHandler  | 7    | processStep        | a step of the window's process runs              |
// | 9206  | ZStandardHandler  | 8    | processEvent       | another event of the window's process            |
// | 9197  | ZProcessHandler   | 0    | processStart       | the process starts                               |
// | 9198  | ZProcessHandler   | 1    | processEnd         | the process ends                                 |
// | 9207  | ZProcessHandler   | 2    | processStep        | a step of the process runs (see currentStep)     |
// | 9210  | ZFileListHandler  | 0    | fillList           | file lists refill (a directory was entered)      |
//
// 9207 reaches both a standard and a process handler on one window: the one
// attached last is asked first, and the other only when it returns false.
#pragma once

#include "uiclass/ievent.h"
#include "uiclass/ihandle.h"
#include "uiclass/ihandler.h"
#include "uiclass/iresourceid.h"

#include <memory>

// ---------------------------------------------------------------------------
// Control notifications (WM_CONTROL), by notification code. When an
// operation returns true, the control event's result becomes the event's.

// Entry fields: EN_MEMERROR 16, EN_SCROLL 8, EN_OVERFLOW 32.
class ZEntryHandler : public IHandler {
 public:
  virtual bool memoryError(IControlEvent& event);
  virtual bool scroll(IControlEvent& event);
  virtual bool overflow(IControlEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};

// Combination boxes: CBN_EFSCROLL 2, CBN_LBSCROLL 5, CBN_MEMERROR 3.
class ZComboHandler : public IHandler {
 public:
  virtual bool entryScroll(IControlEvent& event);
  virtual bool listScroll(IControlEvent& event);
  virtual bool memoryError(IControlEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};

// Multi-line entry fields: MLN_CLPBDFAIL 15, MLN_OVERFLOW 1,
// MLN_TEXTOVERFLOW 4, MLN_PIXHORZOVERFLOW 2, MLN_PIXVERTOVERFLOW 3,
// MLN_HSCROLL 6, MLN_VSCROLL 5, MLN_UNDOOVERFLOW 13, MLN_MEMERROR 12,
// MLN_MARGIN 10, MLN_SEARCHPAUSE 11.
class ZMleHandler : public IHandler {
 public:
  virtual bool clipboardFail(IControlEvent& event);
  virtual bool overflow(IControlEvent& event);
  virtual bool textOverflow(IControlEvent& event);
  virtual bool pixelHorzOverflow(IControlEvent& event);
  virtual bool pixelVertOverflow(IControlEvent& event);
  virtual bool horzScroll(IControlEvent& event);
  virtual bool vertScroll(IControlEvent& event);
  virtual bool undoOverflow(IControlEvent& event);
  virtual bool memoryError(IControlEvent& event);
  virtual bool margin(IControlEvent& event);
  virtual bool searchPause(IControlEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};

// Reacts to event 2 (WM_DESTROY) of the slider it handles: the slider is
// going. When `destroyed` returns true, the control event's result becomes
// the event's.
class ZSliderHandler : public IHandler {
 public:
  virtual bool destroyed(IControlEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};

// ---------------------------------------------------------------------------
// The events generated programs send (table above).
class ZStandardHandler : public IHandler {
 public:
  virtual bool setDefaults(IEvent& event);
  virtual bool setControls(IEvent& event);
  virtual bool queryControls(IEvent& event);
  virtual bool getData(IEvent& event);
  virtual bool setData(IEvent& event);
  virtual bool requiredControls(IEvent& event);
  virtual bool validateControls(IEvent& event);
  virtual bool processStep(IEvent& event);
  virtual bool processEvent(IEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};

// A process's current step and its three events (table above).
class ZProcessHandler : public IHandler {
 public:
  ZProcessHandler() = default;
  int currentStep() const { return currentStep_; }
  ZProcessHandler& setCurrentStep(int step);

  virtual bool processStart(IEvent& event) = 0;
  virtual bool processEnd(IEvent& event) = 0;
  virtual bool processStep(IEvent& event) = 0;

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;

 private:
  int currentStep_ = 0;
};

// Event 9210: list boxes of files refill.
class ZFileListHandler : public IHandler {
 public:
  virtual bool fillList(IEvent& event) = 0;

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;
};

// ---------------------------------------------------------------------------
// Shows a chosen mouse pointer while the mouse moves over the windows it
// handles (WM_MOUSEMOVE 112). Without a pointer the window's own processing
// sets its pointer.
//
// The pointer is held as a value. A pointer the handler loaded itself (from
// a resource) is destroyed when the last handler holding it lets it go;
// pointers given to it and system pointers stay their owners'. Copies of a
// handler share its pointer and handle no windows until attached.
class ZPointerHandler : public IHandler {
 public:
  // Keeps a copy of the handle when one is given (the caller keeps it).
  explicit ZPointerHandler(IPointerHandle* pointer = nullptr);
  ZPointerHandler(const ZPointerHandler& other);
  ZPointerHandler& operator=(const ZPointerHandler& other);
  ~ZPointerHandler() override;

  // Replaces the pointer with that system pointer.
  ZPointerHandler& setPointer(ISystemPointerHandle::Identifier id);
  // Replaces it with the pointer loaded from the id's resource library;
  // throws IResourceNotFound when the library has none (the old one stays).
  ZPointerHandler& setPointer(const IResourceId& id);
  // A null handle when there is none.
  IPointerHandle pointer() const;

  virtual bool mouseMove(IEvent& event);
  // Puts the pointer into the event's result (for WM_CONTROLPOINTER, which
  // a program routes here itself).
  virtual bool controlPointer(IEvent& event);

 protected:
  bool dispatchHandlerEvent(IEvent& event) override;

 private:
  struct Held;
  std::shared_ptr<const Held> pointer_;
};
