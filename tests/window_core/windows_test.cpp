// Windows, window words, text, subclassing, focus and the message queues.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "harness.h"

namespace {

using namespace wintest;

// Sent to windows of the RECORDER class, which answer with the sum, so a reply shows both that the
// message arrived and that its parameters survived.
constexpr ULONG UM_ADD = WM_USER + 1;       // -> mp1 + mp2
constexpr ULONG UM_CALLBACK = WM_USER + 2;  // sends UM_ADD to the window in mp1, returns its answer

// One message as recorderProc saw it. The parameters are kept as numbers for easy comparison, and
// the thread tells where the procedure ran.
struct Event {
  HWND hwnd;
  ULONG msg;
  ULONG mp1;
  ULONG mp2;
  std::thread::id thread;
  // Compares all five fields, the thread included, so a whole expected event can be checked at
  // once.
  bool operator==(const Event&) const = default;
};

// Guards the event list, since worker threads run recorderProc as well.
std::mutex eventsMutex;
// Returns the list without locking; a caller must hold eventsMutex for as long as it uses the
// reference.
std::vector<Event>& events() {
  static std::vector<Event> e;
  return e;
}
// Copies and clears under a single lock. With two separate locks, an event arriving between them
// would be lost.
std::vector<Event> takeEvents() {
  std::lock_guard lock(eventsMutex);
  auto e = events();
  events().clear();
  return e;
}
// Only these messages (other threads may destroy their windows meanwhile).
std::vector<Event> takeEvents(std::initializer_list<ULONG> msgs) {
  // The events that do not match are discarded too, because the whole list is taken first. A
  // second call for another message would find nothing of what was there before.
  std::vector<Event> out;
  for (auto& e : takeEvents())
    if (std::find(msgs.begin(), msgs.end(), e.msg) != msgs.end()) out.push_back(e);
  return out;
}

// The window procedure of the RECORDER class: it notes a chosen set of messages, then answers
// them. Others go unrecorded to the default procedure, which keeps creation and sizing traffic out
// of the counts.
MRESULT recorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DESTROY || msg == WM_SETFOCUS || msg == WM_PAINT || msg == UM_ADD || msg == UM_CALLBACK ||
      msg >= WM_USER + 10) {
    // The lock ends with this block, before the message is handled. UM_CALLBACK sends another
    // message, which enters this procedure again, perhaps on another thread; holding a plain mutex
    // across that send would deadlock. Recording first also puts the outer message ahead of the
    // ones it causes.
    std::lock_guard lock(eventsMutex);
    events().push_back({hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2), std::this_thread::get_id()});
  }
  switch (msg) {
    case UM_ADD:
      return MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
    case UM_CALLBACK:
      // Sends 40 and 2, so the answer that travels back through both sends is 42.
      return WinSendMsg(static_cast<HWND>(LONGFROMMP(mp1)), UM_ADD, MPFROMLONG(40), MPFROMLONG(2));
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

class WindowsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Each window gets room for two pointers of window words, which makes 2 * sizeof(PVOID) the
    // first offset outside them.
    ASSERT_TRUE(WinRegisterClass(hab, "RECORDER", recorderProc, 0, 2 * sizeof(PVOID)));
    // The list outlives a single test, so events left by an earlier one are thrown away.
    takeEvents();
  }
  // Creates a visible RECORDER window on the calling thread. By default it is a child of the
  // desktop, without an owner.
  HWND make(HWND parent = HWND_DESKTOP, USHORT id = 0, HWND owner = 0) {
    HWND h =
        WinCreateWindow(parent, "RECORDER", "", WS_VISIBLE, 0, 0, 10, 10, owner, HWND_BOTTOM, id, nullptr, nullptr);
    EXPECT_NE(h, NULLHANDLE);
    return h;
  }
};

