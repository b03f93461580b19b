/*
 * Brings the workbench up in a fixed order (the workbench folder, the window system, then the main
 * window) and takes it down in reverse. The frame window carries the Host pointer in its window
 * data, so the static frame procedure can find its object and turn notifications from designers,
 * pickers and object displays into journal notes. Messages that carry an atom are also kept in the
 * host's own list. Loaded modules and information blocks belong to objects whose destructors
 * release them.
 */
#include "host.h"

#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "zts_pickers.h"
#include "ztsn.h"

namespace wb {
namespace {

// The main window's client. The designers and the generator report to it;
// the command line shows nothing, so every message gets the default.
// An object display that closed tells its number (to the owner, or to the
// owner's parent: the frame journals it too).
void journalDisplayClosed(MPARAM mp1) {
  pm::driver::journalNote({"display-closed",
                           {{"message", static_cast<long long>(ZTSN_DISPLAY_CLOSED)},
                            {"number", static_cast<long long>(LONGFROMMP(mp1))}}});
}

// A file was accepted outside the environment directories: its filter and
// its directory (sent, so both texts are the picker's own).
void journalNewDirectory(MPARAM mp1, MPARAM mp2) {
  auto text = [](MPARAM mp) { return mp ? std::string(static_cast<PCSZ>(mp)) : std::string(); };
  pm::driver::journalNote(
      {"new-directory",
       {{"message", static_cast<long long>(UM_NEW_DIRECTORY)}, {"filter", text(mp1)}, {"path", text(mp2)}}});
}

MRESULT mainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == ZTSN_DISPLAY_CLOSED) {
    journalDisplayClosed(mp1);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

template <typename T>
void ArenaFree<T>::operator()(T* p) const {
  if (p) DosFreeMem(p);
}
// The operator is defined in this source file and not in the header, so a block type used with
// ArenaCopy needs its instantiation here; without it the program does not link.
template struct ArenaFree<ZtsSystemInfo>;
template struct ArenaFree<ZtsDllInfo>;

std::optional<Module> Module::load(const std::string& name, std::string* reason) {
  char failName[CCHMAXPATH] = "";
  HMODULE hmod = NULLHANDLE;
  if (DosLoadModule(failName, sizeof failName, name.c_str(), &hmod) != NO_ERROR) {
    if (reason) {
      *reason = "cannot load the module " + name;
      // The module that failed can be one that the requested module needs: loading A when B is
      // absent adds "(B is missing)". When both names are equal the addition would say nothing new
      // and is left out.
      if (failName[0] && name != failName) *reason += " (" + std::string(failName) + " is missing)";
      const std::string why = pm::modules::lastLoadError();
      if (!why.empty()) *reason += ": " + why;
    }
    return std::nullopt;
  }
  return Module(name, hmod);
}

Module::~Module() {
  // Moving a Module sets the source's handle to NULLHANDLE, so the library is freed once, by the
  // last holder.
  if (hmod_) DosFreeModule(hmod_);
}

std::unique_ptr<Host> Host::open(const std::string& workbenchFolder, std::string* reason) {
  std::unique_ptr<Host> host(new Host());
  // On failure the unique_ptr destroys the half-started host, and the destructor undoes just the
  // steps that start() completed.
  if (!host->start(workbenchFolder, reason)) return nullptr;
  return host;
}

bool Host::start(const std::string& workbenchFolder, std::string* reason) {
  const LONG rc = ztsOpenWorkbench(workbenchFolder.c_str());
  if (rc != 0) {
    const std::string why = ztsLastConfigError();
    *reason = "cannot open the workbench " + workbenchFolder + ": " +
              (why.empty() ? (rc == -1 ? std::string("no readable VORN.INI") : "error " + std::to_string(rc)) : why);
    return false;
  }
  // Set before the window calls, so that the destructor closes the workbench even when a later
  // step fails.
  workbenchOpen_ = true;
  hab_ = WinInitialize(0);
  hmq_ = hab_ ? WinCreateMsgQueue(hab_, 0) : NULLHANDLE;
  if (!hmq_) {
    *reason = "cannot start the window system";
    return false;
  }
  if (!WinRegisterClass(hab_, kMainWindowClass, mainClientProc, CS_SIZEREDRAW, 0)) {
    *reason = "cannot register the main window class";
    return false;
  }
  ULONG flCreate = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;
  HWND hwndClient = NULLHANDLE;
  hwndFrame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flCreate, kMainWindowClass, kMainWindowTitle, 0,
                                  NULLHANDLE, 0, &hwndClient);
  if (!hwndFrame_) {
    *reason = "cannot create the workbench main window";
    return false;
  }
  // The designers send and post to the frame; the host reads their atoms there.
  WinSetWindowPtr(hwndFrame_, QWL_USER, this);
  // The window pointer has to be stored first, because mainFrameProc looks the host up there. The
  // returned procedure is kept for the messages that the host does not handle itself.
  previousFrameProc_ = WinSubclassWindow(hwndFrame_, mainFrameProc);
  // The pickers tell the registered main window of new directories.
  ztsRegisterMainWindow(hwndFrame_);
  return true;
}

MRESULT Host::mainFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* host = static_cast<Host*>(WinQueryWindowPtr(hwnd, QWL_USER));
  // Messages can arrive before both the host pointer and the previous procedure are stored; those
  // get the default handling.
  if (!host || !host->previousFrameProc_) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (msg == UM_DESIGNER_END || msg == UM_FILE_SAVED) {
    host->receiveAtom(msg, mp1);
    return nullptr;
  }
  if (msg == ZTSN_DISPLAY_CLOSED) {
    journalDisplayClosed(mp1);
    return nullptr;
  }
  if (msg == UM_NEW_DIRECTORY) {
    journalNewDirectory(mp1, mp2);
    return nullptr;
  }
  if (msg == UM_DESIGNER_OPENED || msg == UM_DESIGNER_CLOSED) {
    // mp1: the three words {designer window, window to notify, queue}, or the window.
    const auto window =
        msg == UM_DESIGNER_OPENED && mp1 ? static_cast<const ULONG*>(PVOIDFROMMP(mp1))[0] : LONGFROMMP(mp1);
    pm::driver::journalNote(
        {"designer", {{"message", static_cast<long long>(msg)}, {"window", static_cast<long long>(window)}}});
    return nullptr;
  }
  return host->previousFrameProc_(hwnd, msg, mp1, mp2);
}

