// Person-action scripts: a text of one action a line, played by the user
// driver through the window system's real input path, so that a program can
// be worked as a person works it without writing C++.
//
//   # comments run from "#" to the end of the line
//   dialog 1350                 wait until dialog 1350 is the innermost modal window
//   type 1351 "REPORT"          texts in double quotes, with \" \\ \n \t
//   click 1371
//   box yes                     answer the next message box
//
// Controls are named by id, tabs, list items, records and menu items by their
// text. The verbs are listed in `verbs()`; the project's README describes each.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "pm/base.h"

namespace pm::script {

enum class Verb {
  Dialog,
  Tab,
  Click,
  DoubleClick,
  ContextMenu,
  Focus,
  Type,
  Key,
  Choose,
  Open,
  Menu,
  Record,
  Popup,
  Drag,
  PickItem,
  DragItem,
  Spin,
  Scroll,
  Thumb,
  Wheel,
  Font,
  Pick,
  Box,
  Close,
  List,
  WaitEnd,
  Expect,
  Snapshot
};

// What a line names: a control or menu item by id, a dialog, tab, item or
// record by its text, or the white space of a container.
struct Target {
  enum class Kind { None, Id, Text, White };
  Kind kind = Kind::None;
  USHORT id = 0;
  std::string text;
};

struct Action {
  int line = 0;        // 1-based line of the script
  std::string source;  // the line as written, without its comment
  Verb verb = Verb::Close;
  Target control;           // the control acted on; dialog ID|"TITLE"; menu ID|"TEXT"; expect ID
  Target item;              // record / popup / drag source: "RECORD"|white
  Target dropControl;       // drag: the control dropped on (None: the same control)
  Target dropItem;          // drag: "RECORD"|white dropped on
  std::string text;         // tab, type, choose, open, font face, pick path, expect value, record's new text
  std::string mode;         // record: select|open|edit; drag: move|copy|link; expect: the property; box: the answer
  bool hasText = false;     // an optional text was given (record edit "NEW", expect ... "VALUE")
  long values[2] = {0, 0};  // pick-item / drag-item ROW COL, spin N, scroll N, thumb OFFSET, wheel N, font SIZE, popup
                            // ITEM-ID, expect alarm N
  USHORT key = 0;           // key: the virtual key (0 for a character key)
  char keyChar = 0;         // key: the character of Ctrl+C and the like
  USHORT modifiers = 0;     // key: KC_SHIFT | KC_CTRL | KC_ALT
  ULONG answer = 0;         // box: the MBID_* answer
};

struct Script {
  std::string name;  // for failure texts: the file name
  std::vector<Action> actions;
};

// A line that is no action: its line number (0 when the file cannot be read),
// what was expected and what was there.
struct ParseError {
  int line = 0;
  std::string message;
  std::string describe(const std::string& scriptName) const;  // "S.TXT line 4: ..."
};

std::variant<Script, ParseError> parse(std::string_view text, std::string name = "script");
// Reads a host file and parses it.
std::variant<Script, ParseError> load(const std::string& hostPath);

// The verbs, as written in scripts, in the order of `Verb`.
const std::vector<std::string>& verbs();
std::string verbName(Verb verb);

// ---------------------------------------------------------------------------
// Playing a script. The player arms a driver session for its lifetime and
// queues one line at a time (the next one before the current one acts, so a
// click that opens a message box finds the `box` line waiting). An action
// line waits until the dialog it acts on is the innermost modal window.
// A `dialog` line (and `font`, `pick`, `box`) waits for its window on any
// thread, and binds the lines after it to that dialog on the thread that
// shows it (a designer's window runs on a thread of its own) until the next
// `dialog` line or until the dialog closes; then they go back to the window
// below it on its own thread, once the thread of the closed dialog waits for
// input again or has ended. A failed expectation or action, a dialog or box that never comes, and a
// dialog or box that no line answers end the thread's modal loops (the
// windows end with DID_ERROR, nothing is answered by a guess) and are
// reported with their line.
struct Failure {
  int line = 0;
  std::string message;
};

class Player {
 public:
  struct Options {
    // Whose loops play the lines that no window binds yet (before the first
    // `dialog` line, without a context): the calling thread, or
    // pm::driver::kAnyThread for a dialog on a thread the caller does not
    // start (a designer's).
    std::thread::id thread = std::this_thread::get_id();
    std::chrono::milliseconds idleTimeout{3000};
    // The window the lines act on until the first `dialog` line: a page in a
    // window that is not modal, of the thread that constructs the player.
    // 0: the innermost modal dialog.
    HWND context = 0;
  };

  explicit Player(Script script);
  Player(Script script, Options options);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Queues the first line.
  void start();
  // What was started has ended (the dialog returned, the designer ended):
  // `wait-end` holds from now on.
  void ended();
  // Plays the lines after `wait-end` that need no window, reports every line
  // that never ran, and ends the session. Called once, after the run.
  void finish();

  // Called (on the playing thread) once the last line has been played.
  void onDone(std::function<void()> done);
  bool done() const;
  bool succeeded() const;  // no failure so far
  std::vector<Failure> failures() const;
  // "S.TXT line 4: ..." for each failure.
  std::vector<std::string> failureTexts() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// What a `snapshot "NAME"` line does, once its dialog is the innermost modal
// window: called on the playing thread with the name. Every snapshot line
// notes its name in the journal; without a handler that is all it does.
using SnapshotHandler = std::function<void(const std::string& name)>;
void setSnapshotHandler(SnapshotHandler handler);

// ---------------------------------------------------------------------------
// The journal of the driver (message boxes with their text, caption, style and
// answer; help requests; alarms; beeps; pointer changes; and the notes
// programs add: programs started, atoms received, lists written by scripts),
// in the order the entries were made.
enum class JournalFormat { JsonLines, Listing };
void writeJournal(std::ostream& out, JournalFormat format);

}  // namespace pm::script