TEST_F(WindowsTest, ForeignAndStaleHandlesFailSoftly) {
  // A number that was not obtained from any creation call.
  constexpr HWND kForeign = 4660;
  EXPECT_EQ(WinQueryAnchorBlock(kForeign), NULLHANDLE);
  EXPECT_EQ(WinSendMsg(kForeign, UM_ADD, MPFROMLONG(1), MPFROMLONG(2)), nullptr);
  EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_HWND);
  EXPECT_FALSE(WinPostMsg(kForeign, UM_ADD, nullptr, nullptr));
  EXPECT_FALSE(WinSetWindowText(kForeign, "x"));

  HWND h = make();
  EXPECT_EQ(WinQueryAnchorBlock(h), hab);
  ASSERT_TRUE(WinDestroyWindow(h));
  EXPECT_FALSE(WinIsWindow(hab, h));
  HWND again = make();
  // If handles were reused at once, a message for the dead window would reach the new one. The two
  // sends below show that the old handle fails while the new one answers 3.
  EXPECT_NE(again, h) << "a destroyed window's handle must not name its successor";
  EXPECT_EQ(WinSendMsg(h, UM_ADD, MPFROMLONG(1), MPFROMLONG(2)), nullptr);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(again, UM_ADD, MPFROMLONG(1), MPFROMLONG(2))), 3u);
  WinDestroyWindow(again);
}

TEST_F(WindowsTest, DestroyReachesTheWindowThenItsChildren) {
  HWND parent = make();
  HWND child = make(parent, 5);
  HWND grandchild = make(child, 6);
  // Drops whatever the creation recorded. The size check below then also shows that destruction
  // produced no recorded message besides the three WM_DESTROYs.
  takeEvents();
  ASSERT_TRUE(WinDestroyWindow(parent));
  auto e = takeEvents();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].hwnd, parent);
  EXPECT_EQ(e[1].hwnd, child);
  EXPECT_EQ(e[2].hwnd, grandchild);
  for (HWND h : {parent, child, grandchild}) EXPECT_FALSE(WinIsWindow(hab, h));
}

TEST_F(WindowsTest, DestroyTakesTheWindowsItOwnsFirst) {
  HWND owner = make();
  HWND child = make(owner, 5);
  // This window hangs from the desktop and is tied to its owner by ownership alone, so it goes
  // with the owner although it is not one of its children.
  HWND owned = make(HWND_DESKTOP, 0, owner);
  HWND ownedChild = make(owned, 6);
  HWND ownedByChild = make(HWND_DESKTOP, 0, child);  // goes when the child goes
  HWND unrelated = make();
  takeEvents();
  ASSERT_TRUE(WinDestroyWindow(owner));
  std::vector<HWND> order;
  for (const auto& e : takeEvents({WM_DESTROY})) order.push_back(e.hwnd);
  // Owned windows go before their owner, and children after their parent. So owned and its child
  // come first, then owner itself. On reaching child, the same rule applies again: ownedByChild
  // goes, then child.
  EXPECT_EQ(order, (std::vector<HWND>{owned, ownedChild, owner, ownedByChild, child}));
  for (HWND h : {owner, child, owned, ownedChild, ownedByChild}) EXPECT_FALSE(WinIsWindow(hab, h));
  EXPECT_TRUE(WinIsWindow(hab, unrelated));
  WinDestroyWindow(unrelated);
}

