// Message queues, anchor blocks, sending, posting and the message loops.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pm/dos.h"
#include "pm/driver.h"
#include "window/core/state.h"

namespace pm::win::core {

namespace {

constexpr std::uint32_t kFirstSlot = 3;  // 1 desktop, 2 object window

std::mutex& queuesMutex() {
  static std::mutex m;
  return m;
}
// Weak pointers, so this list does not keep a queue alive; WinCreateMsgQueue prunes the expired
// ones. Guarded by queuesMutex.
std::vector<std::weak_ptr<Queue>>& queues() {
  static std::vector<std::weak_ptr<Queue>> q;
  return q;
}
// Both counters start at 1 because 0 stands for "no handle".
std::atomic<HMQ> nextHmq{1};
std::atomic<HAB> nextHab{1};

// A local static, so a StartupRegistration built during static initialization of another file
// finds the vector already constructed.
std::vector<StartupHook>& startupHooks() {
  static std::vector<StartupHook> hooks;
  return hooks;
}

// A range of 0 to 0 accepts every message. With first 10 and last 5 the range wraps: 10 and above
// or 5 and below match, 6 to 9 do not.
bool matches(const QMSG& m, HWND hwndFilter, ULONG first, ULONG last) {
  if (hwndFilter && m.hwnd != hwndFilter) return false;
  if (first == 0 && last == 0) return true;
  if (first <= last) return m.msg >= first && m.msg <= last;
  return m.msg >= first || m.msg <= last;  // wrapped range: everything but the gap
}

ULONG nowMs() {
  using namespace std::chrono;
  return static_cast<ULONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Posts WM_TIMER for every timer that is due (by `dueBy` at the latest);
// returns the next deadline.
std::optional<std::chrono::steady_clock::time_point> fireTimers(
    Queue& q, std::optional<std::chrono::steady_clock::time_point> dueBy) {
  const auto now = std::chrono::steady_clock::now();
  // The caller holds q.m. A dueBy in the past holds back timers that fell due after it, which is
  // how dispatchPending avoids serving a fast timer forever.
  const auto until = dueBy ? std::min(now, *dueBy) : now;
  std::optional<std::chrono::steady_clock::time_point> next;
  for (auto& t : q.timers) {
    // A timer has at most one WM_TIMER outstanding, and missed periods are not made up: with a
    // period of 100 ms, due at 1000 and checked at 1350, it posts once and is next due at 1450.
    if (!t.pending && t.due <= until) {
      q.posted.push_back(QMSG{t.hwnd, WM_TIMER, MPFROMLONG(t.id), nullptr, nowMs(), {0, 0}});
      t.pending = true;
      t.due = now + t.period;
    }
    // A pending timer sets no deadline; it counts again once nextMessage has removed its message.
    if (!t.pending && (!next || t.due < *next)) next = t.due;
  }
  return next;
}

}  // namespace

// ---------------------------------------------------------------------------
// The table.

Table& Table::get() {
  static Table* table = new Table();  // never destroyed: threads may outlive static destruction
  return *table;
}

Table::Table() { slots_.resize(kFirstSlot); }

// The caller holds the table mutex, and the pointer is good only while it does. An ordinary handle
// has the top bit set, then 15 bits of generation and 16 bits of slot: 0x80020005 is slot 5,
// generation 2, and is no longer found once that slot has moved on to generation 3.
Window* Table::find(HWND hwnd) {
  std::uint32_t slot;
  std::uint16_t gen;
  if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
    slot = hwnd;
    gen = 0;
  } else if (hwnd & 0x80000000u) {
    slot = hwnd & 0xFFFF;
    gen = static_cast<std::uint16_t>((hwnd >> 16) & 0x7FFF);
    // The reserved slots are reached only through their own plain handles, so 0x80000001 does not
    // name the desktop.
    if (slot < kFirstSlot) return nullptr;
  } else {
    return nullptr;
  }
  if (slot >= slots_.size() || !slots_[slot].window || slots_[slot].generation != gen) return nullptr;
  return slots_[slot].window.get();
}

Window& Table::add(std::unique_ptr<Window> w) {
  std::uint32_t slot;
  if (w->hwnd == HWND_DESKTOP || w->hwnd == HWND_OBJECT) {
    slot = w->hwnd;
  } else {
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<std::uint32_t>(slots_.size());
      if (slot > 0xFFFF) std::abort();  // more than 65 000 windows alive
      slots_.emplace_back();
    }
    // The slot's current generation goes into the handle: slot 3, never used before, gives
    // 0x80000003, and after one removal 0x80010003.
    w->hwnd = 0x80000000u | (static_cast<ULONG>(slots_[slot].generation) << 16) | slot;
  }
  slots_[slot].window = std::move(w);
  return *slots_[slot].window;
}

