// Drag information blocks, string handles, the type and rendering checks,
// and the modal drag that plays the driver's plan.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pm/dos.h"
#include "pm/driver_container.h"
#include "pm/text.h"
#include "pm/win_dragdrop.h"

namespace {

// One process-wide registry owns the drag blocks and strings that the Drg functions hand out. The
// mutex guards both maps and nextString; accessFailures is atomic because it is read and lowered
// without that lock. A PDRAGINFO or HSTR counts as live just while it is a key here, so a stale or
// made-up value can be refused without touching the memory it points to.
struct Registry {
  std::mutex m;
  std::map<PDRAGINFO, std::unique_ptr<std::byte[]>> blocks;
  std::map<HSTR, std::string> strings;
  // Handles start at 1, since 0 means "no string".
  HSTR nextString = 1;
  std::atomic<std::uint32_t> accessFailures{0};

  static Registry& get() {
    static Registry r;
    return r;
  }
  bool known(PDRAGINFO p) {
    std::lock_guard lock(m);
    return p && blocks.count(p) != 0;
  }
};

// Takes the registry lock itself, so it must not be called while that lock is held: std::mutex is
// not recursive.
bool known(PDRAGINFO p) { return Registry::get().known(p); }

// Returns a copy, so the text stays usable after the lock is released. An unknown handle reads as
// empty text, the same as a handle to an empty string.
std::string stringOf(HSTR h) {
  auto& r = Registry::get();
  std::lock_guard lock(r.m);
  auto it = r.strings.find(h);
  return it == r.strings.end() ? std::string() : it->second;
}

std::string trim(std::string_view s) { return std::string(pm::text::trim(s)); }

// Splits at the commas that are outside brackets.
std::vector<std::string> splitTop(std::string_view s) {
  // In "<a,b>,(c,d)x(e)" the first and third commas are met at depth 1, so the second alone cuts,
  // giving "<a,b>" and "(c,d)x(e)".
  std::vector<std::string> out;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<' || s[i] == '(') ++depth;
    if (s[i] == '>' || s[i] == ')') --depth;
    if (s[i] == ',' && depth == 0) {
      out.push_back(trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(trim(s.substr(start)));
  // Empty entries must go: pairsOf calls front() and back() on what is left.
  std::erase_if(out, [](const std::string& t) { return t.empty(); });
  return out;
}

// Cuts at every comma, brackets or not, and keeps empty parts: "a,,b" gives three. pairsOf relies
// on that count to recognise a proper pair.
std::vector<std::string> splitList(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // i runs one past the last character so that the final part, which no comma ends, is pushed too.
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      out.push_back(trim(s.substr(start, i - start)));
      start = i + 1;
    }
  return out;
}

// The (mechanism, format) pairs of a rendering text: "<m,f>" and "(m1,m2)x(f1,f2)" entries.
std::vector<std::pair<std::string, std::string>> pairsOf(std::string_view rmf) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& entry : splitTop(rmf)) {
    if (entry.size() >= 2 && entry.front() == '<' && entry.back() == '>') {
      auto parts = splitList(std::string_view(entry).substr(1, entry.size() - 2));
      // An entry with one part or with three or more is skipped without an error.
      if (parts.size() == 2) out.emplace_back(parts[0], parts[1]);
      continue;
    }
    const auto x = entry.find(")x(");
    if (entry.front() == '(' && entry.back() == ')' && x != std::string::npos) {
      // For "(a,b)x(c,d)" the size is 11 and x is 4: substr(1, 3) gives "a,b" and substr(7, 3)
      // gives "c,d". The loops then add (a,c), (a,d), (b,c), (b,d); the order matters because
      // DrgVerifyNativeRMF looks at the first pair.
      auto mechs = splitList(std::string_view(entry).substr(1, x - 1));
      auto fmts = splitList(std::string_view(entry).substr(x + 3, entry.size() - x - 4));
      for (auto& m : mechs)
        for (auto& f : fmts) out.emplace_back(m, f);
    }
  }
  return out;
}

// The source is checked at each call, as a message handler may have destroyed it during the drag.
void sendToSource(PDRAGINFO pdinfo, HWND source, ULONG answer) {
  if (WinIsWindow(0, source)) WinSendMsg(source, DM_DRAGOVERNOTIFY, pdinfo, MPFROMLONG(answer));
}

}  // namespace