TEST_F(WindowsTest, InvalidatingQueuesOnePaintForAShownWindow) {
  // Empties the queue and returns. WinPeekMsg gives FALSE when nothing is waiting, where WinGetMsg
  // would block.
  auto dispatchAll = [&] {
    QMSG m;
    while (WinPeekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
  };
  auto painted = [&] {
    std::vector<HWND> out;
    for (const auto& e : takeEvents({WM_PAINT})) out.push_back(e.hwnd);
    return out;
  };
  HWND parent = make();
  HWND child = make(parent, 5);
  HWND hidden = make();
  WinShowWindow(hidden, FALSE);
  // The new windows may already have paints pending. They are dispatched and forgotten here so
  // that only the invalidations below count.
  dispatchAll();
  takeEvents();

  // Two invalidations before the loop runs merge into a single paint. The call succeeds for the
  // hidden window too, but no paint follows.
  EXPECT_TRUE(WinInvalidateRect(parent, nullptr, FALSE));
  EXPECT_TRUE(WinInvalidateRect(parent, nullptr, FALSE));
  EXPECT_TRUE(WinInvalidateRect(hidden, nullptr, FALSE));
  EXPECT_TRUE(painted().empty()) << "painting waits for the message loop";
  dispatchAll();
  EXPECT_EQ(painted(), (std::vector<HWND>{parent})) << "one paint, none for the hidden window";

  // TRUE extends the invalid area to the children, which the earlier calls with FALSE did not, and
  // so child appears in the next expectation.
  EXPECT_TRUE(WinInvalidateRect(parent, nullptr, TRUE));
  // Paints directly instead of waiting for the queue. It also uses up the invalid area, so the
  // loop afterwards finds nothing to do.
  EXPECT_TRUE(WinUpdateWindow(parent));
  EXPECT_EQ(painted(), (std::vector<HWND>{parent, child})) << "an update paints at once, children included";
  dispatchAll();
  EXPECT_TRUE(painted().empty()) << "nothing is left to paint";
  EXPECT_FALSE(WinInvalidateRect(4660, nullptr, FALSE));
  WinDestroyWindow(parent);
  WinDestroyWindow(hidden);
}

// A presentation-parameter block as a caller lays it out: entries back to back.
std::vector<std::uint8_t> presParamBlock(const std::vector<std::pair<ULONG, std::string>>& entries) {
  // Reserves room for the total size at the front, which is known only once all entries have been
  // added.
  std::vector<std::uint8_t> b(sizeof(ULONG));
  // Appends raw bytes without padding. An entry that follows a value of odd length is therefore
  // not aligned, which is why everything is copied as bytes and not written through a ULONG
  // pointer.
  auto put = [&](const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  };
  for (const auto& [id, value] : entries) {
    // The length of a value includes its closing zero, so "8.Helv" counts 7.
    const ULONG cb = static_cast<ULONG>(value.size() + 1);
    put(&id, sizeof id);
    put(&cb, sizeof cb);
    put(value.c_str(), cb);
  }
  // The total leaves out its own field. With a four-byte ULONG, an entry for "8.Helv" takes 4 + 4
  // + 7 = 15 bytes.
  const ULONG total = static_cast<ULONG>(b.size() - sizeof(ULONG));
  std::memcpy(b.data(), &total, sizeof total);
  return b;
}

TEST_F(WindowsTest, CreationTakesThePresentationParameterBlock) {
  auto block = presParamBlock({{PP_FONTNAMESIZE, "8.Helv"}, {PP_FOREGROUNDCOLOR, "abc"}});
  HWND h = WinCreateWindow(HWND_DESKTOP, "RECORDER", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, block.data());
  ASSERT_NE(h, NULLHANDLE);
  char font[32] = {};
  ULONG found = 0;
  // The query returns the stored length, closing zero included: 7 for the font and 4 for "abc".
  EXPECT_EQ(WinQueryPresParam(h, PP_FONTNAMESIZE, 0, &found, sizeof font, font, 0), 7u);
  EXPECT_STREQ(font, "8.Helv");
  char colour[8] = {};
  EXPECT_EQ(WinQueryPresParam(h, PP_FOREGROUNDCOLOR, 0, &found, sizeof colour, colour, 0), 4u);
  EXPECT_STREQ(colour, "abc");
  WinDestroyWindow(h);

  // An entry running past the block's size is refused, never read beyond it.
  auto damaged = presParamBlock({{PP_FONTNAMESIZE, "10.Helv"}});
  // With a four-byte ULONG the entry needs 16 bytes: id, length and the 8 bytes of "10.Helv" with
  // its zero. A total of 10 covers the two numbers but cuts into the text, and creation must
  // refuse the block as a whole.
  const ULONG cut = 10;
  std::memcpy(damaged.data(), &cut, sizeof cut);
  EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "RECORDER", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, damaged.data()),
            NULLHANDLE);
  EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_PARAMETER);
}

