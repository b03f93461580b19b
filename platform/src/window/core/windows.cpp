// Windows: classes, creation and destruction, relatives, window words, text,
// position, visibility, enabled state, presentation parameters and focus.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>

#include "pm/dos.h"
#include "pm/win_controls.h"
#include "window/core/state.h"

namespace pm::win::core {

namespace {

// Runs f on the window while the table's lock is held, so f must stay short and must not send
// messages: a window procedure would then run with the table locked. For an unknown handle it sets
// PMERR_INVALID_HWND and returns the value-initialized result of f's type: false, 0, null or an
// empty vector. Callers therefore let f return true when they need to tell success from a missing
// window.
template <typename F>
auto withWindow(HWND hwnd, F&& f) -> decltype(f(std::declval<Window&>())) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  if (!w) {
    setError(PMERR_INVALID_HWND);
    return {};
  }
  return f(*w);
}

// A window without a queue belongs to no thread in particular, so it counts as the caller's own.
bool ownThread(const Window& w) { return !w.queue || w.queue->thread == std::this_thread::get_id(); }

// The windows of this thread that hwnd owns and that are not inside it (those
// go with it as its children). Windows of other threads only lose their owner.
std::vector<HWND> ownedWindowsOf(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  std::vector<HWND> owned;
  for (HWND other : Table::get().all()) {
    Window* o = Table::get().find(other);
    // Windows already being destroyed are left out, because their own WinDestroyWindow call is
    // still running further up the stack.
    if (!o || o->owner != hwnd || o->destroying || !ownThread(*o)) continue;
    bool inside = false;
    // Climbs the parent chain of the owned window and stops as soon as hwnd turns up in it.
    for (Window* p = Table::get().find(o->parent); p && !inside; p = Table::get().find(p->parent))
      inside = p->hwnd == hwnd;
    if (!inside) owned.push_back(other);
  }
  return owned;
}

// The entries of a presentation-parameter block, each checked against the
// block's size; nullopt for a damaged block. A null block has no entries.
std::optional<PresList> presParamsOfBlock(const PRESPARAMS* block) {
  PresList list;
  if (!block) return list;
  const ULONG total = block->cb;
  // The size comes from the caller's memory, so it is capped before any entry is read or copied.
  if (total > kMaxPresParamsBytes) return std::nullopt;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(block) + offsetof(PRESPARAMS, aparam);
  constexpr ULONG kEntryHead = offsetof(PARAM, ab);
  for (ULONG at = 0; at < total;) {
    // at never exceeds total, so the unsigned subtraction cannot wrap. Fewer bytes left than an
    // entry's head means the block was cut off.
    if (total - at < kEntryHead) return std::nullopt;
    ULONG id, cb;
    // Entries follow each other without padding, so after a value of odd length the next head is
    // unaligned; memcpy reads it wherever it starts.
    std::memcpy(&id, bytes + at + offsetof(PARAM, id), sizeof id);
    std::memcpy(&cb, bytes + at + offsetof(PARAM, cb), sizeof cb);
    at += kEntryHead;
    // Compared with what is left rather than as at + cb, which could overflow for a huge cb. With
    // total 20 and at 12 after the head, a cb of 8 fits exactly and a cb of 9 rejects the whole
    // block.
    if (cb > total - at) return std::nullopt;
    list.emplace_back(id, std::vector<std::uint8_t>(bytes + at, bytes + at + cb));
    at += cb;
  }
  return list;
}

// Each open enumeration is a snapshot of child handles plus the index of the next one to hand out.
// Access needs enumMutex.
std::map<HENUM, std::pair<std::vector<HWND>, std::size_t>>& enums() {
  static std::map<HENUM, std::pair<std::vector<HWND>, std::size_t>> e;
  return e;
}
std::mutex enumMutex;
// Starts at 1 because WinBeginEnumWindows returns 0 for failure. Guarded by enumMutex like the
// map.
HENUM nextEnum = 1;

}  // namespace

