// The script player: queues a script's lines as driver scripts, one at a
// time, and acts on the windows through the driver's verbs.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "pm/driver.h"
#include "pm/driver_container.h"
#include "pm/driver_controls.h"
#include "pm/driver_fontdlg.h"
#include "pm/script.h"
#include "pm/win.h"

namespace pm::script {

namespace {

// The workbench's file picker, which `pick` works.
constexpr ULONG kPickerDialog = 1350;
// These are the ids of controls inside that dialog. pick and enterFolder address them directly, so
// a change to the ids in its template has to be repeated here.
constexpr USHORT kPickerName = 1351;
constexpr USHORT kPickerLocation = 1353;
constexpr USHORT kPickerDirectories = 1354;
constexpr USHORT kPickerEnvironment = 1364;
constexpr USHORT kPickerDrives = 1366;
constexpr USHORT kPickerAccept = 1371;
constexpr USHORT kPickerCancel = 1372;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A text as a person reads it: without the mnemonic marks and the blanks around it.
std::string plain(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '~'), s.end());
  const auto first = s.find_first_not_of(' ');
  const auto last = s.find_last_not_of(' ');
  // A text of blanks alone makes both searches fail together, so testing first is enough before
  // last is used.
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Exactly the text, else the text as a person reads it, else without regard to case.
template <typename Texts>
std::optional<std::size_t> findText(const Texts& texts, const std::string& wanted) {
  // Each pass covers the whole list before a looser one begins, so an exact match further down
  // wins: "open" among "~Open" and "open" gives index 1. Of equal texts, the first is taken.
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == wanted) return i;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (plain(texts[i]) == plain(wanted)) return i;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (lower(plain(texts[i])) == lower(plain(wanted))) return i;
  return std::nullopt;
}

std::string classOf(HWND hwnd) {
  char name[64] = "";
  WinQueryClassName(hwnd, sizeof name, name);
  return name;
}

bool isContainer(HWND h) { return lower(classOf(h)) == lower(WC_CONTAINER); }

// The handles are collected before anything is done with them, so the enumeration has ended when a
// caller recurses or acts on a window.
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  HENUM e = WinBeginEnumWindows(parent);
  for (HWND h = WinGetNextWindow(e); h; h = WinGetNextWindow(e)) out.push_back(h);
  WinEndEnumWindows(e);
  return out;
}

// The control with that id in the window or, for the controls of its pages,
// in the windows inside it; shown ones first.
HWND findDescendant(HWND parent, USHORT id, bool shownOnly) {
  // The direct children are compared before any of them is searched, so a control in the window
  // itself wins over one with the same id further down. With shownOnly a hidden child is passed
  // over together with all that is inside it, such as a page that is not turned up.
  for (HWND h : children(parent)) {
    if (shownOnly && !WinIsWindowVisible(h)) continue;
    if (WinQueryWindowUShort(h, QWS_ID) == id) return h;
  }
  for (HWND h : children(parent)) {
    if (shownOnly && !WinIsWindowVisible(h)) continue;
    if (HWND found = findDescendant(h, id, shownOnly)) return found;
  }
  return 0;
}

// Goes from the narrowest search to the widest. When two notebook pages have a control of the same
// id, the one on the shown page is found; a hidden control is still found when no shown one has
// the id, which expect needs for hidden.
HWND findControl(HWND context, USHORT id) {
  if (HWND h = WinWindowFromID(context, id)) return h;
  if (HWND h = findDescendant(context, id, true)) return h;
  return findDescendant(context, id, false);
}

// An outer notebook comes before those nested in it, so turnTab tries the outer one first when
// both have a tab of that name.
std::vector<HWND> notebooksIn(HWND parent) {
  std::vector<HWND> out;
  for (HWND h : children(parent)) {
    if (lower(classOf(h)) == lower(WC_NOTEBOOK)) out.push_back(h);
    for (HWND inner : notebooksIn(h)) out.push_back(inner);
  }
  return out;
}

std::string emphasisOf(ULONG attributes) {
  std::string out;
  auto add = [&](ULONG bit, const char* name) {
    if (attributes & bit) out += (out.empty() ? "" : " ") + std::string(name);
  };
  add(CRA_SELECTED, "selected");
  add(CRA_CURSORED, "cursored");
  add(CRA_INUSE, "in-use");
  add(CRA_SOURCE, "source");
  add(CRA_TARGET, "target");
  return out;
}

// The positions match those of the records, so an index found in the texts can be used on the
// record list.
std::vector<std::string> recordTexts(const std::vector<pm::driver::RecordView>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.text);
  return out;
}

// The buttons of a message box of that style, its Help button included.
std::vector<ULONG> buttonsOf(ULONG style) {
  auto b = pm::driver::messageBoxButtons(style);
  if (style & MB_HELP) b.push_back(MBID_HELP);
  return b;
}

std::mutex& snapshotMutex() {
  static std::mutex m;
  return m;
}

// One handler serves the whole process. It is set and copied under snapshotMutex but called after
// the lock is released, so a slow handler does not hold up other threads.
SnapshotHandler& snapshotHandler() {
  static SnapshotHandler handler;
  return handler;
}

// These lines read the journal or the end flag instead of a control. They can therefore be played
// when no window is open, and finish can still play the expect lines among them after the run.
// expect title is not one of them, since it reads a window.
bool answersWithoutWindow(const Action& a) {
  return a.verb == Verb::WaitEnd || (a.verb == Verb::Expect && (a.mode == "box" || a.mode == "alarm"));
}

// The window the line running on this thread acts in.
thread_local HWND actingIn = 0;

// Lines that name the window they wait for; they are played on whichever
// thread shows it.
bool namesItsWindow(const Action& a) { return a.verb == Verb::Dialog || a.verb == Verb::Font || a.verb == Verb::Pick; }

}  // namespace

// The state shared with the callbacks left in the driver. They hold weak pointers, so one that
// fires after the player has gone does nothing. A line passes from queueLine, which registers it,
// through ready, which is asked until it holds, to run and play; play queues the next line before
// it acts. The mutex guards the lists and indexes that several threads touch, while the script is
// filled before the start and only read afterwards.
struct Player::State : std::enable_shared_from_this<Player::State> {
  Script script;
  Options options;
  std::unique_ptr<pm::driver::Session> session;