TEST_F(WindowsTest, WindowWordsRelativesAndText) {
  HWND owner = make();
  HWND w = make(HWND_DESKTOP, 77, owner);
  // Only the address matters; the window stores the pointer and the test compares it.
  int block = 0;
  EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, &block));
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &block);
  EXPECT_FALSE(WinSetWindowPtr(w, 2 * sizeof(PVOID), &block)) << "past the class's window words";
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 77);
  EXPECT_EQ(WinQueryWindow(w, QW_OWNER), owner);
  EXPECT_EQ(WinQueryWindow(w, QW_PARENT), HWND_DESKTOP);
  EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 77), w);

  ASSERT_TRUE(WinSetWindowText(w, "Hello World"));
  EXPECT_EQ(WinQueryWindowTextLength(w), 11);
  char buf[6];
  // Six bytes hold five characters and the closing zero.
  EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 5);
  EXPECT_STREQ(buf, "Hello");

  // The last argument is the mask of bits that may change, so the rest of the style, WS_VISIBLE
  // included, stays as it was.
  EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, WS_DISABLED, WS_DISABLED));
  EXPECT_FALSE(WinIsWindowEnabled(w));
  HWND child = make(owner);
  WinShowWindow(owner, FALSE);
  // The child still has its own WS_VISIBLE style; being visible also requires that its parent is
  // shown.
  EXPECT_FALSE(WinIsWindowVisible(child)) << "a child of a hidden window is hidden";
  // Destroyed before its owner, because destroying the owner would take w along and leave a stale
  // handle for this call.
  WinDestroyWindow(w);
  WinDestroyWindow(owner);
}

TEST_F(WindowsTest, TextSetThroughParamsEndsAtItsZeroOrItsCount) {
  HWND w = make();
  // A count larger than the caller's block: the text ends at its zero and
  // nothing past the block is read.
  auto block = std::make_unique<char[]>(3);
  // The block is exactly three bytes, the two letters and the zero, while the count given next is
  // 64.
  std::memcpy(block.get(), "ab", 3);
  WNDPARAMS wp{WPM_TEXT, 64, block.get(), 0, nullptr, 0, nullptr};
  ASSERT_TRUE(WinSendMsg(w, WM_SETWINDOWPARAMS, &wp, nullptr));
  char buf[16];
  EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 2);
  EXPECT_STREQ(buf, "ab");
  // A count shorter than the text cuts it.
  char longer[] = "abcdef";
  wp = WNDPARAMS{WPM_TEXT, 4, longer, 0, nullptr, 0, nullptr};
  // The count of 4 is a number of characters to take, so "abcd" is kept, without needing a zero at
  // that place in the caller's text.
  ASSERT_TRUE(WinSendMsg(w, WM_SETWINDOWPARAMS, &wp, nullptr));
  EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 4);
  EXPECT_STREQ(buf, "abcd");
  WinDestroyWindow(w);
}

MRESULT doublingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// A window procedure has no argument for the one it replaced, so that is kept in a global. It must
// be set before the subclassed window receives its next message, since doublingProc calls through
// it.
PFNWP previousProc = nullptr;
MRESULT doublingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Shows that a subclass can answer a message itself, without the old procedure learning of it.
  if (msg == UM_ADD && LONGFROMMP(mp1) == 0) return MRFROMLONG(999);  // swallowed
  if (msg == UM_ADD) return previousProc(hwnd, msg, MPFROMLONG(2 * LONGFROMMP(mp1)), mp2);
  return previousProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowsTest, SubclassSeesMessagesFirstAndPassesTheRestOn) {
  HWND w = make();
  previousProc = WinSubclassWindow(w, doublingProc);
  EXPECT_EQ(previousProc, recorderProc);
  // The subclass doubles the 5 before passing it on, so the old procedure adds 10 and 1.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, UM_ADD, MPFROMLONG(5), MPFROMLONG(1))), 11u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, UM_ADD, MPFROMLONG(0), MPFROMLONG(1))), 999u);
  auto e = takeEvents();
  ASSERT_EQ(e.size(), 1u) << "the swallowed message never reached the old procedure";
  // The recorder saw the changed parameter, not the 5 that was sent.
  EXPECT_EQ(e[0].mp1, 10u);
  WinDestroyWindow(w);
}