void Table::remove(HWND hwnd) {
  if (!find(hwnd) || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return;
  const std::uint32_t slot = hwnd & 0xFFFF;
  slots_[slot].window.reset();
  // Makes every handle given out for the old window invalid. The number wraps within 15 bits, so a
  // value comes round again after 32768 removals from the same slot.
  slots_[slot].generation = static_cast<std::uint16_t>((slots_[slot].generation + 1) & 0x7FFF);
  free_.insert(free_.begin(), slot);  // reuse the oldest slot last
}

// Only handles are returned, the desktop and object window included. Look each up again with find,
// as a window may go in the meantime.
std::vector<HWND> Table::all() {
  std::vector<HWND> out;
  for (auto& s : slots_)
    if (s.window) out.push_back(s.window->hwnd);
  return out;
}

// Names are compared in upper case. The shared pointer keeps the class usable after the table
// mutex is released.
std::shared_ptr<const WindowClass> Table::findClass(std::string_view name) {
  auto it = classes_.find(pm::text::upper(name));
  return it == classes_.end() ? nullptr : it->second;
}

// A class of the same name is replaced in the table; holders of the old pointer keep the old
// class.
void Table::addClass(std::shared_ptr<const WindowClass> cls) { classes_[pm::text::upper(cls->name)] = std::move(cls); }

// ---------------------------------------------------------------------------

void closeQueue(Queue& q) {
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard lock(q.m);
    // Set under the same lock as the clearing, so that no post or send that checks alive can add a
    // message afterwards.
    q.alive = false;
    orphans.swap(q.sent);
    q.posted.clear();
    q.timers.clear();
  }
  pm::driver::detail::queueClosed(q.thread);
  // Releases the threads still waiting for an answer; their result is left as it was. This runs
  // after q.m is released because a waiter may be another thread's queue with a mutex of its own.
  for (auto& sm : orphans) {
    {
      std::lock_guard lock(sm->waiter->m);
      sm->done = true;
    }
    sm->waiter->cv.notify_all();
  }
}

// A thread that ends without WinDestroyMsgQueue still closes its queue, or senders would wait for
// it forever.
ThreadState::~ThreadState() {
  if (queue) closeQueue(*queue);
}

ThreadState& thread() {
  thread_local ThreadState state;
  return state;
}

void setError(ERRORID e) { thread().lastError = e; }

void setThreadFocus(HWND focus) {
  auto& t = thread();
  t.focus = focus;
  if (t.queue) {
    // The queue can be reached from other threads, so its copy of the focus is written under its
    // mutex; t.focus belongs to this thread alone.
    std::lock_guard lock(t.queue->m);
    t.queue->focus = focus;
  }
}

void ensureStarted() {
  static std::once_flag once;
  std::call_once(once, [] {
    {
      std::lock_guard lock(Table::get().mutex());
      // These two get no queue, so WinSendMsg runs their procedure in the thread of the sender.
      for (HWND h : {HWND_DESKTOP, HWND_OBJECT}) {
        auto w = std::make_unique<Window>();
        w->hwnd = h;
        w->style = WS_VISIBLE;
        w->cx = 1024;
        w->cy = 768;
        w->proc = WinDefWindowProc;
        Table::get().add(std::move(w));
      }
    }
    registerCoreClasses();
    registerHelpClass();
    pm::dos::setProgramStartObserver(journalProgramStart);
    // The hooks run last, when the base windows and the classes exist.
    for (StartupHook hook : startupHooks()) hook();
  });
}

std::shared_ptr<Queue> queueOf(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  return w ? w->queue : nullptr;
}

std::shared_ptr<Queue> queueOfThread(std::thread::id id) {
  std::lock_guard lock(queuesMutex());
  for (auto& weak : queues())
    if (auto q = weak.lock(); q && q->thread == id) return q;
  return nullptr;
}

void wakeThread(std::thread::id id) {
  if (auto q = queueOfThread(id)) {
    std::lock_guard lock(q->m);
    // nextMessage compares this counter to tell a real wake-up from a spurious one, so a notify
    // alone would not restart its idle time.
    ++q->activity;
    q->cv.notify_all();
  }
}

