// The workbench's process-wide state inside ZTSUPORT: its configuration, the
// in-use marks of the designers and the private temporary folder.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pm/base.h"
#include "pm/host_temp.h"
#include "workbench_config.h"

namespace zts {

struct WorkbenchState {
  std::filesystem::path hostFolder;       // the workbench folder
  std::filesystem::path hostTempDir;      // the private temporary folder (mode 0700)
  pm::host::CreatorLock hostTempDirLock;  // held while the folder is in use
  WorkbenchConfig config;
  std::vector<char> inUse;         // one mark per class
  std::vector<HMODULE> modules;    // the loaded designer module of each class, 0 = none
  std::vector<char> mappedDrives;  // drives mapped by ztsOpenWorkbench
  // What the drives that the workbench maps or drops showed before it was
  // opened, and the current directory then: given back when it closes.
  std::vector<std::pair<char, std::optional<std::filesystem::path>>> previousDrives;
  std::string previousCurrentDir;
  // The help path and national date values of before, given back at close.
  std::string previousHelpPath;
  std::string previousDateSeparator;
  int previousDateOrder = 0;
};

// The workbench is one per process: the lock guards every access.
class Workbench {
 public:
  static Workbench& instance();

  template <typename F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(state_);
  }

 private:
  std::mutex mutex_;
  std::optional<WorkbenchState> state_;
};

// A display text without its mnemonic marks ("~").
std::string withoutMnemonic(std::string_view s);
// An extension without a leading "*" and ".".
std::string_view bareExtension(std::string_view s);

}  // namespace zts
