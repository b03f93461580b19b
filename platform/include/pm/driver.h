// The user driver: does in tests what a person does, through the window
// system's real input path, and keeps a journal of what a person would have
// seen (message boxes, help, alarms, beeps, pointer changes).
//
// Scripts are queued per thread and run by that thread's message or modal
// loop when it is idle (nothing posted or sent is waiting). A script waiting
// for a dialog runs once that dialog is the innermost modal window, so nested
// dialogs are driven in order on their own thread.
//
// A session (pm::driver::Session) arms the checks that keep a test from
// hanging: a modal loop that stays idle with no script it can run, a script
// whose dialog never comes, and a cross-thread send that is never answered
// are reported through the failure handler after a bounded wait, and the
// modal loops of the thread end with DID_ERROR (message boxes with MBID_ERROR).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "pm/win.h"

namespace pm::driver {

using FailureHandler = std::function<void(const std::string& message)>;

struct Options {
  std::chrono::milliseconds idleTimeout{3000};   // idle loop with nothing to do
  std::chrono::milliseconds sendTimeout{10000};  // unanswered cross-thread send
};

// Arms the driver for the process while it lives; clears the journal and the
// scripts when it starts and when it ends. Scripts still queued at its end are
// reported as failures.
class Session {
 public:
  explicit Session(FailureHandler onFailure, Options options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Failures reported so far (also passed to the handler).
  std::vector<std::string> failures() const;
};

bool sessionActive();
// Reports a failure: the session's handler, else stderr and abort.
void fail(const std::string& message);

// ---------------------------------------------------------------------------
// Acting on a window and reading it back. Every action checks what a person
// could do: a hidden or disabled control cannot be clicked or typed into
// (that is a failure). Actions run on the window's own thread (scripts do);
// acting from another thread is a failure too.
class Window {
 public:
  explicit Window(HWND hwnd);
  HWND hwnd() const { return hwnd_; }
  HWND item(USHORT id) const;  // a control by id; failure when missing

  // Mouse: focus moves to the control first (unless it answers DLGC_STATIC or
  // DLGC_NOPOINTERFOCUS), then button 1 goes down and up over it.
  void click(USHORT id) const;
  void doubleClick(USHORT id) const;
  void clickWindow(HWND hwndTarget) const;
  void contextMenu(USHORT id) const;  // button 2 down and up, then WM_CONTEXTMENU
  // Moves the focus into a control as a click into it would.
  void focus(USHORT id) const;

  // Keyboard: key-down and key-up WM_CHARs to the focus window.
  void type(std::string_view text) const;                 // each character as typed
  void typeInto(USHORT id, std::string_view text) const;  // focus, then type
  void press(USHORT vkey, USHORT kcModifiers = 0) const;  // a virtual key
  void pressChar(char ch, USHORT kcModifiers = 0) const;  // e.g. Ctrl+'a'
  void enter() const { press(VK_NEWLINE); }
  void escape() const { press(VK_ESC); }
  void tab() const { press(VK_TAB); }
  void help() const { press(VK_F1); }  // WM_HELP as F1 sends it

  void close() const;  // the system menu's Close: WM_SYSCOMMAND SC_CLOSE -> WM_CLOSE

  // Reading back (the focus as the calling thread sees it: read it from a
  // script, which runs on the dialog's thread).
  std::string title() const;
  std::string text(USHORT id) const;
  bool enabled(USHORT id) const;
  bool visible(USHORT id) const;
  bool exists(USHORT id) const;
  bool hasFocus(USHORT id) const;
  USHORT focusId() const;        // id of the control with the focus, 0 when outside
  USHORT defaultButton() const;  // id of the default push button, 0 when none
  ULONG style(USHORT id) const;
  std::string presParamText(USHORT id, ULONG ppId) const;
  ULONG presParamLong(USHORT id, ULONG ppId) const;
  // Buttons, lists and combination boxes (through their own messages).
  USHORT checked(USHORT id) const;                  // BM_QUERYCHECK
  LONG selection(USHORT id) const;                  // first selected index, -1 when none
  std::vector<LONG> selections(USHORT id) const;    // all selected indexes
  std::vector<std::string> items(USHORT id) const;  // item texts of a list or combination box
  LONG itemCount(USHORT id) const;
  ULONG staticHandle(USHORT id) const;  // SM_QUERYHANDLE

