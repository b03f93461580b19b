// The module table behind DosLoadModule and DosGetResource (private to the
// platform library).
#pragma once

#include <cstddef>
#include <span>

#include "pm/modules.h"

namespace pm::modules::detail {

// The bytes of resource (type, id) of module hmod (handle 0: the program
// module). On failure rc is ERROR_INVALID_HANDLE (no such module) or
// ERROR_RESOURCE_NOT_FOUND and the result is empty. The bytes stay valid
// while the module stays loaded.
std::span<const std::byte> findResource(HMODULE hmod, ULONG type, ULONG id, APIRET& rc);

// True when pb is the first byte of a resource of a loaded module.
bool isResourceAddress(const void* pb);

}  // namespace pm::modules::detail