void wakeAllThreads() {
  std::vector<std::shared_ptr<Queue>> all;
  {
    // Collects the queues first, so queuesMutex is not held while each queue's own mutex is taken.
    std::lock_guard lock(queuesMutex());
    for (auto& weak : queues())
      if (auto q = weak.lock()) all.push_back(q);
  }
  for (auto& q : all) {
    std::lock_guard lock(q->m);
    ++q->activity;
    q->cv.notify_all();
  }
}

MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return nullptr;
    }
    // Copied out so that the procedure runs without the table mutex; it may itself create, destroy
    // or look up windows.
    proc = w->proc;
  }
  traceMessage(hwnd, msg, mp1, mp2);
  return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
}

bool serveOneSent(Queue& q) {
  std::shared_ptr<SentMessage> sm;
  {
    std::lock_guard lock(q.m);
    if (q.sent.empty()) return false;
    sm = q.sent.front();
    // Taken off before the handler runs. A nested call then serves the next message, and
    // sendAcross can tell from its absence that this one can no longer be withdrawn.
    q.sent.pop_front();
  }
  // A counter rather than a flag, since a handler may send on and serve another message while it
  // waits.
  ++thread().inSend;
  MRESULT r = callProc(sm->hwnd, sm->msg, sm->mp1, sm->mp2);
  --thread().inSend;
  {
    // Result and done are set under the mutex the sender waits with, so it cannot miss the change
    // or see done without the result.
    std::lock_guard lock(sm->waiter->m);
    sm->result = r;
    sm->done = true;
  }
  sm->waiter->cv.notify_all();
  return true;
}

namespace {

MRESULT sendAcross(const std::shared_ptr<Queue>& target, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto own = thread().queue;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->mp1 = mp1;
  sm->mp2 = mp2;
  // A thread with a queue waits on the queue itself, so an answer and an incoming sent message
  // wake it through the same condition variable. A thread without one gets a waiter of its own.
  sm->waiter = own ? std::static_pointer_cast<Waiter>(own) : std::make_shared<Waiter>();
  {
    std::lock_guard lock(target->m);
    if (!target->alive) return nullptr;
    target->sent.push_back(sm);
    ++target->activity;
  }
  target->cv.notify_all();

  // The time limit applies only during a driver session; otherwise the send waits as long as the
  // handler takes.
  const bool armed = driverSessionActive();
  const auto deadline = std::chrono::steady_clock::now() + driverSendTimeout();
  bool reported = false;
  for (;;) {
    if (own) {
      // Serving our own sent messages while waiting keeps two threads that send to each other from
      // blocking for good.
      while (serveOneSent(*own)) {}
    }
    std::unique_lock lock(sm->waiter->m);
    if (sm->done) return sm->result;
    // Here sm->waiter is our own queue, so the lock already held also guards own->sent.
    if (own && !own->sent.empty()) continue;
    if (armed && !reported) {
      if (sm->waiter->cv.wait_until(lock, deadline) == std::cv_status::timeout && !sm->done &&
          (!own || own->sent.empty())) {
        lock.unlock();
        // Withdraw the message while it still waits: its parameters may point
        // into this caller's frame. Once its handler runs, the send must wait.
        bool withdrawn = false;
        {
          std::lock_guard tlock(target->m);
          auto it = std::find(target->sent.begin(), target->sent.end(), sm);
          if (it != target->sent.end()) {
            target->sent.erase(it);
            withdrawn = true;
          }
        }
        // Reported once. If the handler is already running, the loop goes on waiting without a
        // deadline and returns its result when it finishes.
        reported = true;
        setError(PMERR_SEND_TIMED_OUT);
        pm::driver::fail("a message " + std::to_string(msg) + " sent to window " + std::to_string(hwnd) +
                         (withdrawn ? " of another thread was not answered in time (is that thread blocked "
                                      "outside its loop?)"
                                    : " of another thread is still being handled after the time allowed"));
        if (withdrawn) return nullptr;
      }
    } else {
      sm->waiter->cv.wait(lock);
    }
  }
}

}  // namespace

namespace {
// The innermost modal window of the thread was dismissed or destroyed.
bool innermostModalEnded() {
  auto& stack = thread().modalStack;
  // With no modal window there is nothing that could have ended.
  if (stack.empty()) return false;
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(stack.back());
  return !w || w->dismissed;
}
}  // namespace

