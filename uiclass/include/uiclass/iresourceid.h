// IResourceId and IResourceLibrary: a resource named by its id and the module
// it belongs to.
#pragma once

#include <optional>

#include "pm/base.h"
#include "uiclass/istring.h"

class IResourceLibrary {
 public:
  // NULLHANDLE names the program's own module.
  explicit IResourceLibrary(HMODULE module = NULLHANDLE) : module_(module) {}
  HMODULE handle() const { return module_; }

  // The string with `id`, or nothing when the library has none.
  std::optional<IString> tryLoadString(unsigned long id) const;
  // The string with `id`; throws IResourceNotFound when there is none.
  IString loadString(unsigned long id) const;

 private:
  HMODULE module_;
};

class IResourceId {
 public:
  IResourceId(unsigned long id, const IResourceLibrary& library = IResourceLibrary())  // NOLINT
      : id_(id), library_(library) {}
  unsigned long id() const { return id_; }
  const IResourceLibrary& resourceLibrary() const { return library_; }
  operator unsigned long() const { return id_; }  // NOLINT

 private:
  unsigned long id_;
  IResourceLibrary library_;
};