TEST_F(WindowsTest, FocusChangeTellsTheLoserFirstThenTheGainer) {
  HWND a = make();
  HWND b = make();
  WinSetFocus(HWND_DESKTOP, a);
  takeEvents();
  WinSetFocus(HWND_DESKTOP, b);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
  auto e = takeEvents();
  ASSERT_EQ(e.size(), 2u);
  // In WM_SETFOCUS the first parameter is the other window and the second tells whether the
  // receiver gains the focus. So a is told that b takes it over, and b that it came from a.
  EXPECT_EQ(e[0], (Event{a, WM_SETFOCUS, b, FALSE, std::this_thread::get_id()}));
  EXPECT_EQ(e[1], (Event{b, WM_SETFOCUS, a, TRUE, std::this_thread::get_id()}));
  WinSetFocus(HWND_DESKTOP, b);
  EXPECT_TRUE(takeEvents().empty()) << "setting the focus where it is sends nothing";
  WinDestroyWindow(b);
  // The focus does not fall back to a when b is destroyed; there is simply none.
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
  WinDestroyWindow(a);
}

TEST_F(WindowsTest, PostedMessagesKeepTheirOrderAndQuitEndsTheLoop) {
  HWND w = make();
  for (ULONG i = 0; i < 3; ++i) WinPostMsg(w, WM_USER + 10, MPFROMLONG(i), nullptr);
  WinPostMsg(w, WM_QUIT, nullptr, nullptr);
  // Posted behind the quit, to show that ending the loop does not empty the queue.
  WinPostMsg(w, WM_USER + 10, MPFROMLONG(99), nullptr);
  // The loop below ends when WinGetMsg returns FALSE, which it does on taking the WM_QUIT out of
  // the queue.
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  auto e = takeEvents();
  ASSERT_EQ(e.size(), 3u);
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(e[i].mp1, i);
  // The quit is already gone, so the next message is the one numbered 99.
  ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(LONGFROMMP(q.mp1), 99u) << "messages after the quit stay queued";
  WinDestroyWindow(w);
}

// A worker thread with a queue and a window of its own.
struct Worker {
  // Carries the window's handle from the new thread to the constructor.
  std::promise<HWND> window;
  // Tells the body that it may finish. A test can set it early, otherwise the destructor does.
  std::promise<void> release;
  std::thread thread;
  // Starts the thread and returns once its window exists. The body gets that window and a future
  // to wait on. When the body returns, window and queue are destroyed, so a body that does not
  // wait may end them at any time. Whatever it captures by reference must be declared before the
  // Worker, so that it outlives the join in the destructor.
  template <typename F>
  explicit Worker(F body) {
    auto ready = window.get_future();
    // Shared, because the future is copied into the thread's function and again into the body.
    auto done = release.get_future().share();
    thread = std::thread([this, body, done] {
      HAB hab = WinInitialize(0);
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      // A window belongs to the thread that creates it, so it is made here and not in the
      // constructor.
      HWND w = WinCreateWindow(HWND_OBJECT, "RECORDER", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
      window.set_value(w);
      body(w, done);
      WinDestroyWindow(w);
      WinDestroyMsgQueue(hmq);
    });
    // Waits for the handle, so tests can use hwnd as soon as the Worker is constructed.
    hwnd = ready.get();
  }
  ~Worker() {
    // A promise can be set only once. If the test has already released the worker, this throws,
    // and the exception must not leave a destructor.
    try {
      release.set_value();
    } catch (...) {}
    // Returns only when the body is done and the thread's window and queue are gone.
    thread.join();
  }
  HWND hwnd = 0;
};

TEST_F(WindowsTest, AnyThreadSeesWhichThreadOwnsAWindowAndWhereThatThreadsFocusIs) {
  HWND mine = make();
  WinSetFocus(HWND_DESKTOP, mine);
  std::promise<HWND> focused;
  auto theirs = focused.get_future();
  std::promise<void> destroyed;
  auto gone = destroyed.get_future();
  Worker worker([&](HWND, std::shared_future<void> done) {
    HWND field =
        WinCreateWindow(HWND_DESKTOP, "RECORDER", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, field);
    // Handed over only after the focus has been set, so the main thread cannot ask too early.
    focused.set_value(field);
    done.wait();
    WinDestroyWindow(field);
    // Signals that the focus window is gone, which the last check of the test has to wait for.
    destroyed.set_value();
  });
  const HWND field = theirs.get();
  EXPECT_EQ(pm::win::threadOf(field), worker.thread.get_id());
  EXPECT_EQ(pm::win::threadOf(mine), std::this_thread::get_id());
  EXPECT_EQ(pm::win::threadOf(4660), std::thread::id{});
  EXPECT_EQ(pm::win::focusOfThreadOf(worker.hwnd), field) << "any window of the thread tells its focus";
  EXPECT_EQ(pm::win::focusOfThreadOf(mine), mine);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), mine) << "each thread keeps its own focus";
  // Releases the worker before the end of the test, because the state after its field is destroyed
  // is still to be checked. The destructor copes with the second release.
  worker.release.set_value();
  gone.wait();
  EXPECT_EQ(pm::win::focusOfThreadOf(worker.hwnd), NULLHANDLE) << "a destroyed focus window is no focus";
}

