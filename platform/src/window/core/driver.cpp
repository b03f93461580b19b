// The user driver: sessions, scripts run by idle loops, a person's actions
// through the input path, read-back, the journal and message tracing.
#include "pm/driver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "pm/win_controls.h"
#include "window/core/state.h"

namespace pm::driver {

namespace {

// Decides which fields of a Script are filled in, when runnable lets it start and which callback
// runIdleScript calls.
enum class ScriptKind { Dialog, DialogTitled, MessageBox, Idle, Condition, Input };

// One queued step. Only the fields that belong to its kind are set; the rest keep their defaults,
// so ready may be called only for Condition, box only for MessageBox, and so on.
struct Script {
  ScriptKind kind = ScriptKind::Idle;
  ULONG templateId = 0;
  std::string title;
  DialogAction dialog;
  MessageBoxAction box;
  IdleAction idle;
  IdleAction dropped;  // input: what the thread's end does instead
  std::function<bool(const ModalView&)> ready;

  std::string describe() const {
    switch (kind) {
      case ScriptKind::Dialog:
        return "a script waiting for dialog " + std::to_string(templateId);
      case ScriptKind::DialogTitled:
        return "a script waiting for the dialog titled \"" + title + "\"";
      case ScriptKind::MessageBox:
        return "a script waiting for a message box";
      case ScriptKind::Idle:
        return "an idle script";
      case ScriptKind::Input:
        return "input for a window";
      // onCondition stores its waitsFor text in title, so that text stands alone here. With "the
      // list to fill", an unfinished session reports "the list to fill never ran".
      case ScriptKind::Condition:
        return title;
    }
    return "a script";
  }
};

// State shared by all threads, guarded by m. The mutex is not recursive: code holding it must not
// call fail, queue or anything else here that locks the session.
struct SessionState {
  std::mutex m;
  bool active = false;
  // Goes up when a session starts and again when it ends, so a thread's mark from an earlier
  // failure cannot match a later session.
  std::uint64_t generation = 0;
  FailureHandler handler;
  Options options;
  std::vector<std::string> failures;
  // One first-in, first-out list per thread, plus one under kAnyThread. Only the front of a list
  // is ever looked at, so a script that cannot run yet holds back those behind it.
  std::map<std::thread::id, std::deque<Script>> scripts;
  // Kept up by queueOpened and queueClosed, not by sessions. The Session constructor leaves it
  // alone, because message queues may be older than the session.
  std::set<std::thread::id> queued;  // threads with a message queue: those that take input
};

// Allocated once and never destroyed, so a thread still running while the process exits can go on
// locking it.
SessionState& session() {
  static SessionState* s = new SessionState();
  return *s;
}

// Each kind of event has its own list, and order ties them together by kind and index. A beep, a
// message box and a beep give order Beep 0, MessageBox 0, Beep 1. Both pushes must happen under
// one lock, or the indexes stop matching.
struct JournalState {
  std::mutex m;
  std::vector<MessageBoxRecord> boxes;
  std::vector<HelpRecord> help;
  std::vector<ULONG> alarms;
  std::vector<std::pair<ULONG, ULONG>> beeps;
  std::vector<HPOINTER> pointers;
  std::vector<NoteRecord> notes;
  std::vector<JournalEntry> order;
  std::map<HWND, std::vector<TracedMessage>> traces;
};

JournalState& journal() {
  static JournalState* j = new JournalState();
  return *j;
}
// Equals the number of entries in traces. It changes only with the journal locked, but
// traceMessage reads it without the lock to leave early when nothing is traced.
std::atomic<int> tracedCount{0};

// Generation of the session in which this thread last failed. Being per thread, it makes only the
// failing thread's loops abort. Zero matches no session, since the first one has generation 1.
thread_local std::uint64_t abortedGeneration = 0;

// Appends the script, then wakes the loops that could run it. The wake comes after the push and
// outside the lock, so a woken loop finds the script and does not block on the mutex.
void queue(std::thread::id thread, Script s) {
  {
    std::lock_guard lock(session().m);
    session().scripts[thread].push_back(std::move(s));
  }
  if (thread == kAnyThread)
    pm::win::core::wakeAllThreads();
  else
    pm::win::core::wakeThread(thread);
}

void pump() { pm::win::dispatchPending(); }

// Names a window for failure texts. The message box test comes before the template id, so a box is
// called a box whatever id it reports.
std::string windowName(HWND hwnd) {
  char title[128] = "";
  WinQueryWindowText(hwnd, sizeof title, title);
  ULONG id = pm::win::dialogTemplateId(hwnd);
  if (pm::win::core::messageBoxView(hwnd)) return std::string("message box \"") + title + "\"";
  if (id) return "dialog " + std::to_string(id) + " \"" + title + "\"";
  return "window " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)) + " \"" + title + "\"";
}

