// The handlers route each event or notification code to its operation; a
// true answer ends the event with the operation's result, false passes it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes_fixture.h"
#include <algorithm>

#include "pm/driver_container.h"
#include "pm/win_controls.h"
#include "pm/win_slider.h"
#include "uiclass/ientryfield.h"
#include "ztclass/zhandlers.h"
#include "ztclass/zwindowhandler.h"

namespace {

using classes_test::ClientTest;
using Calls = std::vector<std::string>;

// What every recording handler shares: the calls seen, and its answer.
struct Record {
  // Operation names in the order they were called; tests clear it between steps.
  Calls calls;
  // False lets the event travel on to older handlers and the window; true ends it here.
  bool answer = false;
  // Reaches the sender only while answer is true, since note leaves the event's result alone
  // otherwise.
  unsigned long result = 0;
  // Records the call first, whatever the answer, so a handler that passes an event on still shows
  // that it saw it.
  bool note(const char* operation, IEvent& event) {
    calls.emplace_back(operation);
    if (answer) event.setResult(result);
    return answer;
  }
};

// Defines an override that logs its own name. The name is made from the operation token, so the
// logged text cannot differ from the method, and override stops the build if the base has no such
// virtual operation. The struct using it needs a member called record.
#define RECORD(Event, operation) \
  bool operation(Event& event) override { return record.note(#operation, event); }

struct EntryRecorder : ZEntryHandler {
  Record record;
  RECORD(IControlEvent, memoryError)
  RECORD(IControlEvent, scroll)
  RECORD(IControlEvent, overflow)
};

struct ComboRecorder : ZComboHandler {
  Record record;
  RECORD(IControlEvent, entryScroll)
  RECORD(IControlEvent, listScroll)
  RECORD(IControlEvent, memoryError)
};

struct MleRecorder : ZMleHandler {
  Record record;
  RECORD(IControlEvent, clipboardFail)
  RECORD(IControlEvent, overflow)
  RECORD(IControlEvent, textOverflow)
  RECORD(IControlEvent, pixelHorzOverflow)
  RECORD(IControlEvent, pixelVertOverflow)
  RECORD(IControlEvent, horzScroll)
  RECORD(IControlEvent, vertScroll)
  RECORD(IControlEvent, undoOverflow)
  RECORD(IControlEvent, memoryError)
  RECORD(IControlEvent, margin)
  RECORD(IControlEvent, searchPause)
};

struct SliderRecorder : ZSliderHandler {
  Record record;
  RECORD(IControlEvent, destroyed)
};

struct StandardRecorder : ZStandardHandler {
  Record record;
  RECORD(IEvent, setDefaults)
  RECORD(IEvent, setControls)
  RECORD(IEvent, queryControls)
  RECORD(IEvent, getData)
  RECORD(IEvent, setData)
  RECORD(IEvent, requiredControls)
  RECORD(IEvent, validateControls)
  RECORD(IEvent, processStep)
  RECORD(IEvent, processEvent)
};

// Has a processStep of its own, as StandardRecorder does; message 9207 calls both when both are
// attached and the newer one answers false.
struct ProcessRecorder : ZProcessHandler {
  Record record;
  RECORD(IEvent, processStart)
  RECORD(IEvent, processEnd)
  RECORD(IEvent, processStep)
};

struct WindowRecorder : ZWindowHandler {
  Record record;
// The message list calls this macro once per entry with operation, name and number. Only the
// operation is used, so an entry added to the list gets its recording override here without
// further work.
#define RECORD_MESSAGE(operation, name, number) RECORD(IEvent, operation)
  ZWINDOWHANDLER_MESSAGES(RECORD_MESSAGE)
#undef RECORD_MESSAGE
};

// Pairs a code with the operation it must call. The code is a WM_CONTROL notification code in
// expectCodes and a message number in the other tables.
struct Route {
  unsigned long code;
  const char* operation;
};

// Sends messages straight to the client window. WinSendMsg returns only when the message has been
// handled, so a test can read the records on the next line.
class Handlers : public ClientTest {
 protected:
  // A notification as a control with `id` sends it to its owner, the client.
  ULONG notify(USHORT id, USHORT code, HWND control = NULLHANDLE) {
    // The first parameter carries the control id in its low word and the notification code in its
    // high word. The reply is the result set by the handler that ended the event, if one did.
    return LONGFROMMR(WinSendMsg(clientHandle, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMLONG(control)));
  }
  ULONG send(ULONG message) { return LONGFROMMR(WinSendMsg(clientHandle, message, nullptr, nullptr)); }

  // Attaches the handler to the client, then checks that each routed code calls its one operation
  // and that the ignored codes call none. Works with any handler type that has a record member.
  template <typename Recorder>
  void expectCodes(Recorder& handler, const std::vector<Route>& routes, std::vector<USHORT> ignored) {
    // Handlers from earlier calls in the same test are still attached and may see these codes too;
    // only the record of the one passed in is checked.
    handler.handleEventsFor(client.get());
    for (const Route& route : routes) {
      handler.record.calls.clear();
      notify(77, static_cast<USHORT>(route.code));
      // Compares the whole list, so a second operation or a repeated call fails as well as a wrong
      // one.
      EXPECT_EQ(handler.record.calls, Calls{route.operation}) << "code " << route.code;
    }
    handler.record.calls.clear();
    for (USHORT code : ignored) notify(77, code);
    EXPECT_TRUE(handler.record.calls.empty());
    send(WM_COMMAND);
    EXPECT_TRUE(handler.record.calls.empty()) << "only WM_CONTROL reaches a control handler";
  }
};

TEST_F(Handlers, ControlHandlersRouteEachNotificationCode) {
  // Codes have a meaning only within their own kind of control: 3 is memoryError for the combo
  // handler but pixelVertOverflow for the MLE handler. Rows cannot be moved from one table to
  // another.
  EntryRecorder entry;
  expectCodes(entry, {{16, "memoryError"}, {8, "scroll"}, {32, "overflow"}}, {EN_CHANGE, EN_SETFOCUS, 0});
  ComboRecorder combo;
  expectCodes(combo, {{2, "entryScroll"}, {5, "listScroll"}, {3, "memoryError"}}, {CBN_EFCHANGE, CBN_ENTER});
  MleRecorder mle;
  expectCodes(mle,
              {{15, "clipboardFail"},
               {1, "overflow"},
               {4, "textOverflow"},
               {2, "pixelHorzOverflow"},
               {3, "pixelVertOverflow"},
               {6, "horzScroll"},
               {5, "vertScroll"},
               {13, "undoOverflow"},
               {12, "memoryError"},
               {10, "margin"},
               {11, "searchPause"}},
              {MLN_CHANGE, MLN_SETFOCUS, 14});
}

TEST_F(Handlers, TypingPastTheLimitReachesTheEntryHandlerOfTheField) {
  IEntryField field(10, client.get(), client.get(), IRectangle(0, 0, 100, 20));
  // With room for three characters, the 4 in 1234 is the one that does not fit, so exactly one
  // overflow is expected.
  field.setLimit(3);
  EntryRecorder handler;
  // Attached to the field itself, not to the client, and still reached by the notification that
  // the field causes.
  handler.handleEventsFor(&field);
  user.typeInto(10, "1234");
  EXPECT_EQ(field.text().str(), "123");
  EXPECT_EQ(handler.record.calls, Calls{"overflow"});
}

TEST_F(Handlers, TrueEndsTheEventWithTheOperationsResultFalsePassesItOn) {
  // The handler attached last is asked first, so the order of the two handleEventsFor calls below
  // decides which one is newer.
  EntryRecorder older, newer;
  older.record.answer = true;
  older.record.result = 11;
  older.handleEventsFor(client.get());
  newer.handleEventsFor(client.get());

  // The newer handler answers false and its result is not used; the older one answers true, so its
  // 11 comes back.
  EXPECT_EQ(notify(77, EN_SCROLL), 11u) << "the newer handler passed it on";
  EXPECT_EQ(newer.record.calls, Calls{"scroll"});
  EXPECT_EQ(older.record.calls, Calls{"scroll"});

  newer.record.answer = true;
  newer.record.result = 22;
  EXPECT_EQ(notify(77, EN_SCROLL), 22u);
  // Still 1 from the first notification: the second one ended at the newer handler with 22.
  EXPECT_EQ(older.record.calls.size(), 1u) << "the chain stopped at the newer handler";
}

TEST_F(Handlers, TheSliderHandlerSeesItsSliderGo) {
  const HWND slider = WinCreateWindow(clientHandle, WC_SLIDER, "", WS_VISIBLE, 0, 0, 100, 20, clientHandle, HWND_TOP,
                                      30, nullptr, nullptr);
  // Stops the test here on failure, as everything below needs a real slider window.
  ASSERT_NE(slider, NULLHANDLE);
  // Wraps the existing window so that a handler can be attached to it.
  IWindow sliderWindow(slider);
  SliderRecorder handler;
  handler.handleEventsFor(&sliderWindow);
  user.focus(30);
  user.press(VK_RIGHT);  // the slider moves and notifies SLN_CHANGE
  // Sends the notification directly as well, so the check below does not depend on what the key
  // press caused.
  WinSendMsg(clientHandle, WM_CONTROL, MPFROM2SHORT(30, SLN_CHANGE), MPFROMLONG(slider));
  EXPECT_TRUE(handler.record.calls.empty()) << "slider notifications are not its business";
  // The call to destroyed comes while the window is being taken down, so the handler must still be
  // attached and alive at this point.
  WinDestroyWindow(slider);
  EXPECT_EQ(handler.record.calls, Calls{"destroyed"});
}

TEST_F(Handlers, TheStandardAndProcessHandlersRouteTheProgramsEvents) {
  StandardRecorder standard;
  standard.handleEventsFor(client.get());
  const std::vector<Route> standardRoutes = {
      {9199, "setDefaults"},      {9200, "setControls"}, {9208, "queryControls"},
      {9209, "getData"},          {9203, "setData"},     {9204, "requiredControls"},
      {9205, "validateControls"}, {9207, "processStep"}, {9206, "processEvent"}};
  for (const Route& route : standardRoutes) {
    standard.record.calls.clear();
    send(route.code);
    EXPECT_EQ(standard.record.calls, Calls{route.operation}) << route.code;
  }
  standard.record.calls.clear();
  // Codes between and around the routed ones: 9197 and 9198 belong to the process handler, which
  // is not attached yet, and 9201, 9202 and 9210 are in neither handler's routes.
  for (ULONG other : {9197ul, 9198ul, 9201ul, 9202ul, 9210ul}) send(other);
  EXPECT_TRUE(standard.record.calls.empty());

  ProcessRecorder process;
  EXPECT_EQ(process.currentStep(), 0);
  process.setCurrentStep(3);
  EXPECT_EQ(process.currentStep(), 3);
  process.handleEventsFor(client.get());
  // Both handlers are attached now. The process handler takes 9197 and 9198 but has no operation
  // for 9199, which goes on to the standard handler.
  send(9197);
  send(9198);
  send(9199);
  EXPECT_EQ(process.record.calls, (Calls{"processStart", "processEnd"}));
  EXPECT_EQ(standard.record.calls, Calls{"setDefaults"});

  // 9207 goes to both: the process handler, attached last, first.
  process.record.calls.clear();
  standard.record.calls.clear();
  send(9207);
  EXPECT_EQ(process.record.calls, Calls{"processStep"});
  EXPECT_EQ(standard.record.calls, Calls{"processStep"}) << "the process handler passed it on";
  process.record.answer = true;
  process.record.result = 5;
  EXPECT_EQ(send(9207), 5u);
  // The one call is from the first 9207; the second ended at the process handler, which answered
  // true with 5.
  EXPECT_EQ(standard.record.calls.size(), 1u) << "the process handler ended it";
}

// The eighty messages and their operations, as the platform numbers them.
const std::vector<Route>& windowMessages() {
  // Written out by hand, separately from the ZWINDOWHANDLER_MESSAGES list that WindowRecorder
  // expands. A number changed in the handler therefore fails here, and an intended change must be
  // made in this table too.
  static const std::vector<Route> table = {{8, "adjustWindowPos"},
                                           {46, "appTerminateNotify"},
                                           {1056, "beginDrag"},
                                           {1063, "beginSelect"},
                                           {1042, "button1MotionEnd"},
                                           {1041, "button1MotionStart"},
                                           {1045, "button2MotionEnd"},
                                           {1044, "button2MotionStart"},
                                           {1048, "button3MotionEnd"},
                                           {1047, "button3MotionStart"},
                                           {9, "calcValidRects"},
                                           {1060, "contextMenu"},
                                           {48, "control"},
                                           {56, "controlPointer"},
                                           {799, "discardObject"},
                                           {804, "dragError"},
                                           {806, "dragFileComplete"},
                                           {813, "dragLeave"},
                                           {814, "dragOver"},
                                           {801, "dragOverNotify"},
                                           {54, "drawItem"},
                                           {815, "drop"},
                                           {812, "dropHelp"},
                                           {805, "emphasizeTarget"},
                                           {811, "endConversation"},
                                           {1057, "endDrag"},
                                           {1064, "endSelect"},
                                           {93, "error"},
                                           {803, "fileRendered"},
                                           {67, "focusChange"},
                                           {34, "help"},
                                           {12, "hitTest"},
                                           {124, "journalNotify"},
                                           {61, "matchMnemonic"},
                                           {70, "minMaxFrame"},
                                           {112, "mouseMove"},
                                           {6, "move"},
                                           {78, "nextMenu"},
                                           {0, "null"},
                                           {1059, "open"},
                                           {21, "pActivate"},
                                           {22, "pControl"},
                                           {17, "pPaint"},
                                           {18, "pSetFocus"},
                                           {20, "pSize"},
                                           {19, "pSysColorChange"},
                                           {35, "paint"},
                                           {47, "presParamChanged"},
                                           {800, "printObject"},
                                           {74, "queryAccelTable"},
                                           {176, "queryConvertPos"},
                                           {91, "queryHelpInfo"},
                                           {76, "queryTrackInfo"},
                                           {11, "queryWindowParams"},
                                           {94, "realizePalette"},
                                           {809, "render"},
                                           {808, "renderComplete"},
                                           {802, "renderFile"},
                                           {807, "renderPrepare"},
                                           {37, "sem1"},
                                           {38, "sem2"},
                                           {39, "sem3"},
                                           {40, "sem4"},
                                           {73, "setAccelTable"},
                                           {15, "setFocus"},
                                           {92, "setHelpInfo"},
                                           {16, "setSelection"},
                                           {10, "setWindowParams"},
                                           {5, "show"},
                                           {1058, "singleSelect"},
                                           {7, "size"},
                                           {60, "substituteString"},
                                           {43, "sysColorChange"},
                                           {45, "sysValueChanged"},
                                           {1062, "textEdit"},
                                           {36, "timer"},
                                           {69, "trackFrame"},
                                           {75, "translateAccel"},
                                           {66, "updateFrame"},
                                           {85, "windowPosChanged"}};
  return table;
}

TEST_F(Handlers, TheWindowHandlerRoutesEachOfItsEightyMessages) {
  // A row lost from the table would otherwise only make the loop shorter, and the test would still
  // pass.
  ASSERT_EQ(windowMessages().size(), 80u);
  WindowRecorder handler;
  // Answering true ends each message at the recorder. The messages are sent with null parameters,
  // so they should not travel on to window code that may expect real ones.
  handler.record.answer = true;
  handler.handleEventsFor(client.get());
  for (const Route& route : windowMessages()) {
    handler.record.calls.clear();
    send(route.code);
    EXPECT_EQ(handler.record.calls, Calls{route.operation}) << "message " << route.code;
  }
}

TEST_F(Handlers, TheWindowHandlerPassesOtherMessagesUntouched) {
  WindowRecorder handler;
  // With true as the answer, a message routed by mistake would be both recorded and kept from the
  // window.
  handler.record.answer = true;
  handler.handleEventsFor(client.get());
  send(WM_CREATE);
  send(WM_COMMAND);
  send(WM_CLOSE);
  // Key messages go to the window with the focus, so the client must have it before the key is
  // pressed.
  WinSetFocus(HWND_DESKTOP, clientHandle);
  user.pressChar('a');             // WM_CHAR to the focus window, the client
  // The fixture's destructor asks WinIsWindow before it destroys the client, so destroying it here
  // does not lead to a second attempt.
  WinDestroyWindow(clientHandle);  // WM_DESTROY
  // Moving the focus in and out reaches setFocus, and a key goes by the
  // accelerator check first; nothing else may answer.
  for (const std::string& call : handler.record.calls)
    EXPECT_TRUE(call == "setFocus" || call == "translateAccel")
        << call << " answered WM_CHAR, WM_COMMAND, WM_CREATE, WM_CLOSE or WM_DESTROY";
}

TEST_F(Handlers, AContextMenuAndADragFromThePlatformReachTheWindowHandler) {
  IEntryField field(10, client.get(), client.get(), IRectangle(0, 0, 100, 20));
  // The answer stays false, so the field still handles its own messages while the recorder
  // watches.
  WindowRecorder handler;
  handler.handleEventsFor(&field);
  user.contextMenu(10);
  // Searches the list instead of comparing it whole, because real user input can bring other
  // messages to the field as well.
  EXPECT_NE(std::find(handler.record.calls.begin(), handler.record.calls.end(), "contextMenu"),
            handler.record.calls.end());
  // Leaves only calls caused by the drag for the second search.
  handler.record.calls.clear();
  // The plan cancels the drag, as the test needs only its start. The point 10, 10 lies inside the
  // 100 by 20 field.
  pm::driver::dragFrom(field.handle(), 10, 10, pm::driver::DragPlan().cancel());
  EXPECT_NE(std::find(handler.record.calls.begin(), handler.record.calls.end(), "beginDrag"),
            handler.record.calls.end());
}

}  // namespace