// Input queued for a thread (a page's click on a designer's window) runs in
// the thread's loop; what is still queued when the thread's queue ends, with
// or without WinDestroyMsgQueue, is dropped, and a thread without a queue
// takes none.
TEST_F(WindowsTest, InputForAThreadRunsInItsLoopAndIsDroppedWhenTheThreadEnds) {
  std::atomic<int> ran{0}, dropped{0};
  // Makes a callback that adds one to the given counter, which is held by reference and so must
  // outlive the callback.
  auto count = [](std::atomic<int>& n) { return [&n] { ++n; }; };
  {
    // The thread's loop runs the input, which ends the loop.
    Worker worker([&](HWND w, std::shared_future<void> done) {
      // The loop starts only after the release, which comes from the destructor at the end of this
      // block. By then the input is queued, so it waits for the loop and not the other way round.
      done.wait();
      QMSG m;
      while (WinGetMsg(0, &m, 0, 0, 0)) WinDispatchMsg(0, &m);
      (void)w;
    });
    const HWND w = worker.hwnd;
    // Three arguments: what to run, the thread to run it on, and what to call if it is dropped.
    // Posting WM_QUIT from the input ends the worker's loop, without which the destructor's join
    // would wait forever.
    EXPECT_TRUE(pm::driver::onInput(
        [&, w] {
          ++ran;
          WinPostMsg(w, WM_QUIT, nullptr, nullptr);
        },
        worker.thread.get_id(), count(dropped)));
  }
  // Read after the block, when the worker has been joined and the counters no longer change.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dropped, 0);

  struct Case {
    const char* what;
    bool destroysQueue;
  };
  for (const Case& c : {Case{"the queue destroyed", true}, Case{"the thread just ends", false}}) {
    SCOPED_TRACE(c.what);
    ran = dropped = 0;
    std::promise<void> queued;
    std::thread::id id;
    std::promise<std::thread::id> started;
    std::thread t([&] {
      HMQ hmq = WinCreateMsgQueue(WinInitialize(0), 0);
      // The id is published only after the queue exists, because input for a thread without a
      // queue is refused.
      started.set_value(std::this_thread::get_id());
      queued.get_future().wait();  // never loops
      if (c.destroysQueue) WinDestroyMsgQueue(hmq);
    });
    id = started.get_future().get();
    // Two inputs are queued but only the first has a drop callback, so 2 are pending and later
    // just 1 is counted as dropped.
    EXPECT_TRUE(pm::driver::onInput(count(ran), id, count(dropped)));
    EXPECT_TRUE(pm::driver::onInput(count(ran), id));
    EXPECT_EQ(pm::driver::pendingScripts(id), 2u);
    // Lets the thread go on to its end; until here it was blocked and could run nothing.
    queued.set_value();
    t.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(pm::driver::pendingScripts(id), 0u) << "nothing is left for the session to report";
    EXPECT_FALSE(pm::driver::onInput(count(ran), id, count(dropped))) << "an ended thread takes no input";
    EXPECT_EQ(pm::driver::pendingScripts(id), 0u);
  }
  // This thread asks on its own behalf, so it is certainly alive, and the lack of a queue is the
  // only reason for the refusal.
  std::thread queueless([&] { EXPECT_FALSE(pm::driver::onInput(count(ran), std::this_thread::get_id())); });
  queueless.join();
}