// Header and items share one zeroed block, with the items directly after the DRAGINFO. The count
// must fit the USHORT field cditem, so 0 and anything above 0xFFFF give null.
PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
  if (cditem == 0 || cditem > 0xFFFF) return nullptr;
  const std::size_t size = sizeof(DRAGINFO) + cditem * sizeof(DRAGITEM);
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memset(bytes.get(), 0, size);
  auto* info = reinterpret_cast<PDRAGINFO>(bytes.get());
  info->cbDraginfo = static_cast<ULONG>(size);
  info->cbDragitem = sizeof(DRAGITEM);
  info->usOperation = DO_DEFAULT;
  info->cditem = static_cast<USHORT>(cditem);
  auto& r = Registry::get();
  std::lock_guard lock(r.m);
  // Moving the unique_ptr does not move the bytes, so info stays valid as both key and result.
  r.blocks[info] = std::move(bytes);
  return info;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
  auto& r = Registry::get();
  // Declared before the lock and so destroyed after it: the block is freed once the mutex is
  // released.
  std::unique_ptr<std::byte[]> dying;
  std::lock_guard lock(r.m);
  auto it = r.blocks.find(pdinfo);
  if (it == r.blocks.end()) return FALSE;
  dying = std::move(it->second);
  r.blocks.erase(it);
  return TRUE;
}

// Failures armed by failAccess are used up first, one per call, and even a live block is refused
// while some remain.
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
  auto& r = Registry::get();
  if (r.accessFailures.load() > 0) {
    --r.accessFailures;
    return FALSE;
  }
  return known(pdinfo) ? TRUE : FALSE;
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) { return known(pdinfo) ? pdinfo->cditem : 0; }

// Item i lies i whole DRAGITEMs past the header. With a count of 3, indexes 0 to 2 are valid and 3
// gives null, as does an unknown block. The result points into the block and dies with it.
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i) {
  if (!known(pdinfo) || i >= pdinfo->cditem) return nullptr;
  return reinterpret_cast<PDRAGITEM>(reinterpret_cast<std::byte*>(pdinfo) + sizeof(DRAGINFO)) + i;
}

// The pointer lookup also checks block and index. An item is copied whole or not at all, so a
// short buffer size fails.
BOOL DrgSetDragitem(PDRAGINFO pdinfo, const DRAGITEM* pditem, ULONG cbBuffer, ULONG iItem) {
  PDRAGITEM slot = DrgQueryDragitemPtr(pdinfo, iItem);
  if (!slot || !pditem || cbBuffer < sizeof(DRAGITEM)) return FALSE;
  *slot = *pditem;
  return TRUE;
}

BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, DRAGITEM* pditem, ULONG iItem) {
  PDRAGITEM slot = DrgQueryDragitemPtr(pdinfo, iItem);
  if (!slot || !pditem || cbBuffer < sizeof(DRAGITEM)) return FALSE;
  *pditem = *slot;
  return TRUE;
}

// The strings go, but the item fields keep their old handle numbers. Where two fields share a
// handle, the later deletion returns FALSE, which is ignored here.
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo) {
  if (!known(pdinfo)) return FALSE;
  for (ULONG i = 0; i < pdinfo->cditem; ++i) {
    PDRAGITEM it = DrgQueryDragitemPtr(pdinfo, i);
    for (HSTR h : {it->hstrType, it->hstrRMF, it->hstrContainerName, it->hstrSourceName, it->hstrTargetName})
      if (h) DrgDeleteStrHandle(h);
  }
  return TRUE;
}

HSTR DrgAddStrHandle(PCSZ psz) {
  if (!psz) return 0;
  auto& r = Registry::get();
  std::lock_guard lock(r.m);
  // Equal texts still get separate handles, so deleting one leaves the other alive.
  const HSTR h = r.nextString++;
  r.strings[h] = psz;
  return h;
}

BOOL DrgDeleteStrHandle(HSTR hstr) {
  auto& r = Registry::get();
  std::lock_guard lock(r.m);
  return r.strings.erase(hstr) ? TRUE : FALSE;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
  if (!pBuffer || cbBuffer == 0) return 0;
  const std::string s = stringOf(hstr);
  return static_cast<ULONG>(pm::dos::copyTerminated(s, pBuffer, cbBuffer));
}

ULONG DrgQueryStrNameLen(HSTR hstr) { return static_cast<ULONG>(stringOf(hstr).size()); }

// The type must equal one whole member of the item's comma list, case included.
BOOL DrgVerifyType(const DRAGITEM* pditem, PCSZ pszType) {
  if (!pditem || !pszType) return FALSE;
  for (const auto& t : splitList(stringOf(pditem->hstrType)))
    if (t == pszType) return TRUE;
  return FALSE;
}

// The first member of the list is the item's true type; a match further down does not count.
BOOL DrgVerifyTrueType(const DRAGITEM* pditem, PCSZ pszType) {
  if (!pditem || !pszType) return FALSE;
  const auto types = splitList(stringOf(pditem->hstrType));
  return !types.empty() && types.front() == pszType ? TRUE : FALSE;
}

// A null mechanism or format matches anything, but both given values must be met by the same pair.
BOOL DrgVerifyRMF(const DRAGITEM* pditem, PCSZ pszMech, PCSZ pszFmt) {
  if (!pditem) return FALSE;
  for (const auto& [m, f] : pairsOf(stringOf(pditem->hstrRMF)))
    if ((!pszMech || m == pszMech) && (!pszFmt || f == pszFmt)) return TRUE;
  return FALSE;
}

