// The running workbench: the open workbench folder with its shared
// information blocks, the window system with the workbench main window,
// and the system's libraries loaded by module name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pm/base.h"
#include "pm/modules.h"
#include "zts.h"

namespace wb {

// A library loaded by module name, freed when it goes out of scope.
class Module {
 public:
  // Nothing (and a reason) when the module cannot be loaded.
  static std::optional<Module> load(const std::string& name, std::string* reason);
  Module(Module&& other) noexcept : name_(std::move(other.name_)), hmod_(other.hmod_) { other.hmod_ = NULLHANDLE; }
  Module& operator=(Module&&) = delete;
  Module(const Module&) = delete;
  ~Module();

  HMODULE handle() const { return hmod_; }
  const std::string& name() const { return name_; }
  // The entry with that ordinal, cast to its type; null when the module has none.
  template <typename F>
  F entry(ULONG ordinal) const {
    PFN pfn = nullptr;
    return DosQueryProcAddr(hmod_, ordinal, nullptr, &pfn) == NO_ERROR ? reinterpret_cast<F>(pfn) : nullptr;
  }
  template <typename F>
  F entry(const char* name) const {
    PFN pfn = nullptr;
    return DosQueryProcAddr(hmod_, 0, name, &pfn) == NO_ERROR ? reinterpret_cast<F>(pfn) : nullptr;
  }

 private:
  Module(std::string name, HMODULE hmod) : name_(std::move(name)), hmod_(hmod) {}
  std::string name_;
  HMODULE hmod_ = NULLHANDLE;
};

// A private copy of a shared information block, released with DosFreeMem.
template <typename T>
struct ArenaFree {
  void operator()(T* p) const;
};
template <typename T>
using ArenaCopy = std::unique_ptr<T, ArenaFree<T>>;

class Host {
 public:
  // Opens the workbench folder (a host path) and creates the main window.
  // Nothing (and a reason) on failure.
  static std::unique_ptr<Host> open(const std::string& workbenchFolder, std::string* reason);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HAB anchorBlock() const { return hab_; }
  HWND mainWindow() const { return hwndFrame_; }
  ArenaCopy<ZtsSystemInfo> systemInfo() const;
  ArenaCopy<ZtsDllInfo> dllInfo() const;

  // What the main window received with an atom (UM_DESIGNER_END, UM_FILE_SAVED):
  // the message, the atom and its text. The main window reads each atom and
  // deletes it, as the workbench does; each is journaled too.
  struct AtomMessage {
    ULONG msg;
    ATOM atom;
    std::string text;
  };
  const std::vector<AtomMessage>& atomMessages() const { return atomMessages_; }

 private:
  Host() = default;
  bool start(const std::string& workbenchFolder, std::string* reason);
  static MRESULT mainFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  void receiveAtom(ULONG msg, MPARAM mp1);

  PFNWP previousFrameProc_ = nullptr;
  std::vector<AtomMessage> atomMessages_;

  bool workbenchOpen_ = false;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  HWND hwndFrame_ = NULLHANDLE;
};

// The title of the workbench main window.
inline constexpr const char* kMainWindowTitle = "Workbench";
inline constexpr const char* kMainWindowClass = "ZTWorkbenchMain";

}  // namespace wb