// A timer whose work takes longer than its period is always due again; the
// input queued for its thread still runs, as a person's input comes before
// timer messages.
MRESULT slowTimerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER) {
    // Three milliseconds of work against a period of one, so another tick is due each time the
    // handler returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowsTest, InputRunsAlthoughATimerIsAlwaysDue) {
  std::promise<HWND> made;
  std::thread t([&] {
    const HAB h = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(h, 0);
    WinRegisterClass(h, "SLOWTIMER", slowTimerProc, 0, 0);
    const HWND w = WinCreateWindow(HWND_OBJECT, "SLOWTIMER", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    WinStartTimer(h, w, 1, 1);
    // Set after the timer has been started, so the main thread's pause below counts time in which
    // it is running.
    made.set_value(w);
    QMSG m;
    while (WinGetMsg(h, &m, 0, 0, 0)) WinDispatchMsg(h, &m);
    WinDestroyWindow(w);
    WinDestroyMsgQueue(hmq);
  });
  const HWND w = made.get_future().get();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the timer is running behind by now
  // A promise cannot be copied, but a shared pointer to it can. The input keeps its own reference,
  // so the promise stays alive until the input has run.
  auto ran = std::make_shared<std::promise<void>>();
  auto done = ran->get_future();
  ASSERT_TRUE(pm::driver::onInput([ran] { ran->set_value(); }, pm::win::threadOf(w)));
  // The wait has a limit so that input starved by the timer fails the test instead of hanging it.
  EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the input never ran";
  WinPostMsg(w, WM_QUIT, nullptr, nullptr);
  t.join();
}

// A timer that counts its ticks and stops itself after a few, and a message
// that waits in a loop of its own for two ticks, as a modal dialog opened
// from the handler of a drained message would.
int slowTicks = 0;
constexpr ULONG UM_WAIT_FOR_TICKS = WM_USER + 1;
MRESULT countingSlowTimerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Stops on the fifth tick. A drain that kept chasing the timer would thus still end, and fail
    // on the count instead of running forever.
    if (++slowTicks == 5) WinStopTimer(0, hwnd, 1);
    return nullptr;
  }
  if (msg == UM_WAIT_FOR_TICKS) {
    // Counts from the present number of ticks: after one tick the inner loop runs until there have
    // been three.
    const int until = slowTicks + 2;
    QMSG m;
    while (slowTicks < until && WinGetMsg(0, &m, 0, 0, 0)) WinDispatchMsg(0, &m);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowsTest, DrainingPendingMessagesFiresATimerOnceThoughItIsAlwaysDue) {
  WinRegisterClass(hab, "COUNTTIMER", countingSlowTimerProc, 0, 0);
  const HWND w = WinCreateWindow(HWND_OBJECT, "COUNTTIMER", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
  slowTicks = 0;
  WinStartTimer(hab, w, 1, 1);
  // Longer than the period, so a tick is due when the drain begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pm::win::dispatchPending();
  EXPECT_EQ(slowTicks, 1) << "a drain ends although the timer is due again after each tick";

  // The drain picks up this message, and its handler needs two more ticks to return. If the limit
  // of one tick also bound the inner loop, it would wait without end. Reaching exactly 3 shows
  // that the drain adds no tick of its own.
  WinPostMsg(w, UM_WAIT_FOR_TICKS, nullptr, nullptr);
  pm::win::dispatchPending();
  EXPECT_EQ(slowTicks, 3) << "a loop that waits, inside a drain, still gets its timer ticks";
  WinDestroyWindow(w);
}

TEST_F(WindowsTest, CrossThreadSendsRunOnTheOwnerAndServeSendsBack) {
  HWND mine = make();
  std::promise<ULONG> answer;
  auto got = answer.get_future();
  // The worker sends to our window; our handler sends back to the worker's
  // window while the worker still waits for its own send.
  Worker worker([&](HWND own, std::shared_future<void>) {
    // The worker stays inside this send until the main thread answers. Meanwhile it must serve the
    // UM_ADD coming back to its own window, or both threads would wait for each other.
    answer.set_value(LONGFROMMR(WinSendMsg(mine, UM_CALLBACK, MPFROMLONG(own), nullptr)));
  });
  // Serve sends until the answer is in.
  while (got.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    QMSG q;
    // Peeking lets messages sent by other threads run here, though nothing is taken from the
    // queue. The main thread cannot simply block on the future, since the worker's send would then
    // go unserved.
    WinPeekMsg(hab, &q, 0, 0, 0, PM_NOREMOVE);
    std::this_thread::yield();
  }
  // The sum is computed on the worker, returned to the handler here, and returned again to the
  // worker as the answer to its first send.
  EXPECT_EQ(got.get(), 42u);
  auto e = takeEvents({UM_CALLBACK, UM_ADD});
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].msg, UM_CALLBACK);
  EXPECT_EQ(e[0].thread, std::this_thread::get_id()) << "a sent message runs on its window's thread";
  EXPECT_EQ(e[1].msg, UM_ADD);
  EXPECT_EQ(e[1].hwnd, worker.hwnd);
  EXPECT_EQ(e[1].thread, worker.thread.get_id());
  WinDestroyWindow(mine);
}

