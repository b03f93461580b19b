// IPrivateResource and IResourceLock: a lock that guards one shared object.
//
// The lock is re-entrant per thread, as the platform's semaphores are, so code
// that locks the same object twice on one thread does not deadlock.
#pragma once

#include <mutex>

class IPrivateResource {
 public:
  IPrivateResource() = default;
  IPrivateResource(const IPrivateResource&) = delete;
  IPrivateResource& operator=(const IPrivateResource&) = delete;

  void lock() { mutex_.lock(); }
  bool tryLock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds an IPrivateResource locked for its own lifetime.
class IResourceLock {
 public:
  explicit IResourceLock(IPrivateResource& resource) : resource_(resource) { resource_.lock(); }
  ~IResourceLock() { resource_.unlock(); }
  IResourceLock(const IResourceLock&) = delete;
  IResourceLock& operator=(const IResourceLock&) = delete;

 private:
  IPrivateResource& resource_;
};