std::string controlName(HWND hwnd) { return "control " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)); }

}  // namespace

// Starts from empty failures, scripts and journal. clearJournal takes the journal lock while the
// session lock is held, so code holding the journal lock must never ask for the session lock.
Session::Session(FailureHandler onFailure, Options options) {
  pm::win::core::ensureStarted();
  std::lock_guard lock(session().m);
  session().active = true;
  ++session().generation;
  session().handler = std::move(onFailure);
  session().options = options;
  session().failures.clear();
  session().scripts.clear();
  clearJournal();
}

Session::~Session() {
  // Descriptions are collected under the lock and reported after it is released, because fail
  // takes the same mutex. The session must still be active at that point, as fail ends the process
  // without one.
  std::vector<std::string> leftovers;
  {
    std::lock_guard lock(session().m);
    for (auto& [thread, list] : session().scripts)
      for (auto& s : list) leftovers.push_back(s.describe() + " never ran");
  }
  for (auto& l : leftovers) fail(l);
  std::lock_guard lock(session().m);
  session().active = false;
  // Retires this generation, so threads that failed in this session are no longer told to abort
  // their loops.
  ++session().generation;
  session().handler = nullptr;
  session().scripts.clear();
}

std::vector<std::string> Session::failures() const {
  std::lock_guard lock(session().m);
  return session().failures;
}

bool sessionActive() {
  std::lock_guard lock(session().m);
  return session().active;
}

// Records the failure, marks the calling thread so that its loops abort, then tells the handler.
// It returns normally unless the handler throws, so callers must still leave their own function or
// use a harmless value.
void fail(const std::string& message) {
  FailureHandler handler;
  {
    std::lock_guard lock(session().m);
    // With no session there is nobody to report to, so the message goes to stderr and the process
    // stops.
    if (!session().active) {
      std::fprintf(stderr, "user driver: %s\n", message.c_str());
      std::abort();
    }
    session().failures.push_back(message);
    // The handler is copied and called after the lock is released, so it may itself use the
    // driver, for example to read failures().
    handler = session().handler;
    abortedGeneration = session().generation;
  }
  if (handler) handler(message);
}

// ---------------------------------------------------------------------------
// Scripts.

void onDialog(ULONG templateId, DialogAction action, std::thread::id thread) {
  Script s;
  s.kind = ScriptKind::Dialog;
  s.templateId = templateId;
  s.dialog = std::move(action);
  queue(thread, std::move(s));
}

void onDialogTitled(std::string title, DialogAction action, std::thread::id thread) {
  Script s;
  s.kind = ScriptKind::DialogTitled;
  s.title = std::move(title);
  s.dialog = std::move(action);
  queue(thread, std::move(s));
}

void onMessageBox(MessageBoxAction action, std::thread::id thread) {
  Script s;
  s.kind = ScriptKind::MessageBox;
  s.box = std::move(action);
  queue(thread, std::move(s));
}

// The answer is checked only when the box is up: runIdleScript reports a failure if the box has no
// such button.
void answerMessageBox(ULONG answer, std::thread::id thread) {
  onMessageBox([answer](const MessageBoxView&) { return answer; }, thread);
}

std::optional<MessageBoxView> messageBoxOf(HWND hwnd) { return pm::win::core::messageBoxView(hwnd); }

void onIdle(IdleAction action, std::thread::id thread) {
  Script s;
  s.kind = ScriptKind::Idle;
  s.idle = std::move(action);
  queue(thread, std::move(s));
}

// Queues input only for a thread that has a message queue. On false, neither action nor dropped is
// kept or called, and the caller has to deal with the input itself.
bool onInput(IdleAction action, std::thread::id thread, IdleAction dropped) {
  Script s;
  s.kind = ScriptKind::Input;
  s.idle = std::move(action);
  s.dropped = std::move(dropped);
  {
    std::lock_guard lock(session().m);
    // The test and the push share one lock with queueClosed. Input is therefore either refused
    // here or found and dropped there; it cannot slip in after the queue has gone.
    if (!session().queued.count(thread)) return false;
    session().scripts[thread].push_back(std::move(s));
  }
  pm::win::core::wakeThread(thread);
  return true;
}