TEST_F(WindowsTest, PostsFromAnotherThreadArriveInOrder) {
  HWND mine = make();
  Worker worker([&](HWND, std::shared_future<void>) {
    for (ULONG i = 0; i < 100; ++i) WinPostMsg(mine, WM_USER + 10, MPFROMLONG(i), nullptr);
    // The quit comes from the same thread, behind the hundred posts, so the loop below sees all of
    // them before it ends.
    WinPostMsg(mine, WM_QUIT, nullptr, nullptr);
  });
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  // Filtered, because the worker's body ends on its own and the destruction of its window may be
  // recorded as well.
  auto e = takeEvents({WM_USER + 10});
  ASSERT_EQ(e.size(), 100u);
  for (ULONG i = 0; i < 100; ++i) EXPECT_EQ(e[i].mp1, i);
  WinDestroyWindow(mine);
}

class UnansweredSendTest : public ExpectFailureTest {
 protected:
  // Time limits of well under a second, so the test finishes far inside the five seconds it
  // allows.
  pm::driver::Options options() override {
    return pm::driver::Options{std::chrono::milliseconds(400), std::chrono::milliseconds(200)};
  }
};

TEST_F(UnansweredSendTest, ASendToABlockedThreadIsReportedInsteadOfHanging) {
  // This fixture does not derive from WindowsTest, so the class that the worker's window needs is
  // registered here.
  ASSERT_TRUE(WinRegisterClass(hab, "RECORDER", recorderProc, 0, 2 * sizeof(PVOID)));
  // The worker blocks outside its message loop until released.
  Worker worker([](HWND, std::shared_future<void> done) { done.wait(); });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WinSendMsg(worker.hwnd, UM_ADD, MPFROMLONG(1), MPFROMLONG(1)), nullptr);
  // A generous bound: it tells a send that gives up from one that hangs, without depending on
  // exact timing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(WinGetLastError(hab), PMERR_SEND_TIMED_OUT);
  // The timeout is reported once as a failure, besides the null result and the error code that the
  // sender gets.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("not answered"), std::string::npos) << failures[0];
}

TEST_F(WindowsTest, AQueueDestroyedWithSendsWaitingReleasesTheSenders) {
  std::promise<void> sent;
  auto sentFuture = sent.get_future();
  Worker worker([&](HWND, std::shared_future<void>) {
    // Leave the send unserved until it is queued, then end the queue.
    sentFuture.wait();
    // The signal comes just before the send, so this pause gives the sender time to get into
    // WinSendMsg. The worker serves nothing while it sleeps, and then returns, which ends its
    // window and queue with the message still waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  // The send blocks, so it gets a thread of its own, and the join shows that it was released.
  std::thread sender([&] {
    sent.set_value();
    EXPECT_EQ(WinSendMsg(worker.hwnd, UM_ADD, MPFROMLONG(1), MPFROMLONG(1)), nullptr);
  });
  sender.join();  // returns once the worker's queue is gone, not after a timeout
  EXPECT_TRUE(takeEvents({UM_ADD}).empty()) << "the message was never handled";
}

}  // namespace
