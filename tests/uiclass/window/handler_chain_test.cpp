// The handler chain of a window object on a real entry field window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pm/win.h"
#include "testsupport/pm_thread.h"
#include "uiclass/ientryfield.h"
#include "uiclass/ihandler.h"
#include "uiclass/ikeyboardhandler.h"

namespace {

constexpr ULONG kProbe = WM_USER + 7;

// Records the events it sees; handles them when told to.
class Recorder : public IHandler {
 public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  bool handles = false;
  std::function<void(IEvent&)> onProbe;

 protected:
  bool dispatchHandlerEvent(IEvent& event) override {
    // Other messages pass by unrecorded and unhandled, so the log holds probes only.
    if (event.eventId() != kProbe) return false;
    log_.push_back(name_);
    // Runs after the name is logged, so a callback may send again or destroy other objects and the
    // entry still stands. It must not destroy this recorder, whose handles flag is read next.
    if (onProbe) onProbe(event);
    if (handles) event.setResult(MRFROMLONG(42));
    return handles;
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Members are destroyed in reverse order, so the field goes while its PM thread still exists.
// Recorders are locals of the tests and detach before either.
class HandlerChain : public ::testing::Test {
 protected:
  zttest::PmThread thread;
  IEntryField field{7, nullptr, nullptr, IRectangle(0, 0, 100, 20)};
  std::vector<std::string> log;
};

}  // namespace

TEST_F(HandlerChain, MostRecentlyAttachedFirstAndFirstTrueEnds) {
  Recorder first("first", log), second("second", log), third("third", log);
  first.handleEventsFor(&field);
  second.handleEventsFor(&field);
  third.handleEventsFor(&field);
  second.handleEventsFor(&field);  // attaching twice changes nothing
  EXPECT_EQ(field.handlers().size(), 3u);

  field.sendEvent(kProbe);
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));

  log.clear();
  second.handles = true;
  // The true from second ends the walk before first is reached, and its 42 becomes the result of
  // the send.
  EXPECT_EQ(LONGFROMMR(field.sendEvent(kProbe)), 42u);
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second"}));
}

TEST_F(HandlerChain, DefaultProcessingBypassesHandlers) {
  // A handler that lets the field process a key ahead of time and consumes
  // it: the field applies it once and the handler never sees it again.
  struct AheadOfTime : IHandler {
    int seen = 0;
    bool dispatchHandlerEvent(IEvent& event) override {
      if (event.eventId() != WM_CHAR) return false;
      ++seen;
      defaultProcedure(event);
      return true;
    }
  } ahead;
  ahead.handleEventsFor(&field);
  field.sendEvent(IKeyboardEvent::characterEvent(&field, 'x'));
  EXPECT_EQ(ahead.seen, 1);
  // The text would be "xx" if the event still went on to default processing after the handler had
  // returned.
  EXPECT_EQ(field.text(), IString("x"));
}

TEST_F(HandlerChain, SendFromInsideAHandlerIsReentrant) {
  Recorder outer("outer", log);
  int depth = 0;
  outer.onProbe = [&](IEvent&) {
    // Depth counts 1, 2, 3: the first two calls send again from inside the handler and the third
    // does not, which makes three log entries.
    if (++depth < 3) field.sendEvent(kProbe);
  };
  outer.handleEventsFor(&field);
  field.sendEvent(kProbe);
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(HandlerChain, DetachDuringDispatchSkipsTheDetached) {
  Recorder first("first", log);
  // Held by pointer so that the callback of third can destroy it while the chain is being walked.
  auto second = std::make_unique<Recorder>("second", log);
  Recorder third("third", log);
  first.handleEventsFor(&field);
  second->handleEventsFor(&field);
  third.handleEventsFor(&field);
  third.onProbe = [&](IEvent&) { second.reset(); };  // destroyed mid-dispatch
  field.sendEvent(kProbe);
  EXPECT_EQ(log, (std::vector<std::string>{"third", "first"}));
  EXPECT_EQ(field.handlers().size(), 2u);
}

TEST_F(HandlerChain, HandlerMayDestroyItsWindowObject) {
  auto doomed = std::make_unique<IEntryField>(12, nullptr, nullptr, IRectangle(0, 0, 10, 10));
  // Kept aside because doomed is already null when the window is checked at the end.
  const HWND handle = doomed->handle();
  Recorder older("older", log), closer("closer", log);
  older.handleEventsFor(doomed.get());
  closer.handleEventsFor(doomed.get());
  closer.onProbe = [&](IEvent&) { doomed.reset(); };
  // Sent through the window handle and not through doomed, whose object is gone before this call
  // returns. The chain must then stop, so older, next in line, is never called.
  WinSendMsg(handle, kProbe, nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"closer"}));
  EXPECT_TRUE(older.windows().empty());
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, handle));
}

TEST_F(HandlerChain, DestroyingEitherSideDetaches) {
  Recorder survivor("survivor", log);
  {
    // Here the window goes first and must vanish from the handler's list; in the next block the
    // handler goes first and must vanish from the window's list.
    IEntryField other(8, nullptr, nullptr, IRectangle(0, 0, 10, 10));
    survivor.handleEventsFor(&other);
    survivor.handleEventsFor(&field);
    EXPECT_EQ(survivor.windows().size(), 2u);
  }
  EXPECT_EQ(survivor.windows(), (std::vector<IWindow*>{&field}));
  {
    Recorder shortLived("short", log);
    shortLived.handleEventsFor(&field);
  }
  EXPECT_EQ(field.handlers(), (std::vector<IHandler*>{&survivor}));
  survivor.stopHandlingEventsFor(&field);
  EXPECT_TRUE(field.handlers().empty());
  EXPECT_TRUE(survivor.windows().empty());
}

TEST_F(HandlerChain, WindowObjectLookupAndCreatedWindowGoesWithItsObject) {
  HWND handle = NULLHANDLE;
  {
    IEntryField temporary(9, nullptr, nullptr, IRectangle(0, 0, 10, 10));
    handle = temporary.handle();
    EXPECT_EQ(IWindow::windowWithHandle(handle), &temporary);
    EXPECT_EQ(temporary.id(), 9u);
  }
  // The saved handle value outlives the object, so both the lookup and the window itself can be
  // checked for being gone.
  EXPECT_EQ(IWindow::windowWithHandle(handle), nullptr);
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, handle));
}
