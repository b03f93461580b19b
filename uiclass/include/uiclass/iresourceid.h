// IResourceId and IResourceLibrary: a resource named by its id and the module
// it belongs to.
#pragma once

#include <optional>

#include "pm/base.h"
#include "uiclass/ihandle.h"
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

  // A new bitmap made from the library's bitmap `id` (the caller deletes it),
  // or nothing when the library has no such bitmap.
  std::optional<IBitmapHandle> tryLoadBitmap(unsigned long id) const;
  IBitmapHandle loadBitmap(unsigned long id) const;  // throws IResourceNotFound
  // A new pointer made from the library's pointer (or icon) `id` (the caller
  // destroys it), or nothing when there is none.
  std::optional<IPointerHandle> tryLoadPointer(unsigned long id) const;
  IPointerHandle loadPointer(unsigned long id) const;  // throws IResourceNotFound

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
