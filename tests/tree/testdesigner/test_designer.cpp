/*
 * Plays the part of a designer module and notes how it was called, so that tests can check the
 * tree builder and the launcher from outside. ztBuildChildTree opens a node's file, turns the
 * header's lists into child nodes and then descends, while InvokeTST stores a copy of its launch
 * block and wakes the waiting test. Both report through one process-wide State, whose mutex guards
 * its fields because the entry may run on another thread.
 */
#include "test_designer.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "dbl.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/resource_codec.h"
#include "records/records.h"
#include "records/schema.h"
#include "tree/node_header.h"
#include "tree/zttree.h"

namespace {

struct State {
  std::mutex mutex;
  std::condition_variable launched;
  std::vector<ttd::Visit> visits;
  std::optional<ttd::Launch> launch;
  unsigned long callerThread = 0;
  bool recording = true;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

std::vector<ttd::Visit> ttd::visits() {
  std::lock_guard lock(state().mutex);
  return state().visits;
}

void ttd::clearVisits() {
  std::lock_guard lock(state().mutex);
  state().visits.clear();
}

void ttd::recordVisits(bool on) {
  std::lock_guard lock(state().mutex);
  state().recording = on;
}

void ttd::expectLaunchFrom(unsigned long callerThread) {
  std::lock_guard lock(state().mutex);
  // Dropping the previous launch keeps waitForLaunch from returning a stale one, so this must be
  // called before the launch it prepares for.
  state().launch.reset();
  state().callerThread = callerThread;
}

bool ttd::waitForLaunch(Launch& launch) {
  std::unique_lock lock(state().mutex);
  // The predicate also covers a launch that arrived before the wait began. The launch is not
  // consumed, so a second wait returns the same one.
  if (!state().launched.wait_for(lock, std::chrono::seconds(1), [] { return state().launch.has_value(); }))
    return false;
  launch = *state().launch;
  return true;
}

extern "C" __attribute__((visibility("default"))) void InvokeTST(void* pLaunchBlock) {
  ttd::Launch launch;
  auto* bytes = static_cast<unsigned char*>(pLaunchBlock);
  // The caller must supply at least 291 readable bytes. They are copied here because the block is
  // not used after the entry returns.
  launch.block.assign(bytes, bytes + 291);
  std::lock_guard lock(state().mutex);
  launch.onOtherThread = pthread_self() != state().callerThread;
  state().launch = launch;
  state().launched.notify_all();
}

extern "C" __attribute__((visibility("default"))) SHORT ztBuildChildTree(PGENTREENODE pNode, LONG fRecurse) {
  {
    // The lock ends with this scope. The descent below can enter this function again, and locking
    // a std::mutex twice on one thread is not allowed.
    std::lock_guard lock(state().mutex);
    if (state().recording) state().visits.push_back({pNode->szName, pNode->szPath, pm::dos::fileExists(pNode->szPath)});
  }
  DBLHANDLE file = dblOpen(pNode->szPath, DBL_MODE_READONLY, 0);
  if (!file) return 1;
  ObjHead head{};
  if (!dblReadHeader(&head, sizeof head, file)) {
    dblClose(file);
    return 1;
  }
  CopyHeaderIntoNode(pNode, head);

  PGENTREENODE first = nullptr;
  PGENTREENODE chain = nullptr;
  // The first result that is not null becomes the node's first child, and the latest one is the
  // chain for the next builder. A null result changes neither, so empty lists leave the chain
  // intact.
  auto keep = [&](PGENTREENODE result) {
    if (result && !first) first = result;
    if (result) chain = result;
  };
  Step step{};
  Browser browser{};
  keep(ztTreeObjStepList(&head, offsetof(ObjHead, lChildList), chain, pNode, "Test Child", 1));
  keep(ztTreeObjStepList(&head, offsetof(ObjHead, lWorklist1), chain, pNode, "Test Leaf", 0));
  keep(ztTreeObjPrcStepList(&head, offsetof(ObjHead, lEditList), &browser, offsetof(Browser, lChildList),
                            sizeof browser, chain, pNode, "Test Message", 1));
  keep(ztTreePrcStepList(&head, offsetof(ObjHead, lPasteList), chain, pNode, "Test Link", 1));
  keep(ztTreeObjectList(&head, offsetof(ObjHead, lReservedList), &step, step.szRequirementsFile, sizeof step, chain,
                        pNode, "Test Listed", 1));
  ztTerminateField(head.szReserved);
  keep(ztTreeObject(head.szReserved, chain, pNode, "Test Icon", 0));
  // Must come before the descent and the clean-up, which receive only pNode and reach the children
  // through this link.
  pNode->pFirstChild.set(first);
  // Closed before the descent, as the designers do.
  dblClose(file);

  // Internal children are read from their temporary files during the descent, so those files may
  // be deleted only afterwards. With another fRecurse value the children stay unexpanded.
  if (fRecurse == 1) ztTreeCallChildren(pNode, 1);
  ztTreeDelTempSibFiles(pNode);
  return 0;
}

ZT_MODULE_EXPORTS(ZT_ENTRY(InvokeTST, 1), ZT_ENTRY(ztBuildChildTree, 4))

// RCDATA 1: the record schema of test objects (the common records).
extern "C" __attribute__((visibility("default"))) const pm::modules::ResourceData* ztModuleResourceData_v1() {
  // data points into blob, so both are static and blob is built first.
  static const std::vector<std::byte> blob = [] {
    return pm::res::codec::buildBlob({{RT_RCDATA, 1, ztrec::buildSchemaBlob(ztrec::kSharedRecords)}});
  }();
  static const pm::modules::ResourceData data{pm::modules::kAbiVersion,
                                              reinterpret_cast<const unsigned char*>(blob.data()), blob.size()};
  return &data;
}