  mutable std::mutex m;
  std::vector<Failure> failures;
  std::vector<int> running;      // lines acting now, innermost last
  std::size_t pendingIndex = 0;  // the line queued and not yet started
  std::string pendingWait;       // what it waits for, as the driver names it
  // Set by finish. From then on driverFailure drops what the driver reports, and finish adds
  // failures itself.
  bool finished = false;
  bool isDone = false;
  std::function<void()> onDone;
  // The number of alarms that earlier expect alarm lines have looked at; the next such line starts
  // behind them.
  std::size_t alarmsSeen = 0;

  // The windows the lines act in, innermost last: each `dialog` line adds
  // its dialog, on the thread that shows it; a page given by the caller sits
  // at the bottom and is ready when nothing is modal on its thread. A line
  // acts in the innermost one that is still open, on that window's thread,
  // so the lines after a dialog closed act in the window below it. When that
  // window belongs to another thread, they wait until the thread of the
  // dialog that closed has finished with it (it waits for input again or has
  // ended), so that what it reported on its way out has arrived.
  struct Context {
    HWND hwnd;
    bool page;
    std::thread::id thread;
    bool settled = false;  // closed, and its thread has finished with it
  };
  std::vector<Context> contexts;
  std::set<std::thread::id> endedThreads;    // threads of contexts that have ended
  std::set<std::thread::id> watchedThreads;  // threads whose end is watched
  // Atomic because ended() sets it without taking the mutex and ready reads it on whichever thread
  // is asked.
  std::atomic<bool> hasEnded{false};
  bool playingAfterEnd = false;

  const Action& action(std::size_t i) const { return script.actions[i]; }

  // failureTexts relies on the leading "line N" to see that a message already names its line.
  std::string where(const Action& a) const { return "line " + std::to_string(a.line) + " (" + a.source + ")"; }

  // What a line waits for, in failure texts.
  std::string waitText(const Action& a) const {
    switch (a.verb) {
      case Verb::Dialog:
        return where(a) + " waits for " +
               (a.control.kind == Target::Kind::Id ? "dialog " + std::to_string(a.control.id)
                                                   : "the dialog titled " + quoted(a.control.text));
      case Verb::Box:
        // onMessageBox is given no wait text, so this has to be the driver's own wording:
        // driverFailure searches the driver's messages for it to tell which line was waiting.
        return "a script waiting for a message box";
      case Verb::Font:
        return where(a) + " waits for the font dialog";
      case Verb::Pick:
        return where(a) + " waits for the file picker (dialog 1350)";
      case Verb::WaitEnd:
        return where(a) + " waits for the end";
      default:
        break;
    }
    if (answersWithoutWindow(a)) return where(a) + " waits for the message box to close";
    return where(a) + " waits for its dialog";
  }

  // Where the next line goes, as things stand.
  struct Route {
    enum class Kind {
      Unbound,  // no window entered yet: the innermost modal dialog of the options' thread
      Bound,    // the context `to`, on its thread
      Closed,   // every window entered has closed
      Waiting,  // a dialog closed whose thread has not finished with it
      Settle,   // the calling thread has finished with the closed dialog `to`
    };
    Kind kind = Kind::Unbound;
    Context to{};
  };

  // Works on copies taken under the lock, since isModal is asked without holding it. The scan runs
  // from the innermost window outwards. With a page at the bottom and two closed dialogs above it,
  // open goes from 3 to 1: the page is bound, and the two dialogs are then checked for threads
  // that have not finished with them.
  Route route() const {
    std::vector<Context> stack;
    std::set<std::thread::id> ended;
    {
      std::lock_guard lock(m);
      stack = contexts;
      ended = endedThreads;
    }
    if (stack.empty()) return {};
    std::size_t open = stack.size();
    while (open > 0 && !(stack[open - 1].page || pm::win::isModal(stack[open - 1].hwnd))) --open;
    if (open == 0) return {Route::Kind::Closed, {}};
    const Context& bound = stack[open - 1];
    for (std::size_t k = open; k < stack.size(); ++k) {
      const Context& closed = stack[k];
      // Three cases need no waiting: the dialog belonged to the thread that will play the line,
      // its thread has already been marked as finished with it, or that thread has ended.
      if (closed.thread == bound.thread || closed.settled || ended.count(closed.thread)) continue;
      // Being asked on the thread of the closed dialog shows that this thread waits for input
      // again, so the wait can be settled from here. Any other thread has to go on waiting.
      if (closed.thread == std::this_thread::get_id()) return {Route::Kind::Settle, closed};
      return {Route::Kind::Waiting, {}};
    }
    return {Route::Kind::Bound, bound};
  }

  bool onOptionsThread() const {
    return options.thread == pm::driver::kAnyThread || options.thread == std::this_thread::get_id();
  }

  // Whether line i can be played now by the calling thread, whose innermost
  // modal window is v.
  bool ready(std::size_t i, const pm::driver::ModalView& v) const {
    const Action& a = action(i);
    // Neither the thread nor the open windows count for this line, so it is decided before the
    // route is worked out.
    if (a.verb == Verb::WaitEnd) return hasEnded.load();
    const Route r = route();
    if (a.verb == Verb::Snapshot) {
      // A picture of whatever is up, a dialog or a message box, taken on the
      // thread the lines play on.
      switch (r.kind) {
        case Route::Kind::Waiting:
          return false;
        case Route::Kind::Bound:
          // A page or window the caller gave is up on its own, modal or not.
          return r.to.thread == std::this_thread::get_id() && (v.hwnd != 0 || r.to.page);
        case Route::Kind::Settle:
          return true;
        default:
          return onOptionsThread() && v.hwnd != 0;
      }
    }
    const bool windowless = answersWithoutWindow(a);
    switch (r.kind) {
      case Route::Kind::Waiting:
        return false;
      case Route::Kind::Settle:
        // True does not mean that the line is played here. run marks the dialog as settled and
        // queues the same line again, which may then become ready on another thread.
        return !v.messageBox;
      case Route::Kind::Bound:
        // A line that names its window leaves the switch and is judged by the modal window alone,
        // on whichever thread shows it. The two cases above still hold it back until a closed
        // dialog has been settled.
        if (namesItsWindow(a)) break;
        if (r.to.thread != std::this_thread::get_id()) return false;
        if (windowless) return !v.messageBox;
        // A page is ready when no modal window is open on its thread, whereas a dialog has to be
        // the innermost modal window itself. While another one is open above it, the line waits.
        return r.to.page ? v.hwnd == 0 : v.hwnd == r.to.hwnd;
      case Route::Kind::Closed:
        if (namesItsWindow(a)) break;
        // With every window closed, only the lines that need none can go on. A click, for example,
        // stays queued, and finish reports it as having waited in vain.
        return windowless && onOptionsThread() && !v.messageBox;
      case Route::Kind::Unbound:
        if (namesItsWindow(a)) break;
        return onOptionsThread() && (windowless ? !v.messageBox : v.hwnd && !v.messageBox);
    }
    const bool dialog = v.hwnd && !v.messageBox;
    switch (a.verb) {
      case Verb::Dialog:
        return dialog &&
               (a.control.kind == Target::Kind::Id ? v.templateId == a.control.id : v.title == a.control.text);
      case Verb::Font:
        return dialog && v.templateId == IDD_FONTDLG;
      default:
        return dialog && v.templateId == kPickerDialog;
    }
  }

