// ZTDOB: the data-object member picker.
#include <mutex>

#include "ztd.h"

namespace {

// The mutex guards the chooser, which one thread may replace while another is picking a member.
struct ChooserSlot {
  std::mutex mutex;
  ztd::MemberChooser chooser;
};

ChooserSlot& chooserSlot() {
  static ChooserSlot slot;
  return slot;
}

}  // namespace

void ztd::setMemberChooser(MemberChooser chooser) {
  std::lock_guard lock(chooserSlot().mutex);
  chooserSlot().chooser = std::move(chooser);
}

ZTEXPORT LONG ztdPickMember(HWND, ZtdMemberRequest* pRequest) try {
  if (!pRequest) return 0;
  pRequest->fChosen = 0;
  // The chooser is copied out and called after the lock is released, so it may run long or install
  // another chooser without deadlocking.
  ztd::MemberChooser chooser;
  {
    std::lock_guard lock(chooserSlot().mutex);
    chooser = chooserSlot().chooser;
  }
  if (!chooser) return 0;
  // The chooser edits a copy: if it declines or throws, the caller's request keeps its contents,
  // with fChosen at 0.
  ZtdMemberRequest answer = *pRequest;
  if (chooser(answer)) {
    answer.szDataObject[sizeof answer.szDataObject - 1] = '\0';
    answer.szStructure[sizeof answer.szStructure - 1] = '\0';
    answer.szMember[sizeof answer.szMember - 1] = '\0';
    answer.fChosen = 1;
    *pRequest = answer;
  }
  return 0;
} catch (...) {
  return 0;
}