// Adds the window to the table and to its parent's child list under the lock, then sends WM_CREATE
// with the lock released, so that the procedure can already use its own handle and create
// children. The caller must pass a class that is not null; a null presParams means no parameters.
HWND createWindow(HWND hwndParent, const std::shared_ptr<const WindowClass>& cls, PCSZ text, ULONG style, LONG x,
                  LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND insertBehind, ULONG id, PVOID ctlData,
                  const PresList* presParams) {
  auto& t = thread();
  // Each window is bound to the queue of the thread that creates it, so a thread without a queue
  // cannot own one.
  if (!t.queue) {
    setError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  if (!hwndParent) hwndParent = HWND_DESKTOP;
  HWND hwnd;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* parent = Table::get().find(hwndParent);
    if (!parent || (hwndOwner && !Table::get().find(hwndOwner))) {
      setError(PMERR_INVALID_HWND);
      return 0;
    }
    auto w = std::make_unique<Window>();
    w->cls = cls;
    // The procedure is copied from the class, so that WinSubclassWindow can replace it for this
    // window alone.
    w->proc = cls->proc;
    w->parent = hwndParent;
    w->owner = hwndOwner;
    // Only the low 16 bits of the id are kept: 0x10005 is stored as 5. The CREATESTRUCT below
    // still carries the full value.
    w->id = static_cast<USHORT>(id);
    w->style = style;
    w->text = text ? text : "";
    w->x = x;
    w->y = y;
    w->cx = cx;
    w->cy = cy;
    // The window words start as zeros, cbWindowData bytes of them, and are not resized here
    // afterwards; the index checks of the window word functions rely on this size.
    w->words.assign(cls->cbWindowData, 0);
    w->queue = t.queue;
    if (presParams)
      for (auto& [ppId, value] : *presParams) w->presParams[ppId] = value;
    Window& added = Table::get().add(std::move(w));
    hwnd = added.hwnd;
    auto& siblings = Table::get().find(hwndParent)->children;
    // The child list runs from the top of the z-order at the front to the bottom at the back.
    if (insertBehind == HWND_TOP) {
      siblings.insert(siblings.begin(), hwnd);
    } else {
      auto it = std::find(siblings.begin(), siblings.end(), insertBehind);
      // A window that is not among the siblings, as well as HWND_BOTTOM, puts the new one last.
      // With siblings A, B and insertBehind A the order becomes A, new, B.
      siblings.insert(it == siblings.end() ? siblings.end() : it + 1, hwnd);
    }
  }
  CREATESTRUCT cs{nullptr, ctlData, id,    insertBehind, hwndOwner,         cy,        cx,
                  y,       x,       style, text,         cls->name.c_str(), hwndParent};
  // A nonzero answer to WM_CREATE refuses the window. It is then destroyed in the usual way,
  // WM_DESTROY included, and the error is set afterwards so that nothing in the destruction
  // overwrites it.
  if (callProc(hwnd, WM_CREATE, ctlData, &cs)) {
    WinDestroyWindow(hwnd);
    setError(PMERR_WINDOW_CREATE_FAILED);
    return 0;
  }
  return hwnd;
}