  // The callback is copied under the lock and called after its release, because it may ask the
  // player something, such as done(), which takes the same mutex.
  void markDone() {
    std::function<void()> done;
    {
      std::lock_guard lock(m);
      pendingIndex = script.actions.size();
      pendingWait.clear();
      isDone = true;
      done = onDone;
    }
    if (done) done();
  }

  // Queues line i; with the last line played, the script is done. Every
  // line is queued for any thread: its readiness names the thread.
  void queueLine(std::size_t i) {
    if (i >= script.actions.size()) return markDone();
    {
      std::lock_guard lock(m);
      // The index and the wait text are set before the line is registered, so a failure reported
      // in the meantime is charged to this line and not to the one before.
      pendingIndex = i;
      pendingWait = waitText(action(i));
    }
    std::weak_ptr<State> weak = weak_from_this();
    const Action& a = action(i);
    if (a.verb == Verb::Box) {
      pm::driver::onMessageBox(
          [weak, i](const pm::driver::MessageBoxView& box) -> ULONG {
            auto s = weak.lock();
            if (!s) return MBID_ERROR;
            s->begin(i);
            const bool last = i + 1 >= s->script.actions.size();
            // The next line has to be waiting before this box gets its answer: the answer closes
            // the box, and the program may go straight on to another box or dialog.
            if (!last) s->queueLine(i + 1);
            const Action& line = s->action(i);
            const auto offered = buttonsOf(box.style);
            const bool known = std::find(offered.begin(), offered.end(), line.answer) != offered.end();
            if (!known) s->fail(line, "the message box " + quoted(box.text) + " has no " + line.mode + " button");
            // The line stays in running until after a possible failure, because driverFailure may
            // look there for the line to charge.
            s->end();
            if (last) s->markDone();
            return known ? line.answer : MBID_ERROR;
          },
          pm::driver::kAnyThread);
      return;
    }
    pm::driver::onCondition(
        [weak, i](const pm::driver::ModalView& v) {
          auto s = weak.lock();
          return s && s->ready(i, v);
        },
        [weak, i] {
          if (auto s = weak.lock()) s->run(i);
        },
        waitText(a), pm::driver::kAnyThread);
  }

  // A stack is needed because lines nest. A click that opens a modal dialog is still acting while
  // the lines for that dialog run inside it.
  void begin(std::size_t i) {
    std::lock_guard lock(m);
    running.push_back(action(i).line);
  }
  void end() {
    std::lock_guard lock(m);
    if (!running.empty()) running.pop_back();
  }

  void run(std::size_t i) {
    // wait-end gets an empty route, so it is played at once and not mistaken for a line that has
    // to settle a dialog. For the others the route is worked out afresh on the thread that will
    // act.
    const Route r = action(i).verb == Verb::WaitEnd ? Route{} : route();
    if (r.kind != Route::Kind::Settle) return play(i, r);
    // This thread has finished with a dialog that closed: the line waits for
    // the window below it again, which may belong to another thread.
    {
      std::lock_guard lock(m);
      for (auto& c : contexts)
        if (c.hwnd == r.to.hwnd) c.settled = true;
    }
    queueLine(i);
  }

  void play(std::size_t i, const Route& r) {
    begin(i);
    const Action& a = action(i);
    // A snapshot looks at the screen; the lines after it act where they would have.
    const bool actsInWindow = !answersWithoutWindow(a) && !namesItsWindow(a) && a.verb != Verb::Snapshot;
    if (actsInWindow && r.kind == Route::Kind::Bound)
      actingIn = r.to.hwnd;
    else if (a.verb == Verb::Dialog || actsInWindow)
      enter(pm::win::currentModal());  // a `dialog` line, or the first line on the innermost modal dialog
    const bool last = i + 1 >= script.actions.size();
    // Queued before the action is carried out, because act may return only when a dialog it opened
    // has closed, and the lines that work and close that dialog are the following ones. Acting
    // first would leave the dialog with nothing queued for it.
    if (!last) queueLine(i + 1);
    act(a);
    end();
    if (last) markDone();
  }

  // The lines below act in the modal window of this thread.
  void enter(HWND modal) {
    const auto self = std::this_thread::get_id();
    bool watch = false;
    {
      std::lock_guard lock(m);
      contexts.push_back({modal, false, self});
      // insert tells whether this thread is new to the player, so its end is watched once however
      // many dialogs it shows. The watch itself is added after the lock has been released.
      watch = watchedThreads.insert(self).second;
    }
    actingIn = modal;
    if (watch) watchThreadEnd();
  }

  // Defined further down, behind the thread-local object it registers with.
  void watchThreadEnd();

  // Called on the ending thread itself, while its thread-local objects are destroyed. A line on
  // another thread may be waiting for just this, so the driver is told to test its conditions
  // again. The lock is released first, because those tests take it in route.
  void threadEnded(std::thread::id thread) {
    {
      std::lock_guard lock(m);
      endedThreads.insert(thread);
    }
    pm::driver::askAgain();
  }

  // A failure of the running line: the driver ends the thread's modal loops.
  // After the run the failure is only recorded.
  void fail(const Action& a, const std::string& message) {
    if (playingAfterEnd) {
      std::lock_guard lock(m);
      failures.push_back({a.line, where(a) + ": " + message});
      return;
    }
    pm::driver::fail(where(a) + ": " + message);
  }

