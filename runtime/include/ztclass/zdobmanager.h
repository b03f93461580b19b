// Data objects shared between the windows of a generated program.
//
// A ZDataFactory (the generated code derives from it) creates one kind of
// data object; ZDobManager keeps, per scope, one data object per factory and a
// lock for it. There is one global manager and, on demand, one manager per
// window.
//
// Threads: the manager guards its own entries and the set of window managers,
// so any number of threads may ask for a data object at once; the factory's
// create runs once per manager and factory, under the manager's guard. The
// data object itself is guarded only by its data lock, which the program
// takes around every use (IResourceLock).
//
// Ownership: the manager never destroys a data object; what the factory
// creates stays the factory's business.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "uiclass/ikeysortedset.h"
#include "uiclass/iresourcelock.h"

class IWindow;

class ZDataFactory {
 public:
  explicit ZDataFactory(std::uint32_t identifier) : factoryId(identifier) {}
  virtual ~ZDataFactory() = default;
  std::uint32_t identifier() const { return factoryId; }
  // Makes the data object and returns its address.
  virtual void* create() const = 0;

 protected:
  // Identifies the factory: factories with the same value share one entry.
  std::uint32_t factoryId;
};

class ZDobManager {
 public:
  struct Entry {
    const ZDataFactory* factory = nullptr;
    void* dataObject = nullptr;
    IPrivateResource dataLock;
  };

  ZDobManager(IWindow* window, IWindow* secondWindow);
  ~ZDobManager();
  ZDobManager(const ZDobManager&) = delete;
  ZDobManager& operator=(const ZDobManager&) = delete;

  static ZDobManager& globalManager();
  // The window's manager, or null; creates nothing. The second window plays
  // no part in finding it.
  static ZDobManager* managerFor(IWindow* window, IWindow* secondWindow = nullptr);
  // The window's manager, made when there is none.
  static ZDobManager* associate(IWindow* window, IWindow* secondWindow = nullptr);
  // Ends the window's manager (nothing when it has none).
  static void detach(IWindow* window);

  // The factory's entry, made (and the data object created) on first use.
  Entry& findEntry(const ZDataFactory& factory);
  void* dataObject(const ZDataFactory& factory) { return findEntry(factory).dataObject; }
  IPrivateResource& dataLock(const ZDataFactory& factory) { return findEntry(factory).dataLock; }

  IWindow* window() const { return window_; }
  IWindow* secondWindow() const { return secondWindow_; }

 private:
  using EntrySet = IKeySortedSet<std::shared_ptr<Entry>, std::uint32_t>;

  std::recursive_mutex guard_;
  std::unique_ptr<EntrySet> entries_;
  IWindow* window_;
  IWindow* secondWindow_;
};