// Climbs to the ancestor that sits directly under the desktop or object window: for a button in a
// dialog in a frame on the desktop, the frame. Returns 0 for an unknown handle.
HWND topLevelOf(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  while (w && w->parent && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT) {
    Window* p = Table::get().find(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : 0;
}

// A window counts as inside itself. WinIsChild excludes that case, while moveFocusOutOf depends on
// it.
bool isInside(HWND hwnd, HWND ancestor) {
  std::lock_guard lock(Table::get().mutex());
  for (Window* w = Table::get().find(hwnd); w; w = Table::get().find(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

ULONG dlgCode(HWND hwnd) { return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)); }

// The focus is remembered at the top-level window, which is where moveFocusOutOf looks for it when
// a window owned from there goes away.
void noteFocusSave(HWND focus) {
  HWND top = topLevelOf(focus);
  withWindow(top, [&](Window& w) {
    w.focusSave = focus;
    return true;
  });
}

// Called when a window is hidden or destroyed. It does nothing unless this thread's focus is in
// that window or below it. It sends messages through WinSetFocus, so the table lock must not be
// held.
void moveFocusOutOf(HWND leaving) {
  auto& t = thread();
  if (!t.focus || !isInside(t.focus, leaving)) return;
  // Back to the owner's window, where the focus was last inside it.
  HWND owner = 0;
  withWindow(topLevelOf(leaving), [&](Window& w) {
    owner = w.owner;
    return true;
  });
  HWND target = 0;
  while (owner && !target) {
    HWND top = topLevelOf(owner);
    HWND saved = withWindow(top, [&](Window& w) { return w.focusSave; });
    // The remembered focus window is tried before the owner itself. Either one must be outside the
    // leaving window, visible and enabled, otherwise the search goes on.
    for (HWND candidate : {saved, owner}) {
      if (candidate && !isInside(candidate, leaving) && WinIsWindowVisible(candidate) &&
          WinIsWindowEnabled(candidate)) {
        target = candidate;
        break;
      }
    }
    // Nothing suitable here, so the search continues with the owner of that top-level window. The
    // chain ends when a window has no owner.
    if (!target) owner = withWindow(top, [&](Window& w) { return w.owner; });
  }
  // If no candidate was found target is 0, and the thread is left without a focus.
  WinSetFocus(HWND_DESKTOP, target);
}

}  // namespace pm::win::core

using namespace pm::win::core;

// ---------------------------------------------------------------------------
// Classes.

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  if (!pszClassName || !*pszClassName || !pfnWndProc) {
    setError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = pszClassName;
  cls->proc = pfnWndProc;
  cls->style = flStyle;
  cls->cbWindowData = cbWindowData;
  // The class is filled in before the lock is taken, so other threads see it only when it is
  // complete.
  std::lock_guard lock(Table::get().mutex());
  Table::get().addClass(std::move(cls));
  return TRUE;
}

BOOL WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
  if (!pch || cchMax <= 0) return FALSE;
  return withWindow(hwnd, [&](Window& w) -> BOOL {
    const std::string_view name = w.cls ? std::string_view(w.cls->name) : std::string_view("");
    return static_cast<BOOL>(pm::dos::copyTerminated(name, pch, static_cast<std::size_t>(cchMax)));
  });
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams) {
  ensureStarted();
  std::shared_ptr<const WindowClass> cls;
  {
    std::lock_guard lock(Table::get().mutex());
    // The shared pointer keeps the class, and the name handed out in the CREATESTRUCT, alive after
    // the lock is released.
    cls = pszClass ? Table::get().findClass(pszClass) : nullptr;
  }
  if (!cls) {
    setError(PMERR_INVALID_CLASS);
    return 0;
  }
  // A null pointer yields an empty list, which is fine; only a damaged block yields no list at all
  // and fails the creation.
  auto presParams = presParamsOfBlock(static_cast<const PRESPARAMS*>(pPresParams));
  if (!presParams) {
    setError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  return createWindow(hwndParent, cls, pszName, flStyle, x, y, cx, cy, hwndOwner,
                      hwndInsertBehind ? hwndInsertBehind : HWND_TOP, id, pCtlData, &*presParams);
}

// Tears a window down in a fixed order: owned windows, focus, WM_DESTROY, children, pending
// messages and timers, and last the table entry. The handle stays valid until that last step, so
// procedures called on the way can still query the window. Only the thread that owns the window
// may destroy it.
BOOL WinDestroyWindow(HWND hwnd) {
  if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
  std::vector<HWND> children;
  bool ok = withWindow(hwnd, [&](Window& w) {
    if (!ownThread(w)) {
      setError(PMERR_WINDOW_NOT_OWNED);
      return false;
    }
    // The flag is tested and set under one lock, so a second call for the same window, for
    // instance from its own WM_DESTROY handler, returns FALSE instead of recursing. It also makes
    // WinSetFocus refuse the window from here on.
    if (w.destroying) return false;
    w.destroying = true;
    return true;
  });
  if (!ok) return FALSE;
  // The windows it owns go first (its children go after its WM_DESTROY).
  for (HWND owned : ownedWindowsOf(hwnd)) WinDestroyWindow(owned);
  // Done while the window is still in the table, because the search for a new focus starts from
  // its owner link and its parent chain.
  moveFocusOutOf(hwnd);
  {
    auto& t = thread();
    // Moving the focus may already have activated another top-level window. Otherwise the active
    // window is just cleared, without a WM_ACTIVATE.
    if (t.active == hwnd) t.active = 0;
  }
  callProc(hwnd, WM_DESTROY, nullptr, nullptr);
  withWindow(hwnd, [&](Window& w) {
    // Read only now, since the WM_DESTROY handler may have destroyed or created children itself.
    // The copy is needed because each destroyed child removes itself from w.children.
    children = w.children;
    return true;
  });
  for (HWND c : children) WinDestroyWindow(c);
  dropMessagesFor(hwnd);
  dropTimersFor(hwnd);
  forgetWindow(hwnd);
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    if (w) {
      // The parent may already be gone, so its child list is touched only if it is found.
      if (Window* p = Table::get().find(w->parent)) std::erase(p->children, hwnd);
      // Windows that named it as owner or help association lose the link.
      for (HWND other : Table::get().all()) {
        Window* o = Table::get().find(other);
        if (o->owner == hwnd) o->owner = 0;
        if (o->focusSave == hwnd) o->focusSave = 0;
      }
      Table::get().remove(hwnd);
    }
  }
  if (thread().focus == hwnd) setThreadFocus(0);
  return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  return Table::get().find(hwnd) ? TRUE : FALSE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) { return hwnd != hwndParent && isInside(hwnd, hwndParent) ? TRUE : FALSE; }

HWND WinQueryDesktopWindow(HAB, ULONG) {
  ensureStarted();
  return HWND_DESKTOP;
}

HWND WinQueryObjectWindow(HWND) {
  ensureStarted();
  return HWND_OBJECT;
}

// Replaces the procedure of this one window and returns the previous one, which the new procedure
// needs to pass on the messages it does not handle. Other windows of the class are unaffected.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  if (!pfnwp) return nullptr;
  return withWindow(hwnd, [&](Window& w) {
    PFNWP old = w.proc;
    w.proc = pfnwp;
    return old;
  });
}

PFNWP WinQueryWindowProcedure(HWND hwnd) {
  return withWindow(hwnd, [&](Window& w) { return w.proc; });
}