// Compares just the first pair of each side, the native one, so any further pairs in pszRMF are
// ignored.
BOOL DrgVerifyNativeRMF(const DRAGITEM* pditem, PCSZ pszRMF) {
  if (!pditem || !pszRMF) return FALSE;
  const auto mine = pairsOf(stringOf(pditem->hstrRMF));
  const auto wanted = pairsOf(pszRMF);
  return !mine.empty() && !wanted.empty() && mine.front() == wanted.front() ? TRUE : FALSE;
}

// Runs the whole drag inside this call: each Over step asks a window for its answer, and the first
// step of another kind ends the drag. Returns the window that was sent DM_DROP, or 0.
HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG, PVOID) {
  if (!WinIsWindow(0, hwndSource) || !known(pdinfo)) return 0;
  pdinfo->hwndSource = hwndSource;
  pm::driver::DragResult result;
  result.started = true;
  result.image = pdimg && cdimg ? pdimg->hImage : 0;
  result.itemCount = pdinfo->cditem;
  pm::driver::DragPlan plan;
  // Asked for after the checks above, so a call they refuse leaves the plan alone.
  if (!pm::driver::detail::takeDragPlan(plan)) {
    // A drag nobody steers: a headless run lets it end at once, as a release
    // of the button over the source would.
    if (pm::driver::sessionActive()) pm::driver::fail("DrgDrag: no drag is scripted for this thread");
    pm::driver::detail::noteDragResult(result);
    return 0;
  }
  pdinfo->usOperation = plan.op();
  HWND current = 0;
  ULONG lastAnswer = 0;
  HWND dropped = 0;
  bool ended = false;
  for (const auto& step : plan.steps()) {
    // Waiting messages are handled before each step; their handlers may free the block, hence the
    // check that follows.
    pm::win::dispatchPending();
    if (!known(pdinfo)) break;  // freed during the drag: nobody can be told any more
    using Kind = pm::driver::DragStep::Kind;
    if (step.kind == Kind::Over) {
      // A refused step changes neither current nor lastAnswer, so a later drop still goes by the
      // last window that answered.
      if (!WinIsWindow(0, step.target) || !WinIsWindowVisible(step.target)) {
        pm::driver::fail("DrgDrag: the pointer cannot move over a hidden window or none");
        continue;
      }
      // The old target must hear that the pointer left before the new one is asked.
      if (current && current != step.target) WinSendMsg(current, DM_DRAGLEAVE, pdinfo, nullptr);
      current = step.target;
      POINTL pt = step.point;
      // The step's point is relative to the target window, while xDrop, yDrop and DM_DRAGOVER
      // carry desktop coordinates.
      WinMapWindowPoints(current, HWND_DESKTOP, &pt, 1);
      pdinfo->xDrop = static_cast<SHORT>(pt.x);
      pdinfo->yDrop = static_cast<SHORT>(pt.y);
      lastAnswer = LONGFROMMR(
          WinSendMsg(current, DM_DRAGOVER, pdinfo, MPFROM2SHORT(static_cast<USHORT>(pt.x), static_cast<USHORT>(pt.y))));
      result.answers.push_back(lastAnswer);
      // The target may have freed the block while handling DM_DRAGOVER.
      if (known(pdinfo)) sendToSource(pdinfo, hwndSource, lastAnswer);
      continue;
    }
    ended = true;
    if (step.kind == Kind::Help) {
      if (current) WinSendMsg(current, DM_DROPHELP, pdinfo, nullptr);
    } else if (step.kind == Kind::Drop && current && (lastAnswer & 0xFFFF) == DOR_DROP) {
      dropped = current;
      WinSendMsg(current, DM_DROP, pdinfo, nullptr);
    } else if (current) {
      WinSendMsg(current, DM_DRAGLEAVE, pdinfo, nullptr);
    }
    break;
  }
  // A plan that runs out of steps still owes the last target a leave message. After a Help, Drop
  // or cancelling step, ended is true and nothing more is sent.
  if (!ended && current && known(pdinfo)) WinSendMsg(current, DM_DRAGLEAVE, pdinfo, nullptr);
  result.droppedOn = dropped;
  pm::driver::detail::noteDragResult(result);
  return dropped;
}

namespace pm::win::drag {

// Replaces the number of pending failures; it does not add to it.
void failAccess(std::uint32_t count) { Registry::get().accessFailures = count; }

std::size_t liveDraginfos() {
  auto& r = Registry::get();
  std::lock_guard lock(r.m);
  return r.blocks.size();
}

std::size_t liveStrHandles() {
  auto& r = Registry::get();
  std::lock_guard lock(r.m);
  return r.strings.size();
}

}  // namespace pm::win::drag