// Each pass serves sent messages, then looks for a matching posted one, then offers the driver's
// script a turn, and only then waits. Modal callers get Empty even from a blocking call, whenever
// they should check their dialog again.
NextResult nextMessage(QMSG& out, HWND hwndFilter, ULONG first, ULONG last, bool block, bool remove, bool modal,
                       std::optional<std::chrono::steady_clock::time_point> timersDueBy) {
  auto q = thread().queue;
  if (!q) {
    setError(PMERR_NO_MSG_QUEUE);
    return NextResult::Abort;
  }
  auto& ts = thread();
  // After a timer message the idle start is kept from the previous call; otherwise a repeating
  // timer would push the idle deadline ahead forever.
  if (!ts.lastWasTimer) ts.idleSince = std::chrono::steady_clock::now();
  auto& idleSince = ts.idleSince;
  std::uint64_t seenActivity = 0;
  {
    std::lock_guard lock(q->m);
    seenActivity = q->activity;
  }
  // Timer messages come after everything else: a person's input (the
  // driver's scripts) goes first, also when a timer is always due again.
  bool scriptsAsked = false;
  for (;;) {
    while (serveOneSent(*q)) idleSince = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> nextTimer;
    bool timerWaits = false;
    {
      std::lock_guard lock(q->m);
      nextTimer = fireTimers(*q, timersDueBy);
      auto it = std::find_if(q->posted.begin(), q->posted.end(),
                             [&](const QMSG& m) { return matches(m, hwndFilter, first, last); });
      // When the first match of a blocking call is a timer, it is held back once so that a script
      // can run first. scriptsAsked lets it through on the next pass if no script ran; without
      // that flag the loop would never deliver it.
      timerWaits = it != q->posted.end() && it->msg == WM_TIMER && block && !scriptsAsked;
      if (it != q->posted.end() && !timerWaits) {
        out = *it;
        ts.lastWasTimer = out.msg == WM_TIMER;
        if (remove) {
          // Taking the message out lets the timer fire again. A peek that leaves it queued also
          // leaves the timer pending, so no second message piles up.
          if (out.msg == WM_TIMER)
            for (auto& t : q->timers)
              if (t.hwnd == out.hwnd && t.id == LONGFROMMP(out.mp1)) t.pending = false;
          q->posted.erase(it);
        }
        return NextResult::Message;
      }
      if (!timerWaits && !q->sent.empty()) continue;
    }
    if (timerWaits) {
      scriptsAsked = true;
      if (!(modal && innermostModalEnded()) && !driverAborting() && pm::driver::detail::runIdleScript()) {
        scriptsAsked = false;
        idleSince = std::chrono::steady_clock::now();
        if (modal) return NextResult::Empty;  // the loop looks at its dialog again
      }
      continue;
    }
    if (!block) return NextResult::Empty;
    if (modal && innermostModalEnded()) return NextResult::Empty;
    if (driverAborting()) return NextResult::Abort;
    if (pm::driver::detail::runIdleScript()) {
      idleSince = std::chrono::steady_clock::now();
      if (modal) return NextResult::Empty;  // the loop looks at its dialog again
      continue;
    }
    // Asked again because the script that just ran may itself have caused the abort.
    if (driverAborting()) return NextResult::Abort;

    const bool armed = driverSessionActive();
    std::unique_lock lock(q->m);
    // The lock was released since the last look. Checking again under the lock that the wait gives
    // up closes the gap in which a message could arrive unnoticed.
    if (!q->posted.empty() || !q->sent.empty()) continue;
    // Something happened on the queue since the last look, so the idle time starts afresh and
    // another pass is made before waiting.
    if (q->activity != seenActivity) {
      seenActivity = q->activity;
      idleSince = std::chrono::steady_clock::now();
      continue;
    }
    std::optional<std::chrono::steady_clock::time_point> until = nextTimer;
    if (armed) {
      const auto idleDeadline = idleSince + driverIdleTimeout();
      if (std::chrono::steady_clock::now() >= idleDeadline) {
        lock.unlock();
        driverIdleFailure(modal ? currentModal() : 0);
        return NextResult::Abort;
      }
      // Sleeps until the earlier of the two: with a timer due in 200 ms and the idle limit 5 s
      // away, it wakes after 200 ms and goes round again.
      if (!until || idleDeadline < *until) until = idleDeadline;
    }
    if (until)
      q->cv.wait_until(lock, *until);
    else
      q->cv.wait(lock);
  }
}

void dropMessagesFor(HWND hwnd) {
  auto q = queueOf(hwnd);
  if (!q) return;
  // Only posted messages are dropped. A sent one stays, so its sender is still answered, with null
  // once the window is gone.
  std::lock_guard lock(q->m);
  std::erase_if(q->posted, [&](const QMSG& m) { return m.hwnd == hwnd; });
}