// ---------------------------------------------------------------------------
// Relatives.

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  if (!w) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  // Finds the window in its parent's child list and steps from there. With children A, B, C, one
  // step on from B gives index 2, so C; from C it gives 3, which is past the end and returns 0.
  auto sibling = [&](int step) -> HWND {
    Window* p = Table::get().find(w->parent);
    if (!p) return 0;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (it == p->children.end()) return 0;
    auto idx = (it - p->children.begin()) + step;
    if (idx < 0 || idx >= static_cast<long>(p->children.size())) return 0;
    return p->children[static_cast<std::size_t>(idx)];
  };
  switch (cmd) {
    case QW_NEXT:
      return sibling(1);
    case QW_PREV:
      return sibling(-1);
    case QW_TOP:
      return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM:
      return w->children.empty() ? 0 : w->children.back();
    case QW_OWNER:
      return w->owner;
    case QW_PARENT:
      return w->parent;
    // Unlike QW_OWNER, this checks that the owner still exists.
    case QW_FRAMEOWNER: {
      Window* o = Table::get().find(w->owner);
      return o ? o->hwnd : 0;
    }
    default:
      return 0;
  }
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL) {
  if (!hwndNewParent) hwndNewParent = HWND_DESKTOP;
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  Window* np = Table::get().find(hwndNewParent);
  if (!w || !np) {
    setError(PMERR_INVALID_HWND);
    return FALSE;
  }
  // Starts at the new parent itself, so making a window its own parent is refused as well.
  for (Window* a = np; a; a = Table::get().find(a->parent))
    if (a->hwnd == hwnd) {
      setError(PMERR_INVALID_PARAMETER);  // would make a cycle
      return FALSE;
    }
  // Removed before it is inserted, so a call with the same parent does not list the window twice;
  // it only brings it to the top.
  if (Window* p = Table::get().find(w->parent)) std::erase(p->children, hwnd);
  np->children.insert(np->children.begin(), hwnd);
  w->parent = hwndNewParent;
  return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  if (!w || (hwndNewOwner && !Table::get().find(hwndNewOwner))) {
    setError(PMERR_INVALID_HWND);
    return FALSE;
  }
  // Keys and help climb the owner chain: it must not loop.
  for (Window* o = Table::get().find(hwndNewOwner); o; o = Table::get().find(o->owner))
    if (o->hwnd == hwnd) {
      setError(PMERR_INVALID_PARAMETER);
      return FALSE;
    }
  w->owner = hwndNewOwner;
  return TRUE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  std::lock_guard lock(Table::get().mutex());
  Window* p = Table::get().find(hwndParent);
  if (!p) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  // Only direct children are searched, from the top of the z-order down, so with duplicate ids the
  // topmost window wins.
  for (HWND c : p->children)
    if (Window* w = Table::get().find(c); w && w->id == id) return c;
  return 0;
}

// Takes a copy of the child list, so windows may be created, moved or destroyed during the
// enumeration. The copy lives until WinEndEnumWindows. The table lock is released before enumMutex
// is taken, so the two are not held together.
HENUM WinBeginEnumWindows(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return 0;
    }
    children = w->children;
  }
  std::lock_guard lock(enumMutex);
  HENUM h = nextEnum++;
  enums()[h] = {std::move(children), 0};
  return h;
}

HWND WinGetNextWindow(HENUM henum) {
  for (;;) {
    HWND h;
    {
      std::lock_guard lock(enumMutex);
      auto it = enums().find(henum);
      if (it == enums().end() || it->second.second >= it->second.first.size()) return 0;
      // The index advances under the lock, so two threads sharing an enumeration do not get the
      // same entry. The check that the window still exists follows once the lock is released.
      h = it->second.first[it->second.second++];
    }
    if (WinIsWindow(0, h)) return h;  // skip windows destroyed since the enumeration began
  }
}

BOOL WinEndEnumWindows(HENUM henum) {
  std::lock_guard lock(enumMutex);
  return enums().erase(henum) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Window words.

namespace {

// Tells whether size bytes at a byte offset fit in the window words. With 8 bytes of words, a
// 4-byte value fits at index 4 (4 + 4 = 8) but not at 5. Negative indexes fail here.
bool wordRange(const Window& w, LONG index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) + size <= w.words.size();
}

// Negative indexes name fields of the window rather than bytes of its words. An unknown index
// reads as 0 without setting an error.
ULONG systemULong(const Window& w, LONG index) {
  switch (index) {
    case QWS_ID:
      return w.id;
    case QWL_STYLE:
      return w.style;
    case QWL_HMQ:
      return w.queue ? w.queue->hmq : 0;
    case QWL_HWNDFOCUSSAVE:
      return w.focusSave;
    case QWS_RESULT:
      return w.result;
    case QWL_HELPINSTANCE:
      return w.helpInstance;
    case QWS_FLAGS:
      return w.flags;
    default:
      return 0;
  }
}

// Only these fields can be written. The queue, the result and the help instance can be read but
// not set here, and return false. Changing the style this way sends no WM_SHOW or WM_ENABLE.
bool setSystemULong(Window& w, LONG index, ULONG v) {
  switch (index) {
    case QWS_ID:
      w.id = static_cast<USHORT>(v);
      return true;
    case QWL_STYLE:
      w.style = v;
      return true;
    case QWL_HWNDFOCUSSAVE:
      w.focusSave = v;
      return true;
    case QWS_FLAGS:
      w.flags = v;
      return true;
    default:
      return false;
  }
}

// A value in the window words at `index`; false (and the error) when it does
// not fit inside them.
template <typename T>
bool storeWord(Window& w, LONG index, T value) {
  if (!wordRange(w, index, sizeof(T))) {
    setError(PMERR_INVALID_PARAMETER);
    return false;
  }
  // The index is a byte offset chosen by the program and may be unaligned for T, hence memcpy.
  std::memcpy(&w.words[static_cast<std::size_t>(index)], &value, sizeof(T));
  return true;
}

template <typename T>
T loadWord(const Window& w, LONG index) {
  if (!wordRange(w, index, sizeof(T))) {
    setError(PMERR_INVALID_PARAMETER);
    return T{};
  }
  T value;
  std::memcpy(&value, &w.words[static_cast<std::size_t>(index)], sizeof(T));
  return value;
}

}  // namespace

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  return withWindow(hwnd, [&](Window& w) -> BOOL {
    if (index < 0) return setSystemULong(w, index, ul) ? TRUE : FALSE;
    return storeWord(w, index, ul) ? TRUE : FALSE;
  });
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  // The default button is not a field of the window, so it is asked for before the table lock is
  // taken.
  if (index == QWL_DEFBUTTON) return WinQueryDefaultButton(hwnd);
  return withWindow(hwnd, [&](Window& w) -> ULONG {
    if (index < 0) return systemULong(w, index);
    return loadWord<ULONG>(w, index);
  });
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
  return withWindow(hwnd, [&](Window& w) -> BOOL {
    if (index < 0) return setSystemULong(w, index, us) ? TRUE : FALSE;
    return storeWord(w, index, us) ? TRUE : FALSE;
  });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  return withWindow(hwnd, [&](Window& w) -> USHORT {
    if (index < 0) return static_cast<USHORT>(systemULong(w, index));
    return loadWord<USHORT>(w, index);
  });
}

