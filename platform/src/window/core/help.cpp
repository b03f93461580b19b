// The help manager: help instances, their association with windows, the
// help requests (recorded, never shown) and contextual help through the help
// table of the instance.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/resources.h"
#include "window/core/state.h"

namespace pm::win::core {

namespace {

constexpr PCSZ kHelpClass = "#HELPMANAGER";

// State of one help instance, keyed by its window handle in instances() and guarded by helpMutex.
// The associated set mirrors Window::helpInstance, which is guarded by the table mutex instead, so
// a change of association has to update both sides.
struct Instance {
  std::string library;
  std::string title;
  HMODULE hmod = 0;
  ULONG tableId = 0;
  std::vector<pm::res::HelpTableEntry> table;
  std::set<HWND> associated;
};

// Guards the instances, the help path and the armed failure. It is not recursive: release it
// before calling a helper that locks it, such as librariesFound, record or firstAssociated. No
// code here sends a message or takes the table mutex while holding it.
std::mutex helpMutex;

// Injected creation failures (helpMutex held).
struct HelpFault {
  std::uint32_t count = 0;
  ULONG returnCode = 0;
  bool withHandle = false;
};
HelpFault& helpFault() {
  static HelpFault f;
  return f;
}
// Takes one injected failure if one is armed.
std::optional<HelpFault> takeHelpFault() {
  std::lock_guard lock(helpMutex);
  auto& f = helpFault();
  if (f.count == 0) return std::nullopt;
  // With a count of 2, the next two calls each get a copy of the fault and the third gets nothing.
  --f.count;
  return f;
}

std::map<HWND, Instance>& instances() {
  static std::map<HWND, Instance> i;
  return i;
}
// Read from the HELP variable once, on first use, and empty when that is unset; later changes come
// through setHelpPath alone. The function does not lock, so the caller holds helpMutex while using
// the reference.
std::string& helpPathText() {
  static std::string path = [] {
    const char* env = std::getenv("HELP");
    return std::string(env ? env : "");
  }();
  return path;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    // Empty pieces are dropped: "a;;b" gives "a" and "b". At the last piece end becomes s.size(),
    // so start moves past it and the loop stops.
    if (end > start) out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// True when every library named (blank-separated) lies on the help path.
bool librariesFound(std::string_view names) {
  auto libs = split(names, ' ');
  // A null, empty or all-blank library name ends up here, so an instance cannot be created without
  // a library.
  if (libs.empty()) return false;
  std::string path;
  {
    // Copies the path so that the file checks below run without the lock.
    std::lock_guard lock(helpMutex);
    path = helpPathText();
  }
  auto dirs = split(path, ';');
  for (const auto& lib : libs) {
    // Only the file name counts: the library is looked for on the help path.
    std::string name = lib.substr(lib.find_last_of("\\/:") == std::string::npos ? 0 : lib.find_last_of("\\/:") + 1);
    // "C:\HELP\APP.HLP" has been cut to "APP.HLP" by now. A name that ends in a separator leaves
    // nothing, and the dot names stand for directories, so none of these can be a library.
    if (name.empty() || name == "." || name == "..") return false;
    bool found = false;
    for (const auto& dir : dirs) {
      std::string full = dir;
      if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
      full += name;
      auto host = pm::dos::hostPath(full);
      std::error_code ec;
      // The error_code form reports a failed check as "not a file" instead of throwing, and the
      // search goes on with the next directory.
      if (host && std::filesystem::is_regular_file(*host, ec)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Copies the instance under the lock and writes the journal after releasing it. An unknown
// instance is still recorded, with empty library and title.
void record(HWND instance, pm::driver::HelpKind kind, ULONG panel, HWND window) {
  Instance copy;
  {
    std::lock_guard lock(helpMutex);
    auto it = instances().find(instance);
    if (it != instances().end()) copy = it->second;
  }
  journalHelp(pm::driver::HelpRecord{instance, kind, panel, window, copy.library, copy.title});
}

// The set is ordered by handle, so this is the lowest associated handle, not the window associated
// earliest. 0 means unknown instance or no association.
HWND firstAssociated(HWND instance) {
  std::lock_guard lock(helpMutex);
  auto it = instances().find(instance);
  if (it == instances().end() || it->second.associated.empty()) return 0;
  return *it->second.associated.begin();
}

// Returns a copy because HM_LOAD_HELP_TABLE may replace the table once the lock is released. If a
// window id occurs twice, the first entry wins.
std::optional<pm::res::HelpTableEntry> entryFor(HWND instance, USHORT windowId) {
  std::lock_guard lock(helpMutex);
  auto it = instances().find(instance);
  if (it == instances().end()) return std::nullopt;
  for (const auto& e : it->second.table)
    if (e.windowId == windowId) return e;
  return std::nullopt;
}

HMODULE moduleOf(HWND instance) {
  std::lock_guard lock(helpMutex);
  auto it = instances().find(instance);
  return it == instances().end() ? 0 : it->second.hmod;
}

MRESULT helpProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  using pm::driver::HelpKind;
  switch (msg) {
    case HM_DISPLAY_HELP: {
      // With HM_PANELNAME, mp1 does not carry a panel number, so the request is recorded with
      // panel 0.
      ULONG panel = LONGFROMMP(mp2) == HM_PANELNAME ? 0 : SHORT1FROMMP(mp1);
      record(hwnd, HelpKind::DisplayPanel, panel, firstAssociated(hwnd));
      return nullptr;
    }
    case HM_HELP_INDEX:
      record(hwnd, HelpKind::Index, 0, firstAssociated(hwnd));
      return nullptr;
    case HM_HELP_CONTENTS:
      record(hwnd, HelpKind::Contents, 0, firstAssociated(hwnd));
      return nullptr;
    case HM_KEYS_HELP:
      record(hwnd, HelpKind::Keys, 0, firstAssociated(hwnd));
      return nullptr;
    case HM_EXT_HELP: {
      HWND app = WinQueryActiveWindow(HWND_DESKTOP);
      // The active window counts only if its own search for help leads back to this instance;
      // otherwise the request would be looked up in a table that does not belong to that window.
      if (!app || WinQueryHelpInstance(app) != hwnd) app = firstAssociated(hwnd);
      auto entry = app ? entryFor(hwnd, WinQueryWindowUShort(app, QWS_ID)) : std::nullopt;
      // An entry with extended panel 0 is treated like a missing entry: the error is recorded, and
      // sent to the window if there is one.
      if (entry && entry->extHelpPanel) {
        record(hwnd, HelpKind::Extended, entry->extHelpPanel, app);
      } else {
        record(hwnd, HelpKind::Error, HMERR_HELPITEM_NOT_FOUND, app);
        if (app) WinSendMsg(app, HM_ERROR, MPFROMLONG(HMERR_HELPITEM_NOT_FOUND), nullptr);
      }
      return nullptr;
    }
    case HM_SET_HELP_LIBRARY_NAME: {
      auto* names = static_cast<const char*>(PVOIDFROMMP(mp1));
      // Checked before locking, since librariesFound takes helpMutex itself. On failure the
      // instance keeps its previous library.
      if (!names || !librariesFound(names)) return MRFROMLONG(HMERR_OPEN_LIB_FILE);
      std::lock_guard lock(helpMutex);
      instances()[hwnd].library = names;
      return nullptr;
    }
    case HM_LOAD_HELP_TABLE: {
      HMODULE hmod = static_cast<HMODULE>(LONGFROMMP(mp2));
      // Loaded before anything is changed, so a failed load leaves the old table in use.
      auto table = pm::res::loadHelpTable(hmod, SHORT1FROMMP(mp1));
      if (!table) return MRFROMLONG(HMERR_HELPTABLE_UNDEFINE);
      std::lock_guard lock(helpMutex);
      auto& inst = instances()[hwnd];
      inst.table = *table;
      // contextHelp loads the subtables from this module, so it has to change together with the
      // table.
      inst.hmod = hmod;
      inst.tableId = SHORT1FROMMP(mp1);
      return nullptr;
    }
    case HM_SET_HELP_WINDOW_TITLE: {
      auto* title = static_cast<const char*>(PVOIDFROMMP(mp1));
      std::lock_guard lock(helpMutex);
      instances()[hwnd].title = title ? title : "";
      return nullptr;
    }
    // Accepted without a record or any change of state.
    case HM_SET_ACTIVE_WINDOW:
    case HM_DISMISS_WINDOW:
    case HM_QUERY:
    case HM_INFORM:
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void registerHelpClass() { WinRegisterClass(0, kHelpClass, helpProc, 0, sizeof(PVOID)); }

// The handle may be a help instance, an associated window or neither, so it is removed in both
// roles.
void forgetHelpAssociations(HWND hwnd) {
  std::lock_guard lock(helpMutex);
  instances().erase(hwnd);
  for (auto& [h, inst] : instances()) inst.associated.erase(hwnd);
}

void contextHelp(HWND hwndApp) {
  using pm::driver::HelpKind;
  HWND instance = WinQueryHelpInstance(hwndApp);
  if (!instance) return;
  // HM_ERROR and HM_HELPSUBITEM_NOT_FOUND go to this window, or to hwndApp when the instance has
  // no association.
  HWND assoc = firstAssociated(instance);
  // The help-table entry of the window or of the nearest parent that has one.
  std::optional<pm::res::HelpTableEntry> entry;
  HWND entryWindow = 0;
  for (HWND h = hwndApp; h && h != HWND_DESKTOP && !entry; h = WinQueryWindow(h, QW_PARENT)) {
    entry = entryFor(instance, WinQueryWindowUShort(h, QWS_ID));
    if (entry) entryWindow = h;
  }
  if (!entry) {
    record(instance, HelpKind::Error, HMERR_HELPITEM_NOT_FOUND, hwndApp);
    WinSendMsg(assoc ? assoc : hwndApp, HM_ERROR, MPFROMLONG(HMERR_HELPITEM_NOT_FOUND), nullptr);
    return;
  }
  // The focus control (or the control holding it) in the entry's subtable.
  auto subtable = pm::res::loadHelpSubtable(moduleOf(instance), entry->subtableId);
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  USHORT focusId = 0;
  if (focus && isInside(focus, entryWindow)) {
    // Climbs from the focus window up to, but not including, the entry window; the nearest control
    // listed in the subtable wins. focusId keeps the first nonzero id: if the focus window has id
    // 0 and its parent 101, the message below reports 101.
    for (HWND h = focus; h && h != entryWindow; h = WinQueryWindow(h, QW_PARENT)) {
      USHORT id = WinQueryWindowUShort(h, QWS_ID);
      if (!focusId) focusId = id;
      if (subtable) {
        auto it = std::find_if(subtable->begin(), subtable->end(),
                               [&](const pm::res::HelpSubtableEntry& e) { return e.controlId == id; });
        if (it != subtable->end()) {
          record(instance, HelpKind::Contextual, it->helpPanel, hwndApp);
          return;
        }
      }
    }
  }
  MRESULT handled = WinSendMsg(assoc ? assoc : hwndApp, HM_HELPSUBITEM_NOT_FOUND, MPFROMLONG(1),
                               MPFROM2SHORT(entry->windowId, focusId));
  // A nonzero answer means the application dealt with the request itself, so nothing is recorded.
  if (handled) return;
  // Falls back to the extended help panel of the entry, still recorded as contextual help.
  if (entry->extHelpPanel) {
    record(instance, HelpKind::Contextual, entry->extHelpPanel, hwndApp);
  } else {
    record(instance, HelpKind::Error, HMERR_HELPITEM_NOT_FOUND, hwndApp);
    WinSendMsg(assoc ? assoc : hwndApp, HM_ERROR, MPFROMLONG(HMERR_HELPITEM_NOT_FOUND), nullptr);
  }
}

}  // namespace pm::win::core

namespace pm::win {

void setHelpPath(std::string_view path) {
  std::lock_guard lock(core::helpMutex);
  core::helpPathText() = std::string(path);
}

std::string helpPath() {
  std::lock_guard lock(core::helpMutex);
  return core::helpPathText();
}

void failHelpInstances(std::uint32_t count, ULONG ulReturnCode, bool withHandle) {
  std::lock_guard lock(core::helpMutex);
  // Replaces whatever was armed before; a count of 0 disarms it.
  core::helpFault() = {count, ulReturnCode, withHandle};
}

}  // namespace pm::win

using namespace pm::win::core;

HWND WinCreateHelpInstance(HAB, HELPINIT* phinit) {
  ensureStarted();
  if (!phinit) {
    setError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // Cleared first, so a caller never reads a code left from an earlier call, not even when the
  // queue is missing.
  phinit->ulReturnCode = 0;
  if (!thread().queue) {
    setError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  // Uses up one armed failure even if the call then fails for another reason. Without withHandle
  // the creation stops here; with it, creation goes on and the code is set at the end.
  const auto fault = takeHelpFault();
  if (fault && !fault->withHandle) {
    phinit->ulReturnCode = fault->returnCode;
    setError(PMERR_HELP_LIBRARY_NOT_FOUND);
    return 0;
  }
  const std::string library = phinit->pszHelpLibraryName ? phinit->pszHelpLibraryName : "";
  if (!librariesFound(library)) {
    phinit->ulReturnCode = HMERR_OPEN_LIB_FILE;
    setError(PMERR_HELP_LIBRARY_NOT_FOUND);
    return 0;
  }
  std::vector<pm::res::HelpTableEntry> table;
  // Id 0 means no help table. The table is loaded before the window exists, so a failure leaves
  // nothing to destroy.
  if (phinit->idHelpTable) {
    auto t = pm::res::loadHelpTable(phinit->hmodHelpTableModule, phinit->idHelpTable);
    if (!t) {
      phinit->ulReturnCode = HMERR_HELPTABLE_UNDEFINE;
      setError(PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
    table = std::move(*t);
  }
  std::shared_ptr<const WindowClass> cls;
  {
    std::lock_guard lock(Table::get().mutex());
    cls = Table::get().findClass(kHelpClass);
  }
  HWND hwnd = createWindow(HWND_OBJECT, cls, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
  if (!hwnd) {
    phinit->ulReturnCode = HMERR_NO_MEMORY;
    return 0;
  }
  std::lock_guard lock(helpMutex);
  auto& inst = instances()[hwnd];
  inst.library = library;
  inst.title = phinit->pszHelpWindowTitle ? phinit->pszHelpWindowTitle : "";
  inst.hmod = phinit->hmodHelpTableModule;
  inst.tableId = phinit->idHelpTable;
  inst.table = std::move(table);
  if (fault) phinit->ulReturnCode = fault->returnCode;  // a handle that reports an error
  return hwnd;
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance) {
  std::set<HWND> associated;
  {
    std::lock_guard lock(helpMutex);
    auto it = instances().find(hwndHelpInstance);
    if (it == instances().end()) {
      setError(PMERR_INVALID_HELP_INSTANCE);
      return FALSE;
    }
    // Copied so that helpMutex is released before the table mutex is taken; the two are not held
    // together.
    associated = it->second.associated;
  }
  for (HWND h : associated) {
    std::lock_guard lock(Table::get().mutex());
    // The window may be gone or associated with another instance by now; only a link that still
    // points here is cleared.
    if (Window* w = Table::get().find(h); w && w->helpInstance == hwndHelpInstance) w->helpInstance = 0;
  }
  return WinDestroyWindow(hwndHelpInstance);
}

BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
  if (!hwndApp) {
    // End the instance's associations.
    std::set<HWND> associated;
    {
      std::lock_guard lock(helpMutex);
      auto it = instances().find(hwndHelpInstance);
      if (it == instances().end()) return FALSE;
      associated.swap(it->second.associated);
    }
    std::lock_guard lock(Table::get().mutex());
    for (HWND h : associated)
      if (Window* w = Table::get().find(h); w && w->helpInstance == hwndHelpInstance) w->helpInstance = 0;
    return TRUE;
  }
  {
    std::lock_guard lock(helpMutex);
    // Instance 0 is let through: it ends the association of hwndApp.
    if (hwndHelpInstance && !instances().count(hwndHelpInstance)) {
      setError(PMERR_INVALID_HELP_INSTANCE);
      return FALSE;
    }
  }
  HWND previous = 0;
  {
    std::lock_guard lock(Table::get().mutex());
    Window* w = Table::get().find(hwndApp);
    if (!w) {
      setError(PMERR_INVALID_HWND);
      return FALSE;
    }
    previous = w->helpInstance;
    w->helpInstance = hwndHelpInstance;
  }
  std::lock_guard lock(helpMutex);
  // The old link is removed before the new one is added. In the other order, associating a window
  // again with the same instance would drop it from the set.
  if (auto it = instances().find(previous); it != instances().end()) it->second.associated.erase(hwndApp);
  if (hwndHelpInstance) instances()[hwndHelpInstance].associated.insert(hwndApp);
  return TRUE;
}

HWND WinQueryHelpInstance(HWND hwndApp) {
  // Nearest first: the window, then its owners and parents.
  std::lock_guard lock(Table::get().mutex());
  std::set<HWND> seen;
  std::deque<HWND> todo{hwndApp};
  while (!todo.empty()) {
    HWND h = todo.front();
    todo.pop_front();
    // Owner and parent chains can meet in the same window; the seen set visits each window once
    // and keeps a cycle from looping forever.
    if (!h || h == HWND_DESKTOP || h == HWND_OBJECT || !seen.insert(h).second) continue;
    Window* w = Table::get().find(h);
    if (!w) continue;
    // A handle whose help window no longer exists is ignored and the search goes on outwards.
    if (w->helpInstance && Table::get().find(w->helpInstance)) return w->helpInstance;
    todo.push_back(w->owner);
    todo.push_back(w->parent);
  }
  return 0;
}