bool postPaint(HWND hwnd) {
  auto q = queueOf(hwnd);
  if (!q) return false;
  {
    std::lock_guard lock(q->m);
    if (!q->alive) return false;
    auto pending = [&](const QMSG& m) { return m.hwnd == hwnd && m.msg == WM_PAINT; };
    // Repaints are merged: while a WM_PAINT for the window waits, another request adds nothing and
    // still succeeds.
    if (std::any_of(q->posted.begin(), q->posted.end(), pending)) return true;
    q->posted.push_back(QMSG{hwnd, WM_PAINT, nullptr, nullptr, 0, {0, 0}});
    ++q->activity;
  }
  q->cv.notify_all();
  return true;
}

// Removes the waiting WM_PAINT and tells whether there was one, so the caller can paint at once
// without a second paint following.
bool takePendingPaint(HWND hwnd) {
  auto q = queueOf(hwnd);
  if (!q) return false;
  std::lock_guard lock(q->m);
  return std::erase_if(q->posted, [&](const QMSG& m) { return m.hwnd == hwnd && m.msg == WM_PAINT; }) > 0;
}

void dropTimersFor(HWND hwnd) {
  auto q = queueOf(hwnd);
  if (!q) return;
  std::lock_guard lock(q->m);
  // A WM_TIMER already queued stays behind; WinDispatchMsg discards it because the timer no longer
  // exists.
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace pm::win::core

namespace pm::win {

// Has an effect only before the first ensureStarted, which runs the hooks once.
StartupRegistration::StartupRegistration(StartupHook hook) { core::startupHooks().push_back(hook); }

void dispatchPending() {
  using namespace core;
  // What is pending and what it causes, but each timer once.
  const auto began = std::chrono::steady_clock::now();
  QMSG m;
  // Passing began as the limit keeps this finite: a 10 ms timer served once is due again only
  // after began, so it waits for a later call.
  while (nextMessage(m, 0, 0, 0, false, true, false, began) == NextResult::Message) {
    if (m.msg == WM_QUIT) {
      // Put back for the message loop outside, which would otherwise never learn that it should
      // end.
      WinPostMsg(0, WM_QUIT, m.mp1, m.mp2);
      return;
    }
    WinDispatchMsg(thread().hab, &m);
  }
}

}  // namespace pm::win

using namespace pm::win::core;

HAB WinInitialize(ULONG) {
  ensureStarted();
  auto& t = thread();
  if (!t.hab) t.hab = nextHab++;
  return t.hab;
}

BOOL WinTerminate(HAB hab) {
  auto& t = thread();
  if (hab != t.hab || !hab) return FALSE;
  if (t.queue) WinDestroyMsgQueue(t.queue->hmq);
  t.hab = 0;
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
  ensureStarted();
  auto& t = thread();
  // A thread that skipped WinInitialize takes over the given anchor block, or gets a new one when
  // that is 0.
  if (!t.hab) t.hab = hab ? hab : nextHab++;
  if (t.queue) {
    setError(PMERR_MSG_QUEUE_ALREADY_EXISTS);
    return 0;
  }
  auto q = std::make_shared<Queue>();
  q->hmq = nextHmq++;
  q->hab = t.hab;
  q->thread = std::this_thread::get_id();
  {
    std::lock_guard lock(queuesMutex());
    std::erase_if(queues(), [](const std::weak_ptr<Queue>& w) { return w.expired(); });
    queues().push_back(q);
  }
  t.queue = q;
  pm::driver::detail::queueOpened(q->thread);
  return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  auto& t = thread();
  if (!t.queue || t.queue->hmq != hmq) return FALSE;
  // The thread's windows go with its queue.
  std::vector<HWND> mine;
  {
    std::lock_guard lock(Table::get().mutex());
    for (HWND h : Table::get().all()) {
      Window* w = Table::get().find(h);
      // Only top-level windows are collected, as children are destroyed with their parents. The
      // list is built first because destroying windows changes the table.
      if (w->queue == t.queue && (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT || !w->parent))
        mine.push_back(h);
    }
  }
  for (HWND h : mine) WinDestroyWindow(h);
  // Closed after the windows are destroyed, so their procedures can still use the queue while they
  // shut down.
  closeQueue(*t.queue);
  t.queue.reset();
  setThreadFocus(0);
  t.modalStack.clear();
  return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  if (!w) return 0;
  // The desktop and object window belong to no queue; they answer with the anchor block of the
  // caller.
  if (!w->queue) return thread().hab;
  return w->queue->hab;
}

ERRORID WinGetLastError(HAB) {
  ERRORID e = thread().lastError;
  // Reading the error clears it, so a second call returns 0.
  thread().lastError = 0;
  return e;
}

BOOL WinGetMsg(HAB, QMSG* pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
  if (!pqmsg) return FALSE;
  switch (nextMessage(*pqmsg, hwndFilter, first, last, true, true, false)) {
    case NextResult::Message:
      return pqmsg->msg != WM_QUIT;
    // Without a message to return, a WM_QUIT is made up, so an ordinary message loop ends when the
    // driver aborts.
    default:
      *pqmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}};
      return FALSE;
  }
}