// A pointer takes sizeof(PVOID) bytes of the window words, so their layout depends on the pointer
// size of the build. Apart from QWP_PFNWP, negative indexes fail the range check.
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  if (index == QWP_PFNWP) return WinSubclassWindow(hwnd, reinterpret_cast<PFNWP>(p)) ? TRUE : FALSE;
  return withWindow(hwnd, [&](Window& w) -> BOOL { return storeWord(w, index, p) ? TRUE : FALSE; });
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(WinQueryWindowProcedure(hwnd));
  return withWindow(hwnd, [&](Window& w) -> PVOID { return loadWord<PVOID>(w, index); });
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  ULONG v = WinQueryWindowULong(hwnd, index);
  // A value of 0 from the query may be genuine or mean a bad handle, so the handle is checked
  // separately.
  if (!WinIsWindow(0, hwnd)) return FALSE;
  // Bits outside the mask keep their value. With v = 0x0F, mask 0x03 and data 0x01 this gives 0x0C
  // | 0x01 = 0x0D.
  return WinSetWindowULong(hwnd, index, (v & ~flMask) | (flData & flMask));
}

// ---------------------------------------------------------------------------
// Text.

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  // The message carries a writable pointer, so the text is copied first. A null text becomes an
  // empty one. The text travels as a message so that a window procedure can keep or change it in
  // its own way.
  std::string text = pszText ? pszText : "";
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.cchText = static_cast<ULONG>(text.size());
  wp.pszText = text.data();
  if (!WinIsWindow(0, hwnd)) {
    setError(PMERR_INVALID_HWND);
    return FALSE;
  }
  return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  // Zeroed, so a procedure that ignores the query gives a length of 0.
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CCHTEXT;
  if (!WinIsWindow(0, hwnd)) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
  return static_cast<LONG>(wp.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
  if (!pchBuffer || cchBufferMax <= 0) return 0;
  // The buffer holds an empty string from the start, whether the handle turns out bad or the
  // procedure leaves the query unanswered.
  pchBuffer[0] = 0;
  if (!WinIsWindow(0, hwnd)) {
    setError(PMERR_INVALID_HWND);
    return 0;
  }
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.cchText = static_cast<ULONG>(cchBufferMax);
  wp.pszText = pchBuffer;
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
  // A window procedure may fill the buffer without ending the text. This terminator keeps strlen
  // inside the buffer, so the result is at most cchBufferMax - 1.
  pchBuffer[cchBufferMax - 1] = 0;
  return static_cast<LONG>(std::strlen(pchBuffer));
}