  // The first failure is reported: what follows it (loops ending, the answer
  // of the box that was not answered) is its consequence.
  void driverFailure(const std::string& message) {
    std::lock_guard lock(m);
    if (finished || !failures.empty()) return;
    int line = 0;
    if (pendingIndex < script.actions.size() && !pendingWait.empty() && message.find(pendingWait) != std::string::npos)
      line = action(pendingIndex).line;
    else if (!running.empty())
      line = running.back();
    else if (pendingIndex < script.actions.size())
      line = action(pendingIndex).line;
    failures.push_back({line, message});
  }

  // ---- acting ---------------------------------------------------------------

  HWND control(const Action& a, USHORT id) {
    // A result of 0 has already been reported as a failure, so callers simply return. It also
    // comes about when this thread has no window to act in.
    HWND h = actingIn ? findControl(actingIn, id) : 0;
    if (!h) fail(a, "the dialog has no control " + std::to_string(id));
    return h;
  }
  // The driver's verbs take a parent window and an id. A control found on a notebook page is no
  // direct child of the dialog, so its real parent has to be asked for.
  static HWND parentOf(HWND h) { return WinQueryWindow(h, QW_PARENT); }

  // An empty result has already been reported, with the items the control does hold. The position
  // is found with findText, so the script may leave out mnemonic marks or use another case.
  std::optional<LONG> itemIndex(const Action& a, HWND ctl, const std::string& text) {
    pm::driver::Window parent(parentOf(ctl));
    const USHORT id = WinQueryWindowUShort(ctl, QWS_ID);
    auto items = parent.items(id);
    if (auto at = findText(items, text)) return static_cast<LONG>(*at);
    std::string shownItems;
    for (const auto& s : items) shownItems += (shownItems.empty() ? "" : ", ") + quoted(s);
    fail(a, "control " + std::to_string(id) + " has no item " + quoted(text) + " (it holds " +
                (shownItems.empty() ? std::string("no items") : shownItems) + ")");
    return std::nullopt;
  }

  // A record by its text, or white space (a null record). False when missing.
  bool record(const Action& a, HWND cnr, const Target& t, PRECORDCORE* out) {
    *out = nullptr;
    // White space succeeds with a null record, so callers have to test the result and not the
    // pointer to learn whether the lookup failed.
    if (t.kind == Target::Kind::White) return true;
    auto records = pm::driver::records(cnr);
    auto texts = recordTexts(records);
    if (auto at = findText(texts, t.text)) {
      *out = records[*at].record;
      return true;
    }
    std::string shownRecords;
    for (const auto& s : texts) shownRecords += (shownRecords.empty() ? "" : ", ") + quoted(s);
    fail(a, "container " + std::to_string(WinQueryWindowUShort(cnr, QWS_ID)) + " has no record " + quoted(t.text) +
                " (it holds " + (shownRecords.empty() ? std::string("no records") : shownRecords) + ")");
    return false;
  }

  void act(const Action& a) {
    switch (a.verb) {
      // For a dialog line and for wait-end, becoming ready was the whole task. A box line is
      // answered in the handler that queueLine registers, so it has nothing to do here either.
      case Verb::Dialog:
        return;
      case Verb::WaitEnd:
        return;
      case Verb::Tab:
        return turnTab(a);
      case Verb::Click:
      case Verb::DoubleClick:
      case Verb::ContextMenu:
      case Verb::Focus:
        return mouse(a);
      case Verb::Type:
        return type(a);
      case Verb::Key:
        return key(a);
      case Verb::Choose:
      case Verb::Open:
        return chooseOrOpen(a);
      case Verb::Menu:
        return menu(a);
      case Verb::Record:
        return recordAction(a);
      case Verb::Popup:
        return popup(a);
      case Verb::Drag:
        return drag(a);
      case Verb::PickItem:
        return pickItem(a);
      case Verb::DragItem:
        return dragItem(a);
      case Verb::Spin:
        return spin(a);
      case Verb::Scroll:
        return scroll(a);
      case Verb::Thumb:
        if (HWND h = control(a, a.control.id))
          pm::driver::dragScrollThumb(parentOf(h), a.control.id, a.mode == "vertical", a.values[0]);
        return;
      case Verb::Wheel:
        if (HWND h = control(a, a.control.id))
          pm::driver::turnWheel(parentOf(h), a.control.id, static_cast<int>(a.values[0]));
        return;
      case Verb::Font:
        return font(a);
      case Verb::Pick:
        return pick(a);
      case Verb::Box:
        return;
      case Verb::Close:
        return pm::driver::Window(actingIn).close();
      case Verb::List:
        return list(a);
      case Verb::Expect:
        return expect(a);
      case Verb::Snapshot:
        return snapshot(a);
    }
  }

  void snapshot(const Action& a) {
    // The note is written whether or not a handler is set, so the journal shows where the snapshot
    // stood among the other events.
    pm::driver::journalNote({"snapshot", {{"line", static_cast<long long>(a.line)}, {"name", a.text}}});
    SnapshotHandler handler;
    {
      std::lock_guard lock(snapshotMutex());
      handler = snapshotHandler();
    }
    if (handler) handler(a.text);
  }

  void turnTab(const Action& a) {
    for (HWND book : notebooksIn(actingIn)) {
      auto pages = pm::driver::pages(book);
      std::vector<std::string> tabs;
      for (const auto& p : pages) tabs.push_back(p.tabText);
      if (auto at = findText(tabs, a.text)) {
        pm::driver::turnPage(book, pages[*at].id);
        return;
      }
    }
    fail(a, "no notebook of the dialog has the tab " + quoted(a.text));
  }

  void mouse(const Action& a) {
    HWND h = control(a, a.control.id);
    if (!h) return;
    pm::driver::Window parent(parentOf(h));
    switch (a.verb) {
      case Verb::Click:
        return parent.click(a.control.id);
      case Verb::DoubleClick:
        return parent.doubleClick(a.control.id);
      case Verb::ContextMenu:
        return parent.contextMenu(a.control.id);
      default:
        return parent.focus(a.control.id);
    }
  }

  void type(const Action& a) {
    if (a.control.kind == Target::Kind::None) return pm::driver::Window(actingIn).type(a.text);
    if (HWND h = control(a, a.control.id)) pm::driver::Window(parentOf(h)).typeInto(a.control.id, a.text);
  }

  void key(const Action& a) {
    pm::driver::Window w(actingIn);
    // parseKey fills either the key or the character, so a key of zero means that the script named
    // a character.
    if (a.key)
      w.press(a.key, a.modifiers);
    else
      w.pressChar(a.keyChar, a.modifiers);
  }

