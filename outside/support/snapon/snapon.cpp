// ZTSNAPON: starting designers and their child-tree builders.
//
// This is the one place of the workbench that starts threads: a designer's
// entry (ordinal 1 of its module) runs on a thread of its own, with a
// private copy of the launch block, and keeps its module loaded until the
// entry returns; a designer whose entry returns at once runs its window on
// a thread started here that holds a load of its module.
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pm/modules.h"
#include "ztsn.h"

namespace {

// A loaded module, freed when it goes out of scope.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& name) {
    char failName[260] = {};
    if (DosLoadModule(failName, sizeof failName, name.c_str(), &hmod_) != NO_ERROR) hmod_ = 0;
  }
  ~LoadedModule() {
    if (hmod_) DosFreeModule(hmod_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  LoadedModule(LoadedModule&& other) noexcept : hmod_(other.hmod_) { other.hmod_ = 0; }

  HMODULE handle() const { return hmod_; }
  void* entry(ULONG ordinal) const {
    void* pfn = nullptr;
    if (!hmod_ || DosQueryProcAddr(hmod_, ordinal, nullptr, reinterpret_cast<PFN*>(&pfn)) != NO_ERROR) return nullptr;
    return pfn;
  }

 private:
  HMODULE hmod_ = 0;
};

// The designer module name of the class at index, "" when none.
std::string designerModule(LONG index) {
  PZTSSYSINFO info = nullptr;
  if (index < 0 || ztsGetSystemInfo(1, &info) != 0) return {};
  std::string name;
  if (index < info->cClasses) name = info->pClassTable.get()[index].szModuleName;
  DosFreeMem(info);
  return name;
}

// Runs work on a new thread that owns the module load until work returned.
// The thread's own code lies in this library, so freeing the module at its
// end never pulls the code from under a running function.
template <typename Work>
bool startHolding(LoadedModule module, Work work) {
  try {
    std::thread([module = std::move(module), work = std::move(work)]() mutable {
      work();
      LoadedModule released = std::move(module);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace

ZTEXPORT LONG ztsnLaunchDesigner(LONG index, const void* pLaunchBlock, PZTSSYSINFO) try {
  if (!pLaunchBlock) return 0;
  std::string name = designerModule(index);
  if (name.empty()) return 0;
  LoadedModule module(name);
  auto invoke = reinterpret_cast<PFN_ZTINVOKE>(module.entry(ZTSN_ORD_INVOKE));
  if (!invoke) return 0;
  auto block = std::make_unique<DesignerLaunch>();
  std::memcpy(block.get(), pLaunchBlock, ZTSN_LAUNCH_BLOCK_SIZE);
  if (block->hmod == NULLHANDLE) block->hmod = module.handle();
  return startHolding(std::move(module), [invoke, block = std::move(block)] { invoke(block.get()); }) ? 1 : 0;
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztsnStartModuleThread(PCSZ pszModule, PFN_ZTSNTHREAD pfn, void* pArg) try {
  if (!pszModule || !pfn) return 0;
  LoadedModule module(pszModule);
  if (!module.handle()) return 0;
  return startHolding(std::move(module), [pfn, pArg] { pfn(pArg); }) ? 1 : 0;
} catch (...) {
  return 0;
}

// The designer module is the one the workbench keeps in its class table:
// loaded once, not once per node.
ZTEXPORT SHORT ztsnBuildChildTree(GenTreeNode* pNode, LONG fRecurse, PCSZ pszExtension) try {
  if (!pNode) return -1;
  LONG index = ztsClassIndexByExtension(pszExtension ? pszExtension : "");
  if (index < 0) return -5;
  HMODULE hmod = 0;
  const LONG rc = ztsQueryClassModule(index, &hmod);
  if (rc == 1) return 0;  // a class without a designer has no children to build
  if (rc != 0) return rc == -1 ? -5 : -8;
  PFN entry = nullptr;
  if (DosQueryProcAddr(hmod, ZTSN_ORD_BUILD_CHILD_TREE, nullptr, &entry) != NO_ERROR || !entry) return -10;
  return reinterpret_cast<PFN_ZTBUILDCHILDTREE>(entry)(pNode, fRecurse);
} catch (...) {
  return 1;
}