// ---------------------------------------------------------------------------
// Position and size.

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  LONG oldCx = 0, oldCy = 0;
  bool sized = false, moved = false;
  bool ok = withWindow(hwnd, [&](Window& w) {
    oldCx = w.cx;
    oldCy = w.cy;
    if (fl & SWP_MOVE) {
      // Compared before the new values are stored: a move to the same place sends no WM_MOVE, and
      // the size below works alike.
      moved = w.x != x || w.y != y;
      w.x = x;
      w.y = y;
    }
    if (fl & SWP_SIZE) {
      sized = w.cx != cx || w.cy != cy;
      w.cx = cx;
      w.cy = cy;
    }
    // These flags only change style bits; the size stays as given. With several set, maximize
    // overrides minimize and restore clears both.
    if (fl & SWP_MINIMIZE) w.style = (w.style | WS_MINIMIZED) & ~WS_MAXIMIZED;
    if (fl & SWP_MAXIMIZE) w.style = (w.style | WS_MAXIMIZED) & ~WS_MINIMIZED;
    if (fl & SWP_RESTORE) w.style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    return true;
  });
  if (!ok) return FALSE;
  if (fl & SWP_ZORDER) {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwnd);
    if (Window* p = w ? Table::get().find(w->parent) : nullptr) {
      std::erase(p->children, hwnd);
      if (hwndInsertBehind == HWND_BOTTOM) {
        p->children.push_back(hwnd);
      } else {
        auto it = std::find(p->children.begin(), p->children.end(), hwndInsertBehind);
        // A window that is not a sibling, such as HWND_TOP, puts this one on top, whereas creation
        // puts it last in the unknown case. Since hwnd was erased first, naming itself also moves
        // it to the top.
        p->children.insert(it == p->children.end() ? p->children.begin() : it + 1, hwnd);
      }
    }
  }
  if (moved) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
  if (sized)
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(oldCx), static_cast<USHORT>(oldCy)),
               MPFROM2SHORT(static_cast<USHORT>(cx), static_cast<USHORT>(cy)));
  // Showing comes before activation. If both SWP_SHOW and SWP_HIDE are set, the window ends up
  // hidden.
  if (fl & SWP_SHOW) WinShowWindow(hwnd, TRUE);
  if (fl & SWP_HIDE) WinShowWindow(hwnd, FALSE);
  if (fl & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp) {
  if (!pswp) return FALSE;
  return withWindow(hwnd, [&](Window& w) -> BOOL {
    *pswp = SWP{0, w.cy, w.cx, w.y, w.x, 0, w.hwnd};
    if (w.style & WS_MINIMIZED) pswp->fl |= SWP_MINIMIZE;
    if (w.style & WS_MAXIMIZED) pswp->fl |= SWP_MAXIMIZE;
    pswp->fl |= (w.style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    return TRUE;
  });
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl) {
  if (!prcl) return FALSE;
  return withWindow(hwnd, [&](Window& w) -> BOOL {
    *prcl = RECTL{0, 0, w.cx, w.cy};
    return TRUE;
  });
}

namespace {
// Position of the window's origin in desktop coordinates.
std::optional<POINTL> desktopOrigin(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  POINTL p{0, 0};
  Window* w = Table::get().find(hwnd);
  if (!w) return std::nullopt;
  for (; w && w->hwnd != HWND_DESKTOP && w->hwnd != HWND_OBJECT; w = Table::get().find(w->parent)) {
    p.x += w->x;
    p.y += w->y;
  }
  return p;
}
// Guards the pointer position, which is shared by the threads of the process and kept apart from
// the window table.
std::mutex pointerPosMutex;
POINTL& pointerPos() {
  static POINTL p{0, 0};
  return p;
}
}  // namespace

// Shifts the points by the difference of the two origins; a null handle stands for the desktop.
// For that child and its frame the shift is (10, 20), so the point (5, 5) becomes (15, 25). Both
// handles are checked before any point is changed.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* pptl, LONG cwpt) {
  if (!pptl || cwpt < 0) return FALSE;
  auto from = desktopOrigin(hwndFrom ? hwndFrom : HWND_DESKTOP);
  auto to = desktopOrigin(hwndTo ? hwndTo : HWND_DESKTOP);
  if (!from || !to) {
    setError(PMERR_INVALID_HWND);
    return FALSE;
  }
  for (LONG i = 0; i < cwpt; ++i) {
    pptl[i].x += from->x - to->x;
    pptl[i].y += from->y - to->y;
  }
  return TRUE;
}

BOOL WinMapDlgPoints(HWND hwndDlg, POINTL* prgwptl, ULONG cwpt, BOOL fCalcWindowCoords) {
  if (!prgwptl || !WinIsWindow(0, hwndDlg)) return FALSE;
  // A dialog unit is a quarter of the 8-pixel character width and an eighth
  // of its 16-pixel height: two pixels either way.
  for (ULONG i = 0; i < cwpt; ++i) {
    if (fCalcWindowCoords) {
      prgwptl[i].x *= 2;
      prgwptl[i].y *= 2;
    } else {
      // The division drops the remainder, so 7 pixels become 3 units, and mapping back gives 6.
      prgwptl[i].x /= 2;
      prgwptl[i].y /= 2;
    }
  }
  return TRUE;
}

// The answers are constants; no display is consulted, and values not listed give 0.
LONG WinQuerySysValue(HWND, LONG iSysValue) {
  switch (iSysValue) {
    case SV_CXSCREEN:
      return 1024;
    case SV_CYSCREEN:
      return 768;
    case SV_CXPOINTER:
    case SV_CYPOINTER:
    case SV_CXICON:
    case SV_CYICON:
      return 32;
    default:
      return 0;
  }
}

