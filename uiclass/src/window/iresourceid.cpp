/*
 * Loads strings, bitmaps and pointers by number from the resources of one module. Each kind has a
 * try form that returns an empty optional when the resource is missing, and a load form built on
 * it that throws IResourceNotFound with the number in its text.
 */
#include "uiclass/iresourceid.h"

#include <string>

#include "pm/gpi.h"
#include "pm/resources.h"
#include "pm/win.h"
#include "uiclass/iexception.h"

std::optional<IString> IResourceLibrary::tryLoadString(unsigned long id) const {
  auto text = pm::res::loadString(module_, static_cast<ULONG>(id));
  if (!text) return std::nullopt;
  return IString(std::move(*text));
}

IString IResourceLibrary::loadString(unsigned long id) const {
  // Tests whether the optional is filled, not the text, so a string that exists but is empty is
  // returned and does not throw.
  if (auto text = tryLoadString(id)) return *text;
  throw IResourceNotFound("string resource " + std::to_string(id) + " not found");
}

std::optional<IBitmapHandle> IResourceLibrary::tryLoadBitmap(unsigned long id) const {
  // The two zeros ask for no stretching, so the bitmap keeps the size stored in the resource.
  const HBITMAP bitmap = GpiLoadBitmap(NULLHANDLE, module_, static_cast<ULONG>(id), 0, 0);
  if (!bitmap) return std::nullopt;
  return IBitmapHandle(bitmap);
}

IBitmapHandle IResourceLibrary::loadBitmap(unsigned long id) const {
  if (auto bitmap = tryLoadBitmap(id)) return *bitmap;
  throw IResourceNotFound("bitmap resource " + std::to_string(id) + " not found");
}

std::optional<IPointerHandle> IResourceLibrary::tryLoadPointer(unsigned long id) const {
  const HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, module_, static_cast<ULONG>(id));
  if (!pointer) return std::nullopt;
  return IPointerHandle(pointer);
}

IPointerHandle IResourceLibrary::loadPointer(unsigned long id) const {
  if (auto pointer = tryLoadPointer(id)) return *pointer;
  throw IResourceNotFound("pointer resource " + std::to_string(id) + " not found");
}