// The ready predicate is called with the session locked, possibly many times. It must be quick and
// must not queue scripts, call fail or otherwise lock the session; such work belongs in action,
// which runs unlocked.
void onCondition(std::function<bool(const ModalView&)> ready, IdleAction action, std::string waitsFor,
                 std::thread::id thread) {
  Script s;
  s.kind = ScriptKind::Condition;
  s.ready = std::move(ready);
  s.idle = std::move(action);
  s.title = std::move(waitsFor);
  queue(thread, std::move(s));
}

// Makes sleeping loops test their front scripts again. Needed when a condition comes to hold
// through something that wakes no loop, such as a variable set by another thread.
void askAgain() { pm::win::core::wakeAllThreads(); }

// Counts only the list under this key: scripts queued for kAnyThread are not included in a
// particular thread's number.
std::size_t pendingScripts(std::thread::id thread) {
  std::lock_guard lock(session().m);
  auto it = session().scripts.find(thread);
  return it == session().scripts.end() ? 0 : it->second.size();
}

namespace detail {

// Tells whether the front script may start, given the innermost modal window. Dialog scripts
// refuse message boxes, so a box that pops up over the expected dialog leaves them waiting. Titles
// must match exactly.
bool runnable(const Script& front, const ModalView& modal) {
  switch (front.kind) {
    case ScriptKind::Idle:
    case ScriptKind::Input:
      return true;
    case ScriptKind::Dialog:
      return modal.hwnd && !modal.messageBox && modal.templateId == front.templateId;
    case ScriptKind::DialogTitled:
      return modal.hwnd && !modal.messageBox && modal.title == front.title;
    case ScriptKind::MessageBox:
      return modal.hwnd && modal.messageBox;
    case ScriptKind::Condition:
      return front.ready(modal);
  }
  return false;
}

// Runs at most one script for the calling thread and returns whether it did. The modal window is
// described first, then a script is taken under the session lock, and the script runs with no lock
// held.
bool runIdleScript() {
  const auto self = std::this_thread::get_id();
  // The title is read from the window's record, not through its procedure,
  // so that looking does not show up in message traces.
  ModalView state;
  state.hwnd = pm::win::currentModal();
  if (state.hwnd) {
    state.templateId = pm::win::dialogTemplateId(state.hwnd);
    state.messageBox = pm::win::core::messageBoxView(state.hwnd).has_value();
    // This lock ends with the if block, before the session lock is taken, so the two are never
    // held together here.
    std::lock_guard lock(pm::win::core::Table::get().mutex());
    if (auto* w = pm::win::core::Table::get().find(state.hwnd)) state.title = w->text;
  }
  const HWND modal = state.hwnd;
  std::optional<Script> script;
  {
    std::lock_guard lock(session().m);
    if (!session().active) return false;
    // The thread's own list goes first. The shared list gets its turn only when the own list is
    // empty or its front cannot run yet.
    for (auto key : {self, kAnyThread}) {
      auto it = session().scripts.find(key);
      if (it == session().scripts.end() || it->second.empty()) continue;
      if (key == kAnyThread && it->second.front().kind == ScriptKind::Idle) continue;
      if (!runnable(it->second.front(), state)) continue;
      // The script leaves the list before it runs. Its action may open a dialog with a loop of its
      // own, which comes back into this function and must find the next script, not this one
      // again.
      script = std::move(it->second.front());
      it->second.pop_front();
      break;
    }
    if (!script) return false;
  }
  switch (script->kind) {
    case ScriptKind::Idle:
    case ScriptKind::Input:
    case ScriptKind::Condition:
      script->idle();
      break;
    case ScriptKind::Dialog:
    case ScriptKind::DialogTitled: {
      Window w(modal);
      script->dialog(w);
      break;
    }
    case ScriptKind::MessageBox: {
      auto view = *pm::win::core::messageBoxView(modal);
      ULONG answer = script->box(view);
      auto buttons = pm::win::core::messageBoxButtons(view.style);
      // An answer without a matching button is reported, but the box is still dismissed, with
      // MBID_ERROR, so that its modal loop ends and the caller gets a result.
      if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
        fail("the message box \"" + view.text + "\" has no button for answer " + std::to_string(answer));
        answer = MBID_ERROR;
      }
      WinDismissDlg(modal, answer);
      break;
    }
  }
  return true;
}