BOOL WinQueryPointerPos(HWND, POINTL* pptl) {
  if (!pptl) return FALSE;
  std::lock_guard lock(pointerPosMutex);
  *pptl = pointerPos();
  return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
  std::lock_guard lock(pointerPosMutex);
  pointerPos() = POINTL{x, y};
  return TRUE;
}

// ---------------------------------------------------------------------------
// Visibility and enabled state.

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  bool changed = false;
  bool ok = withWindow(hwnd, [&](Window& w) {
    bool was = (w.style & WS_VISIBLE) != 0;
    changed = was != (fShow != 0);
    if (fShow)
      w.style |= WS_VISIBLE;
    else
      w.style &= ~WS_VISIBLE;
    return true;
  });
  if (!ok) return FALSE;
  if (changed) {
    // Runs after the bit is cleared and the lock released, since it queries other windows and
    // sends focus messages.
    if (!fShow) moveFocusOutOf(hwnd);
    WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(fShow ? 1 : 0), nullptr);
  }
  return TRUE;
}

// Visible means that the window and each ancestor up to the root have WS_VISIBLE, so a shown child
// of a hidden parent counts as hidden.
BOOL WinIsWindowVisible(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  if (!w) return FALSE;
  for (; w; w = Table::get().find(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  bool changed = false;
  bool ok = withWindow(hwnd, [&](Window& w) {
    bool was = !(w.style & WS_DISABLED);
    changed = was != (fEnable != 0);
    if (fEnable)
      w.style &= ~WS_DISABLED;
    else
      w.style |= WS_DISABLED;
    return true;
  });
  if (!ok) return FALSE;
  // The focus stays where it is: a disabled window just takes no input.
  if (changed) WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), nullptr);
  return TRUE;
}

// As with visibility, one disabled ancestor disables everything inside it.
BOOL WinIsWindowEnabled(HWND hwnd) {
  std::lock_guard lock(Table::get().mutex());
  Window* w = Table::get().find(hwnd);
  if (!w) return FALSE;
  for (; w; w = Table::get().find(w->parent))
    if (w->style & WS_DISABLED) return FALSE;
  return TRUE;
}

// Invalidation queues a WM_PAINT for each shown window concerned (the whole
// window is repainted: no regions are kept); WinUpdateWindow paints at once.
BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL fIncludeChildren) {
  if (!WinIsWindow(0, hwnd)) return FALSE;
  // A window that is not visible has nothing to repaint, which still counts as success; its
  // children are not visited either.
  if (!WinIsWindowVisible(hwnd)) return TRUE;
  postPaint(hwnd);
  if (fIncludeChildren)
    for (HWND child : withWindow(hwnd, [](Window& w) { return w.children; })) WinInvalidateRect(child, nullptr, TRUE);
  return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
  if (!WinIsWindow(0, hwnd)) return FALSE;
  // Taking the pending paint first removes it from the queue's work, so the window is not painted
  // a second time for the same request.
  if (takePendingPaint(hwnd)) WinSendMsg(hwnd, WM_PAINT, nullptr, nullptr);
  // The children are read after the WM_PAINT, as a copy. If the handler destroyed the window the
  // list is empty, and the loop does nothing.
  for (HWND child : withWindow(hwnd, [](Window& w) { return w.children; })) WinUpdateWindow(child);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Presentation parameters.

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
  // A null pointer is accepted only with a length of 0, which stores an empty value.
  if (!pbParam && cbParam) return FALSE;
  bool ok = withWindow(hwnd, [&](Window& w) {
    auto* b = static_cast<const std::uint8_t*>(pbParam);
    w.presParams[id] = std::vector<std::uint8_t>(b, b + cbParam);
    return true;
  });
  if (!ok) return FALSE;
  WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
  return TRUE;
}

// Looks in the window first and then climbs, to the owner if there is one and otherwise to the
// parent, unless QPF_NOINHERIT is set. At each window id1 is tried before id2, so an id2 on a
// nearer window beats an id1 further up. The result is the number of bytes, and pulId tells which
// id matched.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs) {
  std::lock_guard lock(Table::get().mutex());
  for (Window* w = Table::get().find(hwnd); w; w = Table::get().find(w->owner ? w->owner : w->parent)) {
    for (ULONG id : {id1, id2}) {
      if (!id) continue;
      auto it = w->presParams.find(id);
      if (it == w->presParams.end()) continue;
      // A value longer than the buffer is cut: 10 stored bytes and a buffer of 4 return 4.
      ULONG n = std::min<ULONG>(cbBuf, static_cast<ULONG>(it->second.size()));
      if (pbBuf && n) std::memcpy(pbBuf, it->second.data(), n);
      if (pulId) *pulId = id;
      return n;
    }
    if (fs & QPF_NOINHERIT) break;
    if (w->hwnd == HWND_DESKTOP) break;
  }
  if (pulId) *pulId = 0;
  return 0;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
  bool removed = withWindow(hwnd, [&](Window& w) { return w.presParams.erase(id) > 0; });
  if (removed) WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
  return removed ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Focus and activation.