BOOL WinPeekMsg(HAB, QMSG* pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
  if (!pqmsg) return FALSE;
  return nextMessage(*pqmsg, hwndFilter, first, last, false, (fl & PM_REMOVE) != 0, false) == NextResult::Message
             ? TRUE
             : FALSE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
  if (!pqmsg || !pqmsg->hwnd) return nullptr;
  if (pqmsg->msg == WM_TIMER) {
    // A timer stopped after its message was queued delivers nothing.
    auto q = queueOf(pqmsg->hwnd);
    if (!q) return nullptr;
    // Held only for the check and released before the procedure runs, which may start or stop
    // timers itself.
    std::lock_guard lock(q->m);
    bool live = std::any_of(q->timers.begin(), q->timers.end(),
                            [&](const Timer& t) { return t.hwnd == pqmsg->hwnd && t.id == LONGFROMMP(pqmsg->mp1); });
    if (!live) return nullptr;
  }
  return callProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> target;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return nullptr;
    }
    target = w->queue;
  }
  // A window of this thread, or one without a queue, is called directly; queueing to ourselves
  // would mean waiting for our own answer.
  if (!target || target->thread == std::this_thread::get_id()) return callProc(hwnd, msg, mp1, mp2);
  return sendAcross(target, hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> q;
  // Handle 0 posts to the caller's own queue. WinDispatchMsg ignores such messages, so the loop
  // has to handle them itself.
  if (!hwnd) {
    q = thread().queue;
  } else {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return FALSE;
    }
    q = w->queue;
  }
  if (!q) {
    setError(PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  {
    std::lock_guard lock(q->m);
    if (!q->alive) return FALSE;
    q->posted.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}});
    ++q->activity;
  }
  q->cv.notify_all();
  return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(queuesMutex());
    for (auto& weak : queues())
      if (auto s = weak.lock(); s && s->hmq == hmq) q = s;
  }
  if (!q) return FALSE;
  {
    std::lock_guard lock(q->m);
    if (!q->alive) return FALSE;
    q->posted.push_back(QMSG{0, msg, mp1, mp2, 0, {0, 0}});
    ++q->activity;
  }
  q->cv.notify_all();
  return TRUE;
}

// Counts only messages served for a waiting sender through serveOneSent; a send within the same
// thread does not raise it.
BOOL WinInSendMsg(HAB) { return thread().inSend > 0 ? TRUE : FALSE; }

HMQ WinQueryWindowQueue(HWND hwnd) {
  auto q = queueOf(hwnd);
  return q ? q->hmq : 0;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
  auto q = hwnd ? queueOf(hwnd) : thread().queue;
  if (!q) return 0;
  std::lock_guard lock(q->m);
  // A timeout of 0 becomes 1 ms; a period of 0 would make the timer due again at once.
  auto period = std::chrono::milliseconds(std::max<ULONG>(dtTimeout, 1));
  for (auto& t : q->timers)
    if (t.hwnd == hwnd && t.id == idTimer) {
      // Starting a timer with the same window and id restarts it with the new period instead of
      // adding a second one.
      t.period = period;
      t.due = std::chrono::steady_clock::now() + period;
      return idTimer;
    }
  q->timers.push_back(Timer{hwnd, idTimer, period, std::chrono::steady_clock::now() + period, false});
  // Wakes a thread already waiting, so that it works out its deadline again with this timer
  // included. activity is left alone, so its idle time keeps running.
  q->cv.notify_all();
  return idTimer;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
  auto q = hwnd ? queueOf(hwnd) : thread().queue;
  if (!q) return FALSE;
  std::lock_guard lock(q->m);
  auto n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
  return n ? TRUE : FALSE;
}