// True only on a thread that called fail during the session now active. Other threads' loops carry
// on.
bool abortLoops() {
  std::lock_guard lock(session().m);
  return session().active && abortedGeneration == session().generation;
}

void queueOpened(std::thread::id thread) {
  std::lock_guard lock(session().m);
  session().queued.insert(thread);
}

// Input for the thread goes with its queue: no loop of the thread is left to
// run it. The other scripts stay, so that a session still tells of those
// that never ran.
void queueClosed(std::thread::id thread) {
  // The dropped callbacks are moved out under the lock and called after it, so they may queue
  // scripts or report failures. Input without such a callback simply disappears.
  std::vector<IdleAction> dropped;
  {
    std::lock_guard lock(session().m);
    session().queued.erase(thread);
    auto it = session().scripts.find(thread);
    if (it != session().scripts.end()) {
      auto& list = it->second;
      for (auto& s : list)
        if (s.kind == ScriptKind::Input && s.dropped) dropped.push_back(std::move(s.dropped));
      std::erase_if(list, [](const Script& s) { return s.kind == ScriptKind::Input; });
    }
  }
  for (auto& d : dropped) d();
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Acting on windows.

Window::Window(HWND hwnd) : hwnd_(hwnd) {
  // A bad handle is reported, but the object is still built around it.
  if (!WinIsWindow(0, hwnd))
    fail("the user driver was given window " + std::to_string(hwnd) + ", which does not exist");
}

// Finds a control by id. A missing one is reported here and gives 0, which callers turn into a
// neutral result without reporting it twice.
HWND Window::item(USHORT id) const {
  HWND h = WinWindowFromID(hwnd_, id);
  if (!h) fail(windowName(hwnd_) + " has no control " + std::to_string(id));
  return h;
}

namespace {

// A person's input reaches a window on its own thread: actions on a window of
// another thread belong in a script queued for that thread.
bool onOwnThread(HWND h, const char* what) {
  // Compares message queues, not thread ids. A thread without a queue owns no windows and is
  // refused.
  auto own = pm::win::core::thread().queue;
  if (own && WinQueryWindowQueue(h) == own->hmq) return true;
  fail(std::string("cannot ") + what + " " + controlName(h) +
       " from this thread: queue a script for the thread that owns it");
  return false;
}

// Checks what a person would need in order to use the control: right thread, visible, enabled. A
// zero handle returns quietly because item has already reported it.
bool canReach(HWND h, const char* what) {
  if (!h) return false;
  if (!onOwnThread(h, what)) return false;
  if (!WinIsWindowVisible(h)) {
    fail(std::string("cannot ") + what + " " + controlName(h) + ": it is hidden");
    return false;
  }
  if (!WinIsWindowEnabled(h)) {
    fail(std::string("cannot ") + what + " " + controlName(h) + ": it is disabled");
    return false;
  }
  return true;
}

// The rectangle is in the window's own coordinates, starting at 0, 0, so half of right and top is
// the middle: a control 100 wide and 24 high gives (50, 12).
MPARAM centre(HWND h) {
  RECTL r{};
  WinQueryWindowRect(h, &r);
  return MPFROM2SHORT(static_cast<USHORT>(r.xRight / 2), static_cast<USHORT>(r.yTop / 2));
}

// Static controls and those that decline focus by pointer keep the focus where it is. Otherwise
// the focus moves and its messages are handled before any button message is sent.
void focusByPointer(HWND h) {
  if (!(pm::win::core::dlgCode(h) & (DLGC_STATIC | DLGC_NOPOINTERFOCUS))) {
    WinSetFocus(HWND_DESKTOP, h);
    pump();
  }
}

}  // namespace

// Sends a full press and release, dispatching pending messages after each step. Any step may run
// code that destroys the window, as a button closing its dialog does, so the handle is tested
// again before each further message.
void Window::clickWindow(HWND h) const {
  if (!canReach(h, "click")) return;
  focusByPointer(h);
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1DOWN, centre(h), nullptr);
  pump();
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1UP, centre(h), nullptr);
  pump();
}

void Window::click(USHORT id) const { clickWindow(item(id)); }

void Window::doubleClick(USHORT id) const {
  HWND h = item(id);
  // Checked here as well as in clickWindow, so that the failure text says "double-click".
  if (!canReach(h, "double-click")) return;
  // The sequence is down, up, double-click, up: the first click is a complete one, with all its
  // effects, before the second begins.
  clickWindow(h);
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1DBLCLK, centre(h), nullptr);
  pump();
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1UP, centre(h), nullptr);
  pump();
}

