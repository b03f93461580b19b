/*
 * Keeps one manager per associated window and, inside each manager, one entry per factory
 * identifier, both made on first request. associate adds a window's manager to a process-wide set,
 * managerFor looks it up and detach takes it out; the global manager stands outside that set.
 * findEntry does a similar lookup or creation for data objects under the manager's own lock.
 */
#include "ztclass/zdobmanager.h"

#include <cstdint>

namespace {

struct ManagerRecord {
  IWindow* window;
  IWindow* secondWindow;
  std::shared_ptr<ZDobManager> manager;
};

struct Managers {
  // Recursive because associate holds it while calling managerFor, which locks it again; a plain
  // mutex would not allow that.
  std::recursive_mutex guard;
  IKeySortedSet<ManagerRecord, std::uintptr_t> records{
      100, [](const ManagerRecord& r) { return reinterpret_cast<std::uintptr_t>(r.window); }};
};

Managers& windowManagers() {
  static Managers managers;
  return managers;
}

std::uintptr_t keyOf(IWindow* window) { return reinterpret_cast<std::uintptr_t>(window); }

}  // namespace

ZDobManager::ZDobManager(IWindow* window, IWindow* secondWindow)
    : entries_(
          std::make_unique<EntrySet>(100, [](const std::shared_ptr<Entry>& e) { return e->factory->identifier(); })),
      window_(window),
      secondWindow_(secondWindow) {}

ZDobManager::~ZDobManager() = default;

ZDobManager& ZDobManager::globalManager() {
  static ZDobManager global(nullptr, nullptr);
  return global;
}

ZDobManager* ZDobManager::managerFor(IWindow* window, IWindow*) {
  Managers& managers = windowManagers();
  std::lock_guard lock(managers.guard);
  const ManagerRecord* record = managers.records.locateElementWithKey(keyOf(window));
  return record ? record->manager.get() : nullptr;
}

ZDobManager* ZDobManager::associate(IWindow* window, IWindow* secondWindow) {
  Managers& managers = windowManagers();
  std::lock_guard lock(managers.guard);
  // A second call for the same window returns the first manager and ignores the new secondWindow.
  if (ZDobManager* existing = managerFor(window)) return existing;
  auto manager = std::make_shared<ZDobManager>(window, secondWindow);
  managers.records.add({window, secondWindow, manager});
  // The set keeps ownership; the caller's pointer does not keep the manager alive after detach.
  return manager.get();
}

void ZDobManager::detach(IWindow* window) {
  std::shared_ptr<ZDobManager> ending;
  {
    Managers& managers = windowManagers();
    std::lock_guard lock(managers.guard);
    ManagerRecord* record = managers.records.locateElementWithKey(keyOf(window));
    if (!record) return;
    ending = std::move(record->manager);
    managers.records.removeElementWithKey(keyOf(window));
  }
  // The manager goes here, outside the set's guard.
}

ZDobManager::Entry& ZDobManager::findEntry(const ZDataFactory& factory) {
  std::lock_guard lock(guard_);
  if (std::shared_ptr<Entry>* found = entries_->locateElementWithKey(factory.identifier())) return **found;
  auto entry = std::make_shared<Entry>();
  // Must be set before add, since the set takes its key from factory->identifier(). Only the
  // address is stored, so the factory has to outlive the entry.
  entry->factory = &factory;
  entry->dataObject = factory.create();
  entries_->add(entry);
  return *entry;
}