  void chooseOrOpen(const Action& a) {
    HWND h = control(a, a.control.id);
    if (!h) return;
    const HWND parent = parentOf(h);
    // A container is addressed by record and every other control by the index of an item, so the
    // text is looked up in two different ways. Both report a missing text themselves.
    if (isContainer(h)) {
      PRECORDCORE r = nullptr;
      if (!record(a, h, {Target::Kind::Text, 0, a.text}, &r)) return;
      return a.verb == Verb::Open ? pm::driver::openRecord(parent, a.control.id, r)
                                  : pm::driver::selectRecord(parent, a.control.id, r);
    }
    auto index = itemIndex(a, h, a.text);
    if (!index) return;
    if (a.verb == Verb::Open)
      pm::driver::enterItem(parent, a.control.id, *index);
    else
      pm::driver::chooseItem(parent, a.control.id, *index);
  }

  static std::optional<USHORT> menuItem(const std::vector<pm::driver::MenuItemView>& items, const Target& t) {
    if (t.kind == Target::Kind::Id) {
      for (const auto& i : items)
        if (i.id == t.id) return i.id;
      return std::nullopt;
    }
    std::vector<std::string> texts;
    // A separator stays in the list as an empty text, so that a position found in the texts is
    // also the position in items.
    for (const auto& i : items) texts.push_back(i.separator ? std::string() : i.text);
    if (auto at = findText(texts, t.text)) return items[*at].id;
    // "Open..." may be written without its dots.
    for (const auto& i : items)
      if (!i.separator && lower(plain(i.text)) == lower(plain(t.text)) + "...") return i.id;
    return std::nullopt;
  }

  void menu(const Action& a) {
    const std::string named =
        a.control.kind == Target::Kind::Id ? std::to_string(a.control.id) : quoted(a.control.text);
    // A context menu that is up takes precedence over the menu bar. This is how a menu line picks
    // from the menu that a context-menu line has brought up.
    if (pm::driver::popupShown()) {
      if (auto id = menuItem(pm::driver::popupItems(), a.control)) return pm::driver::pickPopupItem(*id);
      return fail(a, "the context menu has no item " + named);
    }
    HWND bar = WinWindowFromID(actingIn, FID_MENU);
    if (!bar) return fail(a, "the dialog has no menu and no context menu is shown");
    if (auto id = menuItem(pm::driver::menuItems(bar), a.control)) return pm::driver::pickMenuItem(actingIn, *id);
    fail(a, "the menu has no item " + named);
  }

  void recordAction(const Action& a) {
    HWND h = control(a, a.control.id);
    if (!h) return;
    if (!isContainer(h)) return fail(a, "control " + std::to_string(a.control.id) + " is no container");
    PRECORDCORE r = nullptr;
    if (!record(a, h, a.item, &r)) return;
    const HWND parent = parentOf(h);
    if (a.mode == "select") return pm::driver::selectRecord(parent, a.control.id, r);
    if (a.mode == "open") return pm::driver::openRecord(parent, a.control.id, r);
    // Selecting and opening pass a null record on for white space; only editing needs a real one,
    // so the test comes after those two.
    if (!r) return fail(a, "white space has no text to edit");
    // Without a text in the script, the text that the container shows in its present view is
    // passed on as the new one.
    const std::string text = a.hasText ? a.text : pm::driver::shownText(h, r, pm::driver::windowAttributes(h));
    pm::driver::editRecordText(parent, a.control.id, r, text);
  }

  void popup(const Action& a) {
    HWND h = control(a, a.control.id);
    if (!h) return;
    if (!isContainer(h)) return fail(a, "control " + std::to_string(a.control.id) + " is no container");
    PRECORDCORE r = nullptr;
    if (!record(a, h, a.item, &r)) return;
    pm::driver::recordContextMenu(parentOf(h), a.control.id, r);
    if (!pm::driver::popupShown()) return fail(a, "no context menu came up");
    const auto id = static_cast<USHORT>(a.values[0]);
    for (const auto& item : pm::driver::popupItems())
      if (item.id == id) return pm::driver::pickPopupItem(id);
    // The menu is taken down before the failure is reported, so that it does not stay up over the
    // dialog.
    pm::driver::dismissPopup();
    fail(a, "the context menu has no item " + std::to_string(id));
  }

  static USHORT operationOf(const std::string& mode) {
    if (mode == "copy") return DO_COPY;
    if (mode == "link") return DO_LINK;
    // The parser lets only move, copy and link through, so this is the move.
    return DO_MOVE;
  }

  void drag(const Action& a) {
    HWND source = control(a, a.control.id);
    if (!source) return;
    if (!isContainer(source)) return fail(a, "control " + std::to_string(a.control.id) + " is no container");
    // Without a control behind the arrow the record is dropped within its own container.
    HWND target = a.dropControl.kind == Target::Kind::Id ? control(a, a.dropControl.id) : source;
    if (!target) return;
    PRECORDCORE from = nullptr;
    if (!record(a, source, a.item, &from)) return;
    pm::driver::DragPlan plan;
    if (isContainer(target)) {
      PRECORDCORE onto = nullptr;
      if (!record(a, target, a.dropItem, &onto)) return;
      plan.overRecord(target, onto);
    } else {
      RECTL rc{};
      WinQueryWindowRect(target, &rc);
      // Any other control is dropped on in its middle, in its own coordinates: one of 200 by 80
      // gives the point 100, 40. The item named behind the arrow is not looked up in that case.
      plan.over(target, rc.xRight / 2, rc.yTop / 2);
    }
    plan.operation(operationOf(a.mode)).drop();
    auto result = pm::driver::dragRecord(parentOf(source), a.control.id, from, plan);
    if (!result.started) fail(a, "the drag did not start: the container's owner did not begin it");
  }

  void pickItem(const Action& a) {
    if (HWND h = control(a, a.control.id))
      pm::driver::chooseValueSetItem(parentOf(h), a.control.id, static_cast<USHORT>(a.values[0]),
                                     static_cast<USHORT>(a.values[1]));
  }

  void dragItem(const Action& a) {
    HWND source = control(a, a.control.id);
    // When the source is missing, the target is not looked up, so the line reports one failure and
    // not two.
    HWND target = source ? control(a, a.dropControl.id) : 0;
    if (!target) return;
    RECTL rc{};
    WinQueryWindowRect(target, &rc);
    pm::driver::DragPlan plan;
    plan.over(target, rc.xRight / 2, rc.yTop / 2).drop();
    auto result = pm::driver::dragValueSetItem(parentOf(source), a.control.id, static_cast<USHORT>(a.values[0]),
                                               static_cast<USHORT>(a.values[1]), plan);
    if (!result.started) fail(a, "the drag did not start: the item cannot be dragged");
  }