void Window::contextMenu(USHORT id) const {
  HWND h = item(id);
  if (!canReach(h, "right-click")) return;
  focusByPointer(h);
  WinSendMsg(h, WM_BUTTON2DOWN, centre(h), nullptr);
  pump();
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON2UP, centre(h), nullptr);
  pump();
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_CONTEXTMENU, centre(h), MPFROMLONG(FALSE));
  pump();
}

// Asks only that the window exists and is visible. Unlike canReach, it accepts a disabled window
// and does not compare threads.
void moveMouseOver(HWND h) {
  if (!WinIsWindow(0, h) || !WinIsWindowVisible(h)) {
    fail("move the mouse over: the window is not shown");
    return;
  }
  WinSendMsg(h, WM_MOUSEMOVE, centre(h), nullptr);
  pump();
}

void Window::focus(USHORT id) const {
  HWND h = item(id);
  if (!canReach(h, "focus")) return;
  WinSetFocus(HWND_DESKTOP, h);
  pump();
}

// Sends one key event to the focus window, or to the accelerators if they claim it. Callers send
// press and release as two separate calls.
void sendKey(USHORT fs, USHORT ch, USHORT vkey, UCHAR scancode) {
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (!focus) {
    fail("a key was pressed while no window of this thread has the focus");
    return;
  }
  QMSG qmsg{focus, WM_CHAR, MPFROMSH2CH(fs, 1, scancode), MPFROM2SHORT(ch, vkey), 0, {0, 0}};
  // The frame's accelerators see a key before the focus window does.
  HWND top = pm::win::core::topLevelOf(focus);
  // A frame that recognises the key rewrites qmsg in place, typically into a command, and that new
  // message is dispatched instead of the key. Releases skip this step, or each accelerator could
  // fire twice.
  if (!(fs & KC_KEYUP) && top && WinSendMsg(top, WM_TRANSLATEACCEL, &qmsg, nullptr))
    WinDispatchMsg(0, &qmsg);
  else
    WinSendMsg(focus, WM_CHAR, qmsg.mp1, qmsg.mp2);
  pump();
}

namespace {

// Derives a repeatable scan code instead of a real keyboard's: virtual key 0x10 gives 0x50, and
// the character 'a' (0x61) gives 0x61. Press and release of one key thus carry the same code.
UCHAR scanOf(USHORT vk, char ch) { return static_cast<UCHAR>(vk ? 0x40 + vk : static_cast<UCHAR>(ch) & 0x7F); }

}  // namespace

void Window::press(USHORT vkey, USHORT kcModifiers) const {
  // Space is both a virtual key and a character, so its press carries the character and KC_CHAR
  // too. Other virtual keys send character 0.
  const USHORT ch = vkey == VK_SPACE ? ' ' : 0;
  const USHORT chFlag = vkey == VK_SPACE ? KC_CHAR : 0;
  const UCHAR scan = scanOf(vkey, 0);
  sendKey(static_cast<USHORT>(KC_VIRTUALKEY | KC_SCANCODE | chFlag | kcModifiers), ch, vkey, scan);
  // The press may have closed the window and left no focus. The release is then skipped, since
  // sendKey would report it as a failure.
  if (WinQueryFocus(HWND_DESKTOP))
    sendKey(static_cast<USHORT>(KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | kcModifiers), ch, vkey, scan);
}

void Window::pressChar(char c, USHORT kcModifiers) const {
  const UCHAR scan = scanOf(0, c);
  // Going through unsigned char keeps high characters from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  const auto ch = static_cast<USHORT>(static_cast<unsigned char>(c));
  sendKey(static_cast<USHORT>(KC_CHAR | KC_SCANCODE | kcModifiers), ch, 0, scan);
  if (WinQueryFocus(HWND_DESKTOP))
    sendKey(static_cast<USHORT>(KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | kcModifiers), ch, 0, scan);
}

// Characters with a key of their own go through press, the rest through pressChar. Both '\r' and
// '\n' press the newline key, so "\r\n" presses it twice. Shift is added only for 'A' to 'Z'.
void Window::type(std::string_view text) const {
  for (char c : text) {
    switch (c) {
      case ' ':
        press(VK_SPACE);
        break;
      case '\t':
        press(VK_TAB);
        break;
      case '\n':
      case '\r':
        press(VK_NEWLINE);
        break;
      case '\b':
        press(VK_BACKSPACE);
        break;
      default:
        pressChar(c, (c >= 'A' && c <= 'Z') ? KC_SHIFT : 0);
        break;
    }
  }
}

