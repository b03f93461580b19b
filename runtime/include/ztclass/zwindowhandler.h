// ZWindowHandler: one operation for each of eighty window and
// direct-manipulation messages, named after the message (without its WM_ or
// DM_ prefix, in lower camel case) and standing in the alphabetical order of
// those names. Each returns false (not handled) unless a program overrides
// it; every other message passes the handler untouched.
#pragma once

#include "uiclass/ievent.h"
#include "uiclass/ihandler.h"

// X(operation, platform name, message number), in slot order.
#define ZWINDOWHANDLER_MESSAGES(X)                   \
  X(adjustWindowPos, WM_ADJUSTWINDOWPOS, 8)          \
  X(appTerminateNotify, WM_APPTERMINATENOTIFY, 46)   \
  X(beginDrag, WM_BEGINDRAG, 1056)                   \
  X(beginSelect, WM_BEGINSELECT, 1063)               \
  X(button1MotionEnd, WM_BUTTON1MOTIONEND, 1042)     \
  X(button1MotionStart, WM_BUTTON1MOTIONSTART, 1041) \
  X(button2MotionEnd, WM_BUTTON2MOTIONEND, 1045)     \
  X(button2MotionStart, WM_BUTTON2MOTIONSTART, 1044) \
  X(button3MotionEnd, WM_BUTTON3MOTIONEND, 1048)     \
  X(button3MotionStart, WM_BUTTON3MOTIONSTART, 1047) \
  X(calcValidRects, WM_CALCVALIDRECTS, 9)            \
  X(contextMenu, WM_CONTEXTMENU, 1060)               \
  X(control, WM_CONTROL, 48)                         \
  X(controlPointer, WM_CONTROLPOINTER, 56)           \
  X(discardObject, DM_DISCARDOBJECT, 799)            \
  X(dragError, DM_DRAGERROR, 804)                    \
  X(dragFileComplete, DM_DRAGFILECOMPLETE, 806)      \
  X(dragLeave, DM_DRAGLEAVE, 813)                    \
  X(dragOver, DM_DRAGOVER, 814)                      \
  X(dragOverNotify, DM_DRAGOVERNOTIFY, 801)          \
  X(drawItem, WM_DRAWITEM, 54)                       \
  X(drop, DM_DROP, 815)                              \
  X(dropHelp, DM_DROPHELP, 812)                      \
  X(emphasizeTarget, DM_EMPHASIZETARGET, 805)        \
  X(endConversation, DM_ENDCONVERSATION, 811)        \
  X(endDrag, WM_ENDDRAG, 1057)                       \
  X(endSelect, WM_ENDSELECT, 1064)                   \
  X(error, WM_ERROR, 93)                             \
  X(fileRendered, DM_FILERENDERED, 803)              \
  X(focusChange, WM_FOCUSCHANGE, 67)                 \
  X(help, WM_HELP, 34)                               \
  X(hitTest, WM_HITTEST, 12)                         \
  X(journalNotify, WM_JOURNALNOTIFY, 124)            \
  X(matchMnemonic, WM_MATCHMNEMONIC, 61)             \
  X(minMaxFrame, WM_MINMAXFRAME, 70)                 \
  X(mouseMove, WM_MOUSEMOVE, 112)                    \
  X(move, WM_MOVE, 6)                                \
  X(nextMenu, WM_NEXTMENU, 78)                       \
  X(null, WM_NULL, 0)                                \
  X(open, WM_OPEN, 1059)                             \
  X(pActivate, WM_PACTIVATE, 21)                     \
  X(pControl, WM_PCONTROL, 22)                       \
  X(pPaint, WM_PPAINT, 17)                           \
  X(pSetFocus, WM_PSETFOCUS, 18)                     \
  X(pSize, WM_PSIZE, 20)                             \
  X(pSysColorChange, WM_PSYSCOLORCHANGE, 19)         \
  X(paint, WM_PAINT, 35)                             \
  X(presParamChanged, WM_PRESPARAMCHANGED, 47)       \
  X(printObject, DM_PRINTOBJECT, 800)                \
  X(queryAccelTable, WM_QUERYACCELTABLE, 74)         \
  X(queryConvertPos, WM_QUERYCONVERTPOS, 176)        \
  X(queryHelpInfo, WM_QUERYHELPINFO, 91)             \
  X(queryTrackInfo, WM_QUERYTRACKINFO, 76)           \
  X(queryWindowParams, WM_QUERYWINDOWPARAMS, 11)     \
  X(realizePalette, WM_REALIZEPALETTE, 94)           \
  X(render, DM_RENDER, 809)                          \
  X(renderComplete, DM_RENDERCOMPLETE, 808)          \
  X(renderFile, DM_RENDERFILE, 802)                  \
  X(renderPrepare, DM_RENDERPREPARE, 807)            \
  X(sem1, WM_SEM1, 37)                               \
  X(sem2, WM_SEM2, 38)                               \
  X(sem3, WM_SEM3, 39)                               \
  X(sem4, WM_SEM4, 40)                               \
  X(setAccelTable, WM_SETACCELTABLE, 73)             \
  X(setFocus, WM_SETFOCUS, 15)                       \
  X(setHelpInfo, WM_SETHELPINFO, 92)                 \
  X(setSelection, WM_SETSELECTION, 16)               \
  X(setWindowParams, WM_SETWINDOWPARAMS, 10)         \
  X(show, WM_SHOW, 5)                                \
  X(singleSelect, WM_SINGLESELECT, 1058)             \
  X(size, WM_SIZE, 7)                                \
  X(substituteString, WM_SUBSTITUTESTRING, 60)       \
  X(sysColorChange, WM_SYSCOLORCHANGE, 43)           \
  X(sysValueChanged, WM_SYSVALUECHANGED, 45)         \
  X(textEdit, WM_TEXTEDIT, 1062)                     \
  X(timer, WM_TIMER, 36)                             \
  X(trackFrame, WM_TRACKFRAME, 69)                   \
  X(translateAccel, WM_TRANSLATEACCEL, 75)           \
  X(updateFrame, WM_UPDATEFRAME, 66)                 \
  X(windowPosChanged, WM_WINDOWPOSCHANGED, 85)

// Turns the message table into an overridable interface: a program derives from the class,
// overrides the operations it wants and returns true from them for a message it has handled. The
// table macro stays defined after this header, so other code can expand the same rows and needs no
// second list that could drift from this one. Rows stand in byte order, where capitals come before
// small letters, which is why pSysColorChange precedes paint. Inserting or moving a row changes
// the order of the virtual functions, so subclasses and callers must then be recompiled against
// the same table.
class ZWindowHandler : public IHandler {
 public:
// Uses only the first field of a row: X(paint, WM_PAINT, 35) becomes a virtual bool paint(IEvent&
// event). The platform name and the number are dropped, so the class can be declared without the
// platform header that defines the WM_ and DM_ names. The semicolon belongs to the macro because
// the table puts nothing between its rows.
#define ZWINDOWHANDLER_DECLARE(operation, name, number) virtual bool operation(IEvent& event);
  // An override has to repeat the signature exactly. With another parameter type it would only
  // hide the operation, and a call through ZWindowHandler would still reach the base version;
  // writing override in the subclass turns that slip into a compile error.
  ZWINDOWHANDLER_MESSAGES(ZWINDOWHANDLER_DECLARE)
#undef ZWINDOWHANDLER_DECLARE

 protected:
  // Stands between IHandler and the named operations. A subclass that overrides it again has to
  // pass the events it does not consume on to this version, or its operations are no longer
  // reached from here.
  bool dispatchHandlerEvent(IEvent& event) override;
};
