/*
 * Plays a designer in the tests: it creates or rewrites an object file as the current plan says
 * and reports the result to the window that launched it. InvokeTLD copies the launch block and the
 * plan, then design() does the file work, clears the in-use mark, sends UM_DESIGNER_END and
 * records the run. Plan, runs and the test thread's id are shared between threads under one mutex.
 * The launching thread must serve messages meanwhile, which waitForRuns does.
 */
#include "link_designer.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "dbl.h"
#include "objfile/objfile.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "records/records.h"
#include "zts.h"

namespace {

struct State {
  std::mutex mutex;
  tld::Plan plan;
  std::vector<tld::Run> runs;
  std::thread::id caller;
};

State& state() {
  static State s;
  return s;
}

// Returns an empty string when the query fails or the index is out of range. The extension is
// copied before the system information is freed.
std::string classExtension(SHORT index) {
  PZTSSYSINFO info = nullptr;
  if (ztsGetSystemInfo(1, &info) != 0) return {};
  std::string ext;
  if (index >= 0 && index < info->cClasses) ext = info->pClassTable.get()[index].szExtension;
  DosFreeMem(info);
  return ext;
}

// A new object file: a header and the object's main record, a Process for a
// process object and a Step for any other class.
bool writeNew(const std::string& path, const std::string& extension, const std::string& description) {
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  head.lRecID = static_cast<LONG>(ztsNewRecordId());
  ztSetField(head.szDescription, description);
  ztrec::ObjRecord main;
  if (extension == "PRC") {
    Process process{};
    process.nType = ZT_TYPE_PROCESS;
    process.lRecID = static_cast<LONG>(ztsNewRecordId());
    process.cContainment = 'I';
    ztSetField(process.szClassName, "Process");
    ztSetField(process.szDescription, description);
    main = ztrec::ObjRecord::of(process);
  } else {
    Step step{};
    step.nType = ZT_TYPE_STEP;
    step.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(step.szDescription, description);
    ztSetField(step.szLabel, extension + " body");
    main = ztrec::ObjRecord::of(step);
  }
  // The main record becomes the header's child through lChildList.
  ztrec::ObjFile file{ztrec::ObjRecord::of(head, {{offsetof(ObjHead, lChildList), {std::move(main)}}})};
  return ztrec::writeObjectFile(path, file);
}

bool rewriteDescription(const std::string& path, const std::string& description) {
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_EXISTING, 0);
  if (!h) return false;
  ObjHead head{};
  bool ok = dblReadHeader(&head, sizeof head, h) != 0;
  ztSetField(head.szDescription, description);
  ok = ok && dblWriteHeader(h, &head, sizeof head) != 0;
  // dblClose stands first so that the file is closed even when reading or writing failed.
  return dblClose(h) != 0 && ok;
}

void design(tld::Run run, tld::Plan plan) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  const DesignerLaunch& b = run.block;
  std::string extension = classExtension(b.sClassIndex);
  // run.path is set only when each file step of a branch succeeds; left empty, it makes the report
  // carry atom 0.
  if (b.ulOpenMode == 1 && plan.newFile && b.cLinkage == 'I') {
    char szTemp[260] = {};
    if (ztsMakeTempFileName(szTemp, ("." + extension).c_str(), 0, nullptr) == 0 &&
        dblCopyFile(szTemp, b.szFileName) == 0 && rewriteDescription(szTemp, plan.description))
      run.path = szTemp;
  } else if (b.ulOpenMode == 1) {
    if (rewriteDescription(b.szFileName, plan.description)) run.path = b.szFileName;
  } else if (b.szFileName[0]) {
    if (writeNew(b.szFileName, extension, plan.description)) run.path = b.szFileName;
  } else {
    char szTemp[260] = {};
    if (ztsMakeTempFileName(szTemp, ("." + extension).c_str(), 0, nullptr) == 0 &&
        writeNew(szTemp, extension, plan.description))
      run.path = szTemp;
  }
  ztsMarkDesignerInUse(b.sClassIndex, nullptr, 0);
  ATOM atom = 0;
  // A new object without a file name is internal whatever the block says, so the atom's text is
  // "I#" and the temporary path.
  char cLinkage = b.ulOpenMode == 1 || b.szFileName[0] ? b.cLinkage : 'I';
  if (plan.report && !run.path.empty())
    atom = WinAddAtom(WinQuerySystemAtomTable(), (std::string(1, cLinkage) + "#" + run.path).c_str());
  // WinSendMsg returns only after the receiver has handled the report, so a recorded run means the
  // dialog is up to date. The mutex is not held here, so the receiver may call runs().
  WinSendMsg(b.hwndNotify, UM_DESIGNER_END, MPFROMLONG(atom), nullptr);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::lock_guard lock(state().mutex);
  state().runs.push_back(run);
}

}  // namespace

void tld::setPlan(const Plan& plan) {
  std::lock_guard lock(state().mutex);
  state().plan = plan;
  state().caller = std::this_thread::get_id();
}

std::vector<tld::Run> tld::runs() {
  std::lock_guard lock(state().mutex);
  return state().runs;
}

void tld::clearRuns() {
  std::lock_guard lock(state().mutex);
  state().runs.clear();
}

bool tld::waitForRuns(std::size_t count) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    pm::win::dispatchPending();
    if (runs().size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

extern "C" __attribute__((visibility("default"))) void InvokeTLD(void* pLaunchBlock) {
  tld::Run run;
  std::memcpy(&run.block, pLaunchBlock, sizeof run.block);
  tld::Plan plan;
  {
    // The lock must end before design(), which takes the same non-recursive mutex on this thread.
    std::lock_guard lock(state().mutex);
    plan = state().plan;
    run.otherThread = std::this_thread::get_id() != state().caller;
  }
  design(run, plan);
}

ZT_MODULE_EXPORTS(ZT_ENTRY(InvokeTLD, 1))