void Window::typeInto(USHORT id, std::string_view text) const {
  focus(id);
  type(text);
}

// Sends the close command as the system menu would, so the window's own closing logic decides what
// happens. Only the owning thread is checked, not visibility or enabled state.
void Window::close() const {
  if (!onOwnThread(hwnd_, "close")) return;
  WinSendMsg(hwnd_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  pump();
}

std::vector<ULONG> messageBoxButtons(ULONG style) { return pm::win::core::messageBoxButtons(style); }

// ---------------------------------------------------------------------------
// Reading back.

namespace {
std::string textOf(HWND h) {
  LONG n = WinQueryWindowTextLength(h);
  // One byte more than the text length, for the terminating zero; the resize then cuts the string
  // to what was really copied.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  LONG got = WinQueryWindowText(h, n + 1, s.data());
  s.resize(static_cast<std::size_t>(got));
  return s;
}
}  // namespace

std::string Window::title() const { return textOf(hwnd_); }
std::string Window::text(USHORT id) const {
  HWND h = item(id);
  return h ? textOf(h) : std::string();
}
bool Window::enabled(USHORT id) const {
  HWND h = item(id);
  return h && WinIsWindowEnabled(h);
}
bool Window::visible(USHORT id) const {
  HWND h = item(id);
  return h && WinIsWindowVisible(h);
}
// Asks directly instead of through item, so a missing control is an answer here and not a failure.
bool Window::exists(USHORT id) const { return WinWindowFromID(hwnd_, id) != 0; }
bool Window::hasFocus(USHORT id) const {
  HWND h = item(id);
  HWND f = WinQueryFocus(HWND_DESKTOP);
  // Focus in a descendant counts, so a control whose inner entry field has the focus is reported
  // as focused.
  return h && f && pm::win::core::isInside(f, h);
}
USHORT Window::focusId() const {
  HWND f = WinQueryFocus(HWND_DESKTOP);
  // Climbs from the focus window to the direct child of this window and returns that child's id.
  // If the focus lies elsewhere, or on this window itself, the climb ends without a match and
  // gives 0.
  for (HWND h = f; h && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT))
    if (WinQueryWindow(h, QW_PARENT) == hwnd_) return WinQueryWindowUShort(h, QWS_ID);
  return 0;
}
USHORT Window::defaultButton() const {
  HWND h = WinQueryDefaultButton(hwnd_);
  return h ? WinQueryWindowUShort(h, QWS_ID) : 0;
}
ULONG Window::style(USHORT id) const {
  HWND h = item(id);
  return h ? WinQueryWindowULong(h, QWL_STYLE) : 0;
}
std::string Window::presParamText(USHORT id, ULONG ppId) const {
  HWND h = item(id);
  char buf[256] = "";
  ULONG found = 0;
  // QPF_NOINHERIT limits the answer to what is set on the control itself. One byte of the buffer
  // is held back for the terminator, so n is at most 255.
  ULONG n = h ? WinQueryPresParam(h, ppId, 0, &found, sizeof buf - 1, buf, QPF_NOINHERIT) : 0;
  buf[n] = 0;
  return buf;
}
ULONG Window::presParamLong(USHORT id, ULONG ppId) const {
  HWND h = item(id);
  ULONG v = 0;
  ULONG found = 0;
  if (h) WinQueryPresParam(h, ppId, 0, &found, sizeof v, &v, QPF_NOINHERIT);
  return v;
}
USHORT Window::checked(USHORT id) const {
  HWND h = item(id);
  return h ? SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, nullptr, nullptr)) : 0;
}
LONG Window::selection(USHORT id) const {
  HWND h = item(id);
  if (!h) return -1;
  // The cast to SHORT turns the 16-bit "none" value 0xFFFF into -1, the same result as for a
  // missing control.
  return static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
}
// Walks the selected items by passing each index found as the start for the next query.
std::vector<LONG> Window::selections(USHORT id) const {
  std::vector<LONG> out;
  HWND h = item(id);
  if (!h) return out;
  SHORT at = LIT_FIRST;
  for (;;) {
    auto next = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(at)), nullptr)));
    // Stops at "none" and also when the index does not advance. A list that answers 3 again when
    // asked from 3 yields {3} instead of looping forever.
    if (next < 0 || (at >= 0 && next <= at)) break;
    out.push_back(next);
    at = next;
  }
  return out;
}
LONG Window::itemCount(USHORT id) const {
  HWND h = item(id);
  return h ? static_cast<LONG>(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, nullptr, nullptr))) : 0;
}
std::vector<std::string> Window::items(USHORT id) const {
  std::vector<std::string> out;
  HWND h = item(id);
  if (!h) return out;
  const LONG n = itemCount(id);
  for (LONG i = 0; i < n; ++i) {
    auto len = SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(i)), nullptr));
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), static_cast<USHORT>(len + 1)), s.data());
    // Cuts at the first zero byte, so the result is right even if less text was copied than the
    // length promised.
    s.resize(std::char_traits<char>::length(s.c_str()));
    out.push_back(s);
  }
  return out;
}
ULONG Window::staticHandle(USHORT id) const {
  HWND h = item(id);
  return h ? LONGFROMMR(WinSendMsg(h, SM_QUERYHANDLE, nullptr, nullptr)) : 0;
}