 private:
  HWND hwnd_;
};

// Sends one WM_CHAR to the thread's focus window (the low-level form).
void sendKey(USHORT fs, USHORT ch, USHORT vkey, UCHAR scancode = 0);

// ---------------------------------------------------------------------------
// Message boxes as the driver sees them.
struct MessageBoxView {
  HWND hwnd;
  HWND owner;
  std::string text;
  std::string caption;
  ULONG idWindow;
  ULONG style;
};

// The message box a window is (nothing for any other window).
std::optional<MessageBoxView> messageBoxOf(HWND hwnd);
// The answer buttons a message box of that style shows, left to right (its
// Help button, which answers nothing, is not among them).
std::vector<ULONG> messageBoxButtons(ULONG style);

// ---------------------------------------------------------------------------
// Scripts. `thread` is the thread whose loops run the script (default: the
// calling thread). kAnyThread: whichever thread first has the awaited dialog
// or message box modal (a designer thread the test did not start itself);
// each thread serves its own scripts before those.
inline const std::thread::id kAnyThread{};
using DialogAction = std::function<void(Window&)>;
using MessageBoxAction = std::function<ULONG(const MessageBoxView&)>;
using IdleAction = std::function<void()>;

// Runs `action` when a dialog created from template `templateId` is the
// innermost modal window.
void onDialog(ULONG templateId, DialogAction action, std::thread::id thread = std::this_thread::get_id());
// Same, for a modal dialog with this exact title.
void onDialogTitled(std::string title, DialogAction action, std::thread::id thread = std::this_thread::get_id());
// Answers the next message box with the result of `action` (an MBID_* code).
void onMessageBox(MessageBoxAction action, std::thread::id thread = std::this_thread::get_id());
// Answers the next message box with `answer`.
void answerMessageBox(ULONG answer, std::thread::id thread = std::this_thread::get_id());
// Runs `action` the next time the thread's loop is idle, whatever is modal.
void onIdle(IdleAction action, std::thread::id thread = std::this_thread::get_id());
// Input for a window of `thread` (a click from a page, say): runs as onIdle
// does, the next time the thread's loop is idle. A thread without a message
// queue takes none (false, nothing queued); input still waiting when the
// thread's queue ends (with the thread, or WinDestroyMsgQueue) is dropped
// without running, and `dropped` is called for it then, on that thread.
bool onInput(IdleAction action, std::thread::id thread, IdleAction dropped = {});
// Scripts still waiting for the thread.
std::size_t pendingScripts(std::thread::id thread = std::this_thread::get_id());

// What a conditional script sees: the thread's innermost modal window (hwnd 0
// when none is modal).
struct ModalView {
  HWND hwnd = 0;
  ULONG templateId = 0;
  bool messageBox = false;
  std::string title;
};
// Runs `action` when `ready` holds for the thread's innermost modal window.
// `ready` is asked with the driver's lock held: it may only look at the view,
// at the caller's own state and at whether a window runs a modal loop
// (pm::win::isModal), never call the window system otherwise. `waitsFor`
// names what the script waits for in failure reports. Queued for kAnyThread
// it runs on the first thread for which `ready` holds.
void onCondition(std::function<bool(const ModalView&)> ready, IdleAction action, std::string waitsFor,
                 std::thread::id thread = std::this_thread::get_id());
// Wakes every thread's loop to ask its waiting scripts again: for a
// condition that changed without a message reaching the waiting thread (a
// thread it waits for has ended).
void askAgain();

// ---------------------------------------------------------------------------
// The journal.
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  ULONG idWindow;
  ULONG style;
  ULONG answer;
};

enum class HelpKind { DisplayPanel, Index, Extended, Contents, Keys, Contextual, Error };
struct HelpRecord {
  HWND instance;
  HelpKind kind;
  ULONG panel;  // panel id (Contextual: the panel the table gave; Error: the HMERR_* code)
  HWND window;  // the window asking (WM_HELP's window, HM_* sender's association)
  std::string library;
  std::string title;
};

struct TracedMessage {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};

std::vector<MessageBoxRecord> messageBoxes();
std::vector<HelpRecord> helpRequests();
std::vector<ULONG> alarms();                   // WA_* of each WinAlarm
std::vector<std::pair<ULONG, ULONG>> beeps();  // (frequency, duration) of each DosBeep
std::vector<HPOINTER> pointerChanges();        // each WinSetPointer

// Entries a program adds to the journal itself (programs started, atoms its
// windows received, lists a script wrote), kept in order with the rest.
struct NoteField {
  std::string name;
  std::variant<long long, std::string, std::vector<std::string>> value;
};
struct NoteRecord {
  std::string kind;
  std::vector<NoteField> fields;
};
void journalNote(NoteRecord note);
std::vector<NoteRecord> notes();

// The order in which the journal's entries were made: each names its kind and
// its index in that kind's list.
enum class JournalKind { MessageBox, Help, Alarm, Beep, Pointer, Note };
struct JournalEntry {
  JournalKind kind;
  std::size_t index;
};
std::vector<JournalEntry> journalOrder();
void clearJournal();

// Message tracing: records every message that reaches hwnd's procedure (sent,
// posted or dispatched) from now on, in order.
void traceMessages(HWND hwnd);
void stopTracing(HWND hwnd);
std::vector<TracedMessage> traced(HWND hwnd);
// Only the messages numbered in `filter`, e.g. {WM_CONTROL, WM_COMMAND, WM_SETFOCUS}.
std::vector<TracedMessage> traced(HWND hwnd, std::initializer_list<ULONG> filter);

// Description of a message for failure texts ("WM_COMMAND(1, 0)").
std::string describe(const TracedMessage& m);

// The mouse moves over a window (to its middle): WM_MOUSEMOVE, through which
// the window (or a handler of it) sets the pointer shown.
void moveMouseOver(HWND hwnd);

}  // namespace pm::driver

// Hooks the loops of the core call (for the driver's own implementation).
namespace pm::driver::detail {
// Called by a loop that found nothing to do. Returns true when it ran a
// script (the loop then looks at its queue again).
bool runIdleScript();
// True when the loop should give up (session failure on this thread).
bool abortLoops();
// A thread's message queue was made, or has ended (its input is dropped).
void queueOpened(std::thread::id thread);
void queueClosed(std::thread::id thread);
}  // namespace pm::driver::detail
