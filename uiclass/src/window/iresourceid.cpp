#include "uiclass/iresourceid.h"

#include <string>

#include "pm/resources.h"
#include "uiclass/iexception.h"

std::optional<IString> IResourceLibrary::tryLoadString(unsigned long id) const {
  auto text = pm::res::loadString(module_, static_cast<ULONG>(id));
  if (!text) return std::nullopt;
  return IString(std::move(*text));
}

IString IResourceLibrary::loadString(unsigned long id) const {
  if (auto text = tryLoadString(id)) return *text;
  throw IResourceNotFound("string resource " + std::to_string(id) + " not found");
}