// ---------------------------------------------------------------------------
// Journal.

std::vector<MessageBoxRecord> messageBoxes() {
  // Like the other journal readers, returns a copy made under the lock; later events do not change
  // it.
  std::lock_guard lock(journal().m);
  return journal().boxes;
}
std::vector<HelpRecord> helpRequests() {
  std::lock_guard lock(journal().m);
  return journal().help;
}
std::vector<ULONG> alarms() {
  std::lock_guard lock(journal().m);
  return journal().alarms;
}
std::vector<std::pair<ULONG, ULONG>> beeps() {
  std::lock_guard lock(journal().m);
  return journal().beeps;
}
std::vector<HPOINTER> pointerChanges() {
  std::lock_guard lock(journal().m);
  return journal().pointers;
}
void journalNote(NoteRecord note) {
  auto& j = journal();
  std::lock_guard lock(j.m);
  // The index is the list's size before the push, which is the place the note takes on the next
  // line.
  j.order.push_back({JournalKind::Note, j.notes.size()});
  j.notes.push_back(std::move(note));
}
std::vector<NoteRecord> notes() {
  std::lock_guard lock(journal().m);
  return journal().notes;
}
std::vector<JournalEntry> journalOrder() {
  std::lock_guard lock(journal().m);
  return journal().order;
}
void clearJournal() {
  std::lock_guard lock(journal().m);
  journal().boxes.clear();
  journal().help.clear();
  journal().alarms.clear();
  journal().beeps.clear();
  journal().pointers.clear();
  journal().notes.clear();
  journal().order.clear();
  // Clearing also ends tracing: windows have to be passed to traceMessages again, and the counter
  // goes to zero together with the map.
  journal().traces.clear();
  tracedCount = 0;
}

void traceMessages(HWND hwnd) {
  std::lock_guard lock(journal().m);
  // Tracing a window twice keeps the messages recorded so far and counts it once.
  if (journal().traces.emplace(hwnd, std::vector<TracedMessage>{}).second) ++tracedCount;
}

// Discards the recorded messages too, so traced has to be read before this call.
void stopTracing(HWND hwnd) {
  std::lock_guard lock(journal().m);
  if (journal().traces.erase(hwnd)) --tracedCount;
}

std::vector<TracedMessage> traced(HWND hwnd) {
  std::lock_guard lock(journal().m);
  auto it = journal().traces.find(hwnd);
  return it == journal().traces.end() ? std::vector<TracedMessage>{} : it->second;
}

std::vector<TracedMessage> traced(HWND hwnd, std::initializer_list<ULONG> filter) {
  std::vector<TracedMessage> out;
  for (auto& m : traced(hwnd))
    if (std::find(filter.begin(), filter.end(), m.msg) != filter.end()) out.push_back(m);
  return out;
}

// Shows the two halves of mp1 and leaves mp2 out. For WM_CONTROL these are the control id and the
// notification code: id 5 with code 2 reads "WM_CONTROL(5, 2)".
std::string describe(const TracedMessage& m) {
  static const std::map<ULONG, const char*> names = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_CONTROL, "WM_CONTROL"},
      {WM_HELP, "WM_HELP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_INITDLG, "WM_INITDLG"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_SHOW, "WM_SHOW"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"},
      {WM_BUTTON1UP, "WM_BUTTON1UP"},
      {WM_TIMER, "WM_TIMER"},
  };
  auto it = names.find(m.msg);
  std::string name = it != names.end() ? it->second : "message " + std::to_string(m.msg);
  return name + "(" + std::to_string(SHORT1FROMMP(m.mp1)) + ", " + std::to_string(SHORT2FROMMP(m.mp1)) + ")";
}

}  // namespace pm::driver

