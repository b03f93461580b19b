/*
 * Ties scene building to a timer on an invisible object window, so it goes on in whichever message
 * loop the thread is running. Each WM_TIMER reaches procedure, which calls refresh to build the
 * scene, add per-window thread facts and pass everything to the handler, and then asks the stop
 * test whether to post WM_QUIT. The object pointer travels in the window's QWL_USER word.
 */
#include "serve/pump.h"

#include <sstream>

#include "pm/script.h"

namespace wb::serve {
namespace {

constexpr const char* kPumpClass = "ZTScenePump";
constexpr ULONG kPumpTimer = 1;
constexpr ULONG kPumpPeriodMs = 50;

}  // namespace

Pump::Pump(HAB hab, StopTest stop) : hab_(hab), stop_(std::move(stop)) {
  WinRegisterClass(hab_, kPumpClass, procedure, 0, sizeof(PVOID));
  hwnd_ = WinCreateWindow(HWND_OBJECT, kPumpClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  if (!hwnd_) return;
  // Messages sent while the window is being created arrive before this pointer is set, so
  // procedure must cope with a null one.
  WinSetWindowPtr(hwnd_, QWL_USER, this);
  WinStartTimer(hab_, hwnd_, kPumpTimer, kPumpPeriodMs);
}

Pump::~Pump() {
  if (!hwnd_) return;
  WinStopTimer(hab_, hwnd_, kPumpTimer);
  WinSetWindowPtr(hwnd_, QWL_USER, nullptr);
  WinDestroyWindow(hwnd_);
}

void Pump::refresh() {
  auto built = tracker_.build();
  const HMQ own = WinQueryWindowQueue(hwnd_);
  std::map<HWND, std::thread::id> threads;
  for (auto& w : built.document["windows"]) {
    const HWND top = w["hwnd"].get<HWND>();
    w["local"] = WinQueryWindowQueue(top) == own;
    threads[top] = pm::win::threadOf(top);
  }
  std::ostringstream journal;
  pm::script::writeJournal(journal, pm::script::JournalFormat::JsonLines);
  if (handler_) handler_(built.document, journal.str(), threads);
}

MRESULT Pump::procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* pump = static_cast<Pump*>(WinQueryWindowPtr(hwnd, QWL_USER));
  if (msg == WM_TIMER && pump) {
    pump->refresh();
    // The latch keeps later ticks from posting a second WM_QUIT.
    if (!pump->quitPosted_ && pump->stop_ && pump->stop_()) {
      pump->quitPosted_ = true;
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace wb::serve
