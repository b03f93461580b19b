// Internal state of the window system: the window table, classes, message
// queues and the per-thread state. Shared by the core's source files only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pm/driver.h"
#include "pm/text.h"
#include "pm/win.h"

namespace pm::win::core {

struct Waiter {
  std::mutex m;
  std::condition_variable cv;
};

struct SentMessage {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  MRESULT result = nullptr;
  bool done = false;               // guarded by waiter->m
  std::shared_ptr<Waiter> waiter;  // where the sender waits
};

struct Timer {
  HWND hwnd = 0;
  ULONG id = 0;
  std::chrono::milliseconds period{0};
  std::chrono::steady_clock::time_point due;
  bool pending = false;  // a WM_TIMER for it waits in the queue
};

// One per thread that called WinCreateMsgQueue. All fields guarded by m.
struct Queue : Waiter {
  HMQ hmq = 0;
  HAB hab = 0;
  std::thread::id thread;
  bool alive = true;
  std::deque<QMSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  std::uint64_t activity = 0;  // counts arrivals other than timers (driver idle checks)
  HWND focus = 0;              // the thread's focus, for other threads to read (ThreadState::focus)
};

struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cbWindowData = 0;
};

struct Window {
  HWND hwnd = 0;
  std::shared_ptr<const WindowClass> cls;
  PFNWP proc = nullptr;
  HWND parent = 0;
  HWND owner = 0;
  std::vector<HWND> children;  // top first (creation order for dialog items)
  USHORT id = 0;
  ULONG style = 0;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::vector<std::uint8_t> words;
  std::map<ULONG, std::vector<std::uint8_t>> presParams;
  std::shared_ptr<Queue> queue;  // the owning thread's queue (null: desktop, object window)
  bool destroying = false;
  // Frames and dialogs.
  bool isDialog = false;
  ULONG templateId = 0;
  HMODULE hmod = 0;
  bool modal = false;
  bool dismissed = false;
  ULONG result = 0;
  BOOL initResult = FALSE;
  HWND initFocus = 0;
  HWND focusSave = 0;
  HWND disabledOwner = 0;  // the owner's window this modal dialog disabled while it runs
  HWND helpInstance = 0;   // the help instance associated with this window
  ULONG flags = 0;
};

// The window table. Pointers returned by find() stay valid while the table
// lock is held.
class Table {
 public:
  static Table& get();

  std::mutex& mutex() { return m_; }
  Window* find(HWND hwnd);                 // lock held
  Window& add(std::unique_ptr<Window> w);  // lock held; assigns the handle
  void remove(HWND hwnd);                  // lock held
  std::vector<HWND> all();                 // lock held

  std::shared_ptr<const WindowClass> findClass(std::string_view name);  // lock held
  void addClass(std::shared_ptr<const WindowClass> cls);                // lock held

 private:
  Table();
  struct Slot {
    std::unique_ptr<Window> window;
    std::uint16_t generation = 0;
  };
  std::mutex m_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::map<std::string, std::shared_ptr<const WindowClass>> classes_;  // upper-case names
};

struct ThreadState {
  std::shared_ptr<Queue> queue;
  HAB hab = 0;
  ERRORID lastError = 0;
  HWND focus = 0;
  HWND active = 0;
  std::vector<HWND> modalStack;
  int inSend = 0;  // depth of cross-thread sends being handled
  // Driver idle checks: timer ticks alone do not count as progress.
  bool lastWasTimer = false;
  std::chrono::steady_clock::time_point idleSince;
  ~ThreadState();  // a thread ending without WinDestroyMsgQueue releases its senders
};
// Marks the queue dead and answers every message still waiting in it with 0.
void closeQueue(Queue& q);
ThreadState& thread();
// Sets the calling thread's focus and the copy in its queue.
void setThreadFocus(HWND focus);

void setError(ERRORID e);

// Starts the window system once (classes, desktop, startup hooks).
void ensureStarted();
// Journals a program start (the control program's observer).
void journalProgramStart(std::string_view path, std::string_view parameters, std::string_view directory, int pid);

// Messaging helpers.
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
std::shared_ptr<Queue> queueOf(HWND hwnd);
std::shared_ptr<Queue> queueOfThread(std::thread::id id);
void wakeThread(std::thread::id id);
void wakeAllThreads();
// Serves one message sent from another thread; false when none waits.
bool serveOneSent(Queue& q);
// Next posted message of the calling thread. block = wait; the loop serves
// sent messages and runs idle scripts meanwhile. Returns false when nothing
// came (non-blocking) or the loop must give up (driver abort).
enum class NextResult { Message, Empty, Abort };
// `timersDueBy`: a look that does not wait fires only the timers due by then
// (a drain's start), so that a timer whose handler outlasts its period, due
// again at every look, cannot keep the drain from ever ending.
NextResult nextMessage(QMSG& out, HWND hwndFilter, ULONG first, ULONG last, bool block, bool remove, bool modal,
                       std::optional<std::chrono::steady_clock::time_point> timersDueBy = std::nullopt);
// Runs the modal loop of hwnd (dialog or message box) until it is dismissed.
ULONG runModalLoop(HWND hwnd);
void dropMessagesFor(HWND hwnd);
// Queues one WM_PAINT for an invalidated window (none if one is waiting already).
bool postPaint(HWND hwnd);
// Takes a waiting WM_PAINT of the window out of its queue; true when there was one.
bool takePendingPaint(HWND hwnd);
void dropTimersFor(HWND hwnd);

// Windows.
// Presentation parameters as {id, value bytes}, in the order given.
using PresList = std::vector<std::pair<ULONG, std::vector<std::uint8_t>>>;
HWND createWindow(HWND hwndParent, const std::shared_ptr<const WindowClass>& cls, PCSZ text, ULONG style, LONG x,
                  LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND insertBehind, ULONG id, PVOID ctlData,
                  const PresList* presParams);
HWND topLevelOf(HWND hwnd);  // the ancestor just below the desktop (or hwnd)
bool isInside(HWND hwnd, HWND ancestor);
ULONG dlgCode(HWND hwnd);
void noteFocusSave(HWND focus);
// Moves the focus out of `leaving` (being hidden or destroyed) back to where
// its owner last had it.
void moveFocusOutOf(HWND leaving);

// Frame and dialog procedures of the core.
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void registerCoreClasses();
void registerHelpClass();

// Message boxes.
std::vector<ULONG> messageBoxButtons(ULONG style);
ULONG defaultMessageBoxAnswer(ULONG style);
std::optional<pm::driver::MessageBoxView> messageBoxView(HWND hwnd);
void registerMessageBoxClass();
inline constexpr APIRET kErrorInvalidFrequency = 395;

// Help manager.
void contextHelp(HWND hwndApp);
void forgetHelpAssociations(HWND hwnd);
void journalHelp(const pm::driver::HelpRecord& r);

// Journal and tracing (driver).
void journalMessageBox(HWND owner, const std::string& text, const std::string& caption, ULONG id, ULONG style,
                       ULONG answer);
void journalPointer(HPOINTER hptr);
void journalAlarm(ULONG type);
void journalBeep(ULONG freq, ULONG dur);
void traceMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void forgetWindow(HWND hwnd);

// Driver hooks used by the loops.
bool driverSessionActive();
std::chrono::milliseconds driverIdleTimeout();
std::chrono::milliseconds driverSendTimeout();
void driverIdleFailure(HWND modal);
bool driverAborting();

}  // namespace pm::win::core