  void spin(const Action& a) {
    if (HWND h = control(a, a.control.id)) pm::driver::spin(parentOf(h), a.control.id, static_cast<int>(a.values[0]));
  }

  // Clicks on a container's scroll bar: its arrows or the shaft beside the thumb.
  void scroll(const Action& a) {
    using Part = pm::driver::ScrollBarPart;
    static const std::pair<const char*, Part> kParts[] = {
        {"up", Part::LineUp},          {"down", Part::LineDown},       {"page-up", Part::PageUp},
        {"page-down", Part::PageDown}, {"left", Part::LineLeft},       {"right", Part::LineRight},
        {"page-left", Part::PageLeft}, {"page-right", Part::PageRight}};
    HWND h = control(a, a.control.id);
    if (!h) return;
    // The clicks are sent one by one, and before each the container is tested again, because the
    // program may destroy it in response to a click. The clicks left over are then dropped.
    for (const auto& [name, part] : kParts)
      if (a.mode == name)
        for (long i = 0; i < a.values[0] && WinIsWindow(0, h); ++i)
          pm::driver::clickScrollBar(parentOf(h), a.control.id, part);
  }

  void font(const Action& a) {
    // Lines that work the font dialog or the file picker do not enter it, so actingIn still names
    // the window below. The dialog is therefore asked for here, and the lines after this one go on
    // in that window.
    pm::driver::Window dlg(pm::win::currentModal());
    // The attributes stay as the dialog shows them.
    pm::driver::FontChoice choice{a.text, static_cast<LONG>(a.values[0]), 0};
    const std::pair<USHORT, USHORT> boxes[] = {{DID_FONTDLG_BOLD, FATTR_SEL_BOLD},
                                               {DID_FONTDLG_ITALIC, FATTR_SEL_ITALIC},
                                               {DID_OUTLINE, FATTR_SEL_OUTLINE},
                                               {DID_UNDERSCORE, FATTR_SEL_UNDERSCORE},
                                               {DID_STRIKEOUT, FATTR_SEL_STRIKEOUT}};
    // Each box that exists and is checked adds its flag, so the choice carries the same attributes
    // that were on before. A box the dialog lacks counts as off.
    for (const auto& [id, flag] : boxes)
      if (dlg.exists(id) && dlg.checked(id) == 1) choice.selection = static_cast<USHORT>(choice.selection | flag);
    pm::driver::chooseFont(dlg, choice);
  }

  // The file picker as a person works it: into the folder through the
  // directory list (the drive list and free browsing when the folder is not
  // offered), then the name typed and accepted.
  void pick(const Action& a) {
    pm::driver::Window dlg(pm::win::currentModal());
    if (a.mode == "cancel") return dlg.click(kPickerCancel);
    const auto slash = a.text.find_last_of('\\');
    if (a.text.size() < 3 || a.text[1] != ':' || slash == std::string::npos)
      return fail(a, "expected a full path such as \"W:\\OBJECTS\\MAIN.CNR\", found " + quoted(a.text));
    // In W:\OBJECTS\MAIN.CNR the last backslash is at position 10, which gives the folder
    // W:\OBJECTS and the name MAIN.CNR. For W:\MAIN.CNR the folder is just W:, without a
    // backslash.
    const std::string folder = a.text.substr(0, slash);  // "W:" or "W:\OBJECTS"
    const std::string name = a.text.substr(slash + 1);
    auto sameFolder = [&](std::string shown) {
      if (!shown.empty() && shown.back() == '\\') shown.pop_back();
      return lower(plain(shown)) == lower(folder);
    };
    // When the picker already shows the folder, nothing is entered. enterFolder reports its own
    // failures, so a false result only ends the line.
    if (!sameFolder(dlg.text(kPickerLocation)) && !enterFolder(a, dlg, folder, sameFolder)) return;
    dlg.focus(kPickerName);
    // Home and then Shift+End select all of the old name, so that typing replaces it. An empty
    // name has nothing to type, so the selection is deleted instead.
    dlg.press(VK_HOME);
    dlg.press(VK_END, KC_SHIFT);
    if (name.empty())
      dlg.press(VK_DELETE);
    else
      dlg.type(name);
    if (!dlg.enabled(kPickerAccept)) return fail(a, "the picker's accept button is disabled for " + quoted(name));
    dlg.click(kPickerAccept);
  }

  bool enterFolder(const Action& a, pm::driver::Window& dlg, const std::string& folder,
                   const std::function<bool(std::string)>& sameFolder) {
    // Offered as it is (the environment directories).
    auto listed = dlg.items(kPickerDirectories);
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (sameFolder(listed[i])) {
        pm::driver::enterItem(dlg, kPickerDirectories, static_cast<LONG>(i));
        // enterItem gives no result to test, so the location is read back to see whether the
        // picker really went there. The comma expression reports the failure and yields false.
        return sameFolder(dlg.text(kPickerLocation)) || (fail(a, "the picker could not enter " + folder), false);
      }
    // This comes before the drive and the location are looked at, because the click may change
    // what the picker shows. A box that is absent, hidden or not checked is left alone.
    if (dlg.exists(kPickerEnvironment) && dlg.visible(kPickerEnvironment) && dlg.checked(kPickerEnvironment) == 1)
      dlg.click(kPickerEnvironment);
    const std::string drive = folder.substr(0, 2);
    const std::string location = dlg.text(kPickerLocation);
    // The drive is chosen only when the picker is on another one, so a hidden drive list matters
    // only in that case.
    if (lower(location.substr(0, 2)) != lower(drive)) {
      if (!dlg.visible(kPickerDrives)) return fail(a, "the picker offers no drive list to reach " + drive), false;
      auto drives = dlg.items(kPickerDrives);
      auto at = findText(drives, drive);
      if (!at) return fail(a, "the picker's drive list has no " + drive), false;
      pm::driver::chooseItem(dlg, kPickerDrives, static_cast<LONG>(*at));
    }
    // The root first, then each folder below it.
    pm::driver::enterItem(dlg, kPickerDirectories, 0);
    // For W:\OBJECTS\OLD this skips the drive and its backslash and leaves OBJECTS\OLD; the loop
    // then enters OBJECTS and after it OLD. For W: nothing is left, and the root entered above is
    // the goal.
    std::string rest = folder.size() > 2 ? folder.substr(3) : std::string();
    while (!rest.empty()) {
      const auto next = rest.find('\\');
      const std::string part = rest.substr(0, next);
      rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
      // The list is read again for each part, because entering a folder changes what it offers,
      // and an index from the turn before would no longer fit.
      auto items = dlg.items(kPickerDirectories);
      auto at = findText(items, part);
      if (!at) return fail(a, "the picker's directory list has no folder " + quoted(part)), false;
      pm::driver::enterItem(dlg, kPickerDirectories, static_cast<LONG>(*at));
    }
    if (!sameFolder(dlg.text(kPickerLocation)))
      return fail(a, "the picker shows " + quoted(dlg.text(kPickerLocation)) + " instead of " + quoted(folder)), false;
    return true;
  }