// ---------------------------------------------------------------------------
// What the core tells the driver.
namespace pm::win::core {

void journalMessageBox(HWND owner, const std::string& text, const std::string& caption, ULONG id, ULONG style,
                       ULONG answer) {
  auto& j = pm::driver::journal();
  std::lock_guard lock(j.m);
  j.order.push_back({pm::driver::JournalKind::MessageBox, j.boxes.size()});
  j.boxes.push_back({owner, text, caption, id, style, answer});
}

void journalHelp(const pm::driver::HelpRecord& r) {
  auto& j = pm::driver::journal();
  std::lock_guard lock(j.m);
  j.order.push_back({pm::driver::JournalKind::Help, j.help.size()});
  j.help.push_back(r);
}

void journalPointer(HPOINTER hptr) {
  auto& j = pm::driver::journal();
  std::lock_guard lock(j.m);
  j.order.push_back({pm::driver::JournalKind::Pointer, j.pointers.size()});
  j.pointers.push_back(hptr);
}

void journalAlarm(ULONG type) {
  auto& j = pm::driver::journal();
  std::lock_guard lock(j.m);
  j.order.push_back({pm::driver::JournalKind::Alarm, j.alarms.size()});
  j.alarms.push_back(type);
}

void journalBeep(ULONG freq, ULONG dur) {
  auto& j = pm::driver::journal();
  std::lock_guard lock(j.m);
  j.order.push_back({pm::driver::JournalKind::Beep, j.beeps.size()});
  j.beeps.emplace_back(freq, dur);
}

void journalProgramStart(std::string_view path, std::string_view parameters, std::string_view directory, int pid) {
  pm::driver::journalNote({"program",
                           {{"path", std::string(path)},
                            {"parameters", std::string(parameters)},
                            {"directory", std::string(directory)},
                            {"pid", static_cast<long long>(pid)}}});
}

void traceMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Keeps the untraced case cheap, without a lock. Relaxed order is enough because the lookup that
  // decides is made under the journal lock.
  if (pm::driver::tracedCount.load(std::memory_order_relaxed) == 0) return;
  auto& j = pm::driver::journal();
  std::lock_guard lock(j.m);
  auto it = j.traces.find(hwnd);
  if (it != j.traces.end()) it->second.push_back({hwnd, msg, mp1, mp2});
}

void forgetWindow(HWND hwnd) {
  forgetHelpAssociations(hwnd);
  // Traces of a destroyed window stay readable until the journal is cleared.
}

bool driverSessionActive() { return pm::driver::sessionActive(); }

std::chrono::milliseconds driverIdleTimeout() {
  std::lock_guard lock(pm::driver::session().m);
  return pm::driver::session().options.idleTimeout;
}

std::chrono::milliseconds driverSendTimeout() {
  std::lock_guard lock(pm::driver::session().m);
  return pm::driver::session().options.sendTimeout;
}

bool driverAborting() { return pm::driver::detail::abortLoops(); }

// Reports a loop that has been idle too long, with what it waits for and which script comes next,
// for example: dialog 100 "Open" is modal and waits for input, but a script waiting for dialog 200
// is next.
void driverIdleFailure(HWND modal) {
  std::string waiting;
  {
    std::lock_guard lock(pm::driver::session().m);
    for (auto key : {std::this_thread::get_id(), pm::driver::kAnyThread}) {
      auto it = pm::driver::session().scripts.find(key);
      // The first front script found wins, so the thread's own script is named before one queued
      // for any thread.
      if (waiting.empty() && it != pm::driver::session().scripts.end() && !it->second.empty())
        waiting = it->second.front().describe();
    }
  }
  std::string what = modal ? pm::driver::windowName(modal) + " is modal and waits for input"
                           : std::string("the message loop waits for input");
  std::string why = waiting.empty() ? ", and no script is queued for it" : ", but " + waiting + " is next";
  // Called with the session unlocked, because both fail and driverIdleTimeout lock it. Afterwards
  // driverAborting is true on this thread.
  pm::driver::fail(what + why + " (idle for " + std::to_string(driverIdleTimeout().count()) + " ms)");
}

}  // namespace pm::win::core