BOOL WinSetFocus(HWND, HWND hwndSetFocus) {
  auto& t = thread();
  if (hwndSetFocus == HWND_DESKTOP) hwndSetFocus = 0;
  if (hwndSetFocus) {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwndSetFocus);
    if (!w || w->destroying) {
      setError(PMERR_INVALID_HWND);
      return FALSE;
    }
  }
  HWND old = t.focus;
  if (old == hwndSetFocus) return TRUE;
  // Set before any message goes out, so a handler that asks for the focus already gets the new
  // window.
  setThreadFocus(hwndSetFocus);
  if (old && WinIsWindow(0, old)) WinSendMsg(old, WM_SETFOCUS, MPFROMLONG(hwndSetFocus), MPFROMLONG(FALSE));
  // The window losing the focus may have moved it elsewhere meanwhile.
  if (t.focus != hwndSetFocus) return TRUE;
  if (hwndSetFocus) {
    noteFocusSave(hwndSetFocus);
    HWND top = topLevelOf(hwndSetFocus);
    // The top-level window is activated before the focus message, so the window receives the focus
    // inside an active frame.
    if (top != t.active) WinSetActiveWindow(HWND_DESKTOP, top);
    WinSendMsg(hwndSetFocus, WM_SETFOCUS, MPFROMLONG(old), MPFROMLONG(TRUE));
  }
  return TRUE;
}

HWND WinQueryFocus(HWND) {
  auto& t = thread();
  // The focus window may have vanished, so a stale handle is cleared when it is asked for.
  if (t.focus && !WinIsWindow(0, t.focus)) setThreadFocus(0);
  return t.focus;
}

HWND WinQueryActiveWindow(HWND) {
  auto& t = thread();
  if (t.active && !WinIsWindow(0, t.active)) t.active = 0;
  return t.active;
}

// Activation applies to top-level windows: a child handle is replaced by its top-level ancestor.
// The new state is stored before the messages, and the window losing activation is told first,
// each message naming the other window.
BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  auto& t = thread();
  HWND top = hwnd ? topLevelOf(hwnd) : 0;
  if (hwnd && !top) return FALSE;
  if (top == t.active) return TRUE;
  HWND old = t.active;
  t.active = top;
  if (old && WinIsWindow(0, old)) WinSendMsg(old, WM_ACTIVATE, MPFROMLONG(FALSE), MPFROMLONG(top));
  if (top) WinSendMsg(top, WM_ACTIVATE, MPFROMLONG(TRUE), MPFROMLONG(old));
  return TRUE;
}

// ---------------------------------------------------------------------------
// Default window procedure.

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (!wp) return MRFROMLONG(FALSE);
      if (wp->fsStatus & WPM_TEXT) {
        // Up to cchText bytes, ending at the first zero: nothing past it is read.
        const std::string text =
            wp->pszText ? std::string(wp->pszText, strnlen(wp->pszText, wp->cchText)) : std::string();
        // The text was copied out of the caller's memory beforehand, so only the assignment
        // happens under the lock.
        withWindow(hwnd, [&](Window& w) {
          w.text = text;
          return true;
        });
      }
      return MRFROMLONG(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (!wp) return MRFROMLONG(FALSE);
      std::string text = withWindow(hwnd, [&](Window& w) { return w.text; });
      if (wp->fsStatus & WPM_TEXT) {
        // cchText is the buffer size on entry and the count from copyTerminated on return. If
        // WPM_TEXT and WPM_CCHTEXT are both set, the text request wins.
        if (wp->pszText && wp->cchText > 0)
          wp->cchText = static_cast<ULONG>(pm::dos::copyTerminated(text, wp->pszText, wp->cchText));
      } else if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = static_cast<ULONG>(text.size());
      }
      if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
      if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
      return MRFROMLONG(TRUE);
    }
    case WM_CHAR: {
      // Keys a window does not use go to its owner.
      HWND owner = WinQueryWindow(hwnd, QW_OWNER);
      // The message climbs one owner at a time, as each owner's own procedure may pass it on
      // again. WinSetOwner keeps this chain free of loops.
      if (owner && owner != HWND_DESKTOP && owner != hwnd) return WinSendMsg(owner, WM_CHAR, mp1, mp2);
      return MRFROMLONG(FALSE);
    }
    case WM_HELP: {
      HWND owner = WinQueryWindow(hwnd, QW_OWNER);
      if (owner && owner != HWND_DESKTOP) return WinSendMsg(owner, WM_HELP, mp1, mp2);
      // Help is requested here for the window whose owner chain ends, after no procedure on the
      // way used the message.
      contextHelp(hwnd);
      return nullptr;
    }
    case WM_CLOSE:
      // Closing does not destroy the window: it only posts WM_QUIT, and cleaning up is left to the
      // program.
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    case WM_MOUSEMOVE:
      // A window that sets no pointer of its own shows the arrow.
      WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
      return MRFROMLONG(TRUE);
    case WM_QUERYDLGCODE:
    case WM_MATCHMNEMONIC:
    case WM_TRANSLATEACCEL:
      return MRFROMLONG(FALSE);
    default:
      return nullptr;
  }
}