  void list(const Action& a) {
    HWND h = control(a, a.control.id);
    if (!h) return;
    std::vector<std::string> items;
    std::vector<std::string> emphasis;
    if (isContainer(h)) {
      for (const auto& r : pm::driver::records(h)) {
        // Two blanks for each level show the tree in a flat list, so a record at depth 2 starts
        // with four blanks.
        items.push_back(std::string(static_cast<std::size_t>(r.depth) * 2, ' ') + r.text);
        emphasis.push_back(emphasisOf(r.attributes));
      }
    } else if (lower(classOf(h)) == lower(WC_MLE)) {
      // A multi-line field lists its lines.
      std::istringstream text(pm::driver::mleText(h));
      for (std::string line; std::getline(text, line);) {
        items.push_back(line);
        // The two lists must stay equally long, with an empty entry where there is no emphasis, so
        // that a reader of the journal can pair them by position.
        emphasis.emplace_back();
      }
    } else {
      pm::driver::Window parent(parentOf(h));
      items = parent.items(a.control.id);
      const auto selected = parent.selections(a.control.id);
      for (std::size_t i = 0; i < items.size(); ++i)
        emphasis.push_back(
            std::find(selected.begin(), selected.end(), static_cast<LONG>(i)) != selected.end() ? "selected" : "");
    }
    pm::driver::journalNote({"list",
                             {{"line", static_cast<long long>(a.line)},
                              {"control", static_cast<long long>(a.control.id)},
                              {"items", items},
                              {"emphasis", emphasis}}});
  }

  std::string selectedText(HWND h) {
    if (isContainer(h)) {
      // Where several records are selected, the first one in the driver's order counts. With none
      // selected the result is empty, which expect takes as nothing selected.
      for (const auto& r : pm::driver::records(h))
        if (r.attributes & CRA_SELECTED) return r.text;
      return {};
    }
    pm::driver::Window parent(parentOf(h));
    const USHORT id = WinQueryWindowUShort(h, QWS_ID);
    const LONG at = parent.selection(id);
    auto items = parent.items(id);
    // Both ends are checked before the index is used: a negative one and one beyond the list give
    // an empty text.
    return at >= 0 && static_cast<std::size_t>(at) < items.size() ? items[static_cast<std::size_t>(at)] : std::string();
  }

  void expect(const Action& a) {
    if (a.mode == "box") {
      auto boxes = pm::driver::messageBoxes();
      if (boxes.empty()) return fail(a, "expected a message box saying " + quoted(a.text) + ", but none was shown");
      // Only the most recent box is looked at, and it is enough that its text contains the
      // expected one. Titles and control texts, by contrast, have to be equal.
      if (boxes.back().text.find(a.text) == std::string::npos)
        fail(a, "expected the last message box to say " + quoted(a.text) + ", it said " + quoted(boxes.back().text));
      return;
    }
    if (a.mode == "alarm") {
      auto alarms = pm::driver::alarms();
      std::size_t from = 0;
      {
        std::lock_guard lock(m);
        // With three alarms recorded and a mark of 1, the line looks at the second and third and
        // moves the mark to 3. The mark moves even when the line fails or matches at once, so no
        // alarm serves two lines. The minimum keeps from within the list if it is shorter than the
        // mark.
        from = std::min(alarmsSeen, alarms.size());
        alarmsSeen = alarms.size();
      }
      for (std::size_t i = from; i < alarms.size(); ++i)
        if (alarms[i] == static_cast<ULONG>(a.values[0])) return;
      std::string heard;
      for (std::size_t i = from; i < alarms.size(); ++i)
        heard += (heard.empty() ? "" : ", ") + std::to_string(alarms[i]);
      fail(a, "expected alarm " + std::to_string(a.values[0]) + ", heard " + (heard.empty() ? "none" : heard));
      return;
    }
    if (a.mode == "title") {
      const std::string title = pm::driver::Window(actingIn).title();
      if (title != a.text) fail(a, "expected the title " + quoted(a.text) + ", found " + quoted(title));
      return;
    }
    HWND h = control(a, a.control.id);
    if (!h) return;
    const std::string name = "control " + std::to_string(a.control.id);
    pm::driver::Window parent(parentOf(h));
    if (a.mode == "text") {
      const std::string text = parent.text(a.control.id);
      if (text != a.text) fail(a, "expected " + name + " to show " + quoted(a.text) + ", found " + quoted(text));
    } else if (a.mode == "checked") {
      const long state = a.hasText ? std::atol(a.text.c_str()) : a.values[0];
      const USHORT now = parent.checked(a.control.id);
      if (now != state)
        fail(a, "expected " + name + " to be " + (state ? "checked" : "not checked") + ", found state " +
                    std::to_string(now));
    } else if (a.mode == "selected") {
      const std::string now = selectedText(h);
      if (a.hasText ? now != a.text : now.empty())
        fail(a, "expected " + name + " to have " + (a.hasText ? quoted(a.text) : std::string("an item")) +
                    " selected, found " + (now.empty() ? std::string("nothing selected") : quoted(now)));
    } else if (a.mode == "enabled" || a.mode == "disabled") {
      const bool on = WinIsWindowEnabled(h);
      if (on != (a.mode == "enabled"))
        fail(a, "expected " + name + " to be " + a.mode + ", found it " + (on ? "enabled" : "disabled"));
    } else if (a.mode == "visible" || a.mode == "hidden") {
      const bool on = WinIsWindowVisible(h);
      if (on != (a.mode == "visible"))
        fail(a, "expected " + name + " to be " + a.mode + ", found it " + (on ? "visible" : "hidden"));
    } else if (a.mode == "focus") {
      HWND focus = WinQueryFocus(HWND_DESKTOP);
      bool inside = false;
      // The focus may be in a window inside the control, such as the entry field of a combination
      // box. The walk therefore goes from the focused window up through its parents and accepts
      // the control anywhere on the way.
      for (HWND f = focus; f && f != HWND_DESKTOP; f = WinQueryWindow(f, QW_PARENT))
        if (f == h) inside = true;
      if (!inside)
        fail(a,
             "expected " + name + " to have the focus, found it on " +
                 (focus ? "control " + std::to_string(WinQueryWindowUShort(focus, QWS_ID)) : std::string("no window")));
    }
    (void)a.hasText;
  }
};