void Host::receiveAtom(ULONG msg, MPARAM mp1) {
  const HATOMTBL table = WinQuerySystemAtomTable();
  // The text is read before WinDeleteAtom, since the delete may remove the last use of the atom
  // and its name with it. A zero atom is not looked up but is still journaled and listed, with an
  // empty text.
  const auto atom = static_cast<ATOM>(LONGFROMMP(mp1));
  std::string text;
  if (atom) {
    char name[CCHMAXPATH + 4] = "";
    WinQueryAtomName(table, atom, name, sizeof name);
    text = name;
    WinDeleteAtom(table, atom);
  }
  pm::driver::journalNote(
      {"atom", {{"message", static_cast<long long>(msg)}, {"atom", static_cast<long long>(atom)}, {"text", text}}});
  atomMessages_.push_back({msg, atom, text});
}

Host::~Host() {
  // Another window may have been registered since, so the registration is cleared only while it
  // still names this frame, and before the frame is destroyed.
  if (hwndFrame_ && ztsQueryMainWindow() == hwndFrame_) ztsRegisterMainWindow(NULLHANDLE);
  if (hwndFrame_) WinDestroyWindow(hwndFrame_);
  if (hmq_) WinDestroyMsgQueue(hmq_);
  if (hab_) WinTerminate(hab_);
  if (workbenchOpen_) ztsCloseWorkbench();
}

ArenaCopy<ZtsSystemInfo> Host::systemInfo() const {
  PZTSSYSINFO p = nullptr;
  if (ztsGetSystemInfo(hwndFrame_, &p) != 0) return nullptr;
  return ArenaCopy<ZtsSystemInfo>(p);
}

ArenaCopy<ZtsDllInfo> Host::dllInfo() const {
  PZTSDLLINFO p = nullptr;
  if (ztsGetDllInfo(hwndFrame_, &p) != 0) return nullptr;
  return ArenaCopy<ZtsDllInfo>(p);
}

}  // namespace wb