namespace {

// Tells the players that entered a window of a thread when the thread ends.
class ThreadEndWatch {
 public:
  void add(std::weak_ptr<Player::State> state) {
    // Players that have gone are removed whenever another one registers, so a thread that lives
    // long does not gather dead entries.
    std::erase_if(players_, [](const auto& p) { return p.expired(); });
    players_.push_back(std::move(state));
  }
  // Runs on the ending thread, so get_id names the very thread the contexts were recorded with. A
  // player that no longer exists is passed over.
  ~ThreadEndWatch() {
    for (auto& p : players_)
      if (auto s = p.lock()) s->threadEnded(std::this_thread::get_id());
  }

 private:
  std::vector<std::weak_ptr<Player::State>> players_;
};

// Each thread gets its own, created when it is first used there; its destructor then runs at the
// thread's exit.
thread_local ThreadEndWatch threadEndWatch;

}  // namespace

void Player::State::watchThreadEnd() { threadEndWatch.add(weak_from_this()); }

Player::Player(Script script) : Player(std::move(script), Options{}) {}

Player::Player(Script script, Options options) : state_(std::make_shared<State>()) {
  state_->script = std::move(script);
  state_->options = options;
  // A window given by the caller becomes the bottom context and is tied to the constructing
  // thread. The player must therefore be made on the thread that runs this window, or its lines
  // will not become ready.
  if (options.context) state_->contexts.push_back({options.context, true, std::this_thread::get_id()});
}

// A session that still exists means that the player was started and finish has not run. After an
// explicit finish there is none, so nothing is done twice.
Player::~Player() {
  if (state_->session) finish();
}

void Player::start() {
  std::weak_ptr<State> weak = state_;
  pm::driver::Options driverOptions;
  driverOptions.idleTimeout = state_->options.idleTimeout;
  state_->session = std::make_unique<pm::driver::Session>(
      [weak](const std::string& message) {
        if (auto s = weak.lock()) s->driverFailure(message);
      },
      driverOptions);
  // The session has to exist before the first line is queued, because it receives the failures of
  // the lines. An empty script is marked as done right here.
  state_->queueLine(0);
}

// Only sets the flag. A wait-end line that is queued is played when the driver next asks for it,
// or passed over by finish.
void Player::ended() { state_->hasEnded = true; }

void Player::finish() {
  auto& s = *state_;
  std::size_t from = 0;
  bool failed = false;
  {
    std::lock_guard lock(s.m);
    from = s.pendingIndex;
    failed = !s.failures.empty();
    // Set together with reading the position, under one lock, so that no failure from the driver
    // can slip in behind the check for earlier ones.
    s.finished = true;
  }
  // What is left is played here, without windows: the lines after wait-end
  // that read the journal; any other line waited in vain.
  for (std::size_t i = from; i < s.script.actions.size() && !failed; ++i) {
    const Action& a = s.action(i);
    // The end did come, even if the driver did not ask for this line again before the run was
    // over.
    if (a.verb == Verb::WaitEnd && s.hasEnded) continue;
    if (answersWithoutWindow(a) && a.verb != Verb::WaitEnd) {
      s.playingAfterEnd = true;
      // The line is acted on directly, without the driver and its readiness test. The mutex must
      // not be held here: expect alarm takes it, and so does succeeded() on the next line.
      s.act(a);
      failed = !succeeded();
      continue;
    }
    std::string awaited = "its dialog";
    if (a.verb == Verb::Box) awaited = "a message box";
    if (a.verb == Verb::Font) awaited = "the font dialog";
    if (a.verb == Verb::Pick) awaited = "the file picker";
    if (a.verb == Verb::WaitEnd) awaited = "the end";
    if (a.verb == Verb::Dialog)
      awaited = a.control.kind == Target::Kind::Id ? "dialog " + std::to_string(a.control.id)
                                                   : "the dialog titled " + quoted(a.control.text);
    std::lock_guard lock(s.m);
    s.failures.push_back({a.line, s.where(a) + ": waited for " + awaited + ", which never came (the run ended first)"});
    failed = true;
  }
  // The session goes last, after the expect lines above have read the driver's message boxes and
  // alarms.
  s.session.reset();
}

// Only stores the function. Set it before start, because a script that is already done does not
// call it afterwards.
void Player::onDone(std::function<void()> done) {
  std::lock_guard lock(state_->m);
  state_->onDone = std::move(done);
}

// True once the last line was played during the run. Lines that finish plays do not set it, so use
// succeeded() to judge the outcome.
bool Player::done() const {
  std::lock_guard lock(state_->m);
  return state_->isDone;
}

bool Player::succeeded() const {
  std::lock_guard lock(state_->m);
  return state_->failures.empty();
}

std::vector<Failure> Player::failures() const {
  std::lock_guard lock(state_->m);
  return state_->failures;
}

std::vector<std::string> Player::failureTexts() const {
  std::vector<std::string> out;
  for (const auto& f : failures()) {
    std::string text = f.message;
    const std::string prefix = "line " + std::to_string(f.line);
    if (f.line > 0 && text.rfind(prefix, 0) != 0) {
      std::string where = prefix + ": ";
      for (const auto& a : state_->script.actions)
        if (a.line == f.line) where = state_->where(a) + ": ";
      text = where + text;
    }
    out.push_back(state_->script.name + (f.line > 0 ? " " : ": ") + text);
  }
  return out;
}

void setSnapshotHandler(SnapshotHandler handler) {
  std::lock_guard lock(snapshotMutex());
  snapshotHandler() = std::move(handler);
}

}  // namespace pm::script
