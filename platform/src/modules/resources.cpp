// Resources of loaded modules: raw bytes by type and id, and the parsed
// models the window system builds dialogs, menus and help from.
#include "pm/resources.h"

#include "modules/registry.h"
#include "pm/resource_codec.h"
#include "pm/dos.h"
#include "pm/memory.h"

namespace {

// Hands out the resources of a module, either as raw bytes with a system return code or decoded
// into a model. The load functions come through this helper, which turns any error of the lookup
// into an empty optional, and pass the bytes on to the decoder of their type. The Dos calls report
// the error code itself and write their out parameter only after a successful lookup.
std::optional<std::span<const std::byte>> find(HMODULE hmod, ULONG type, ULONG id) {
  APIRET rc = NO_ERROR;
  auto bytes = pm::modules::detail::findResource(hmod, type, id, rc);
  if (rc != NO_ERROR) return std::nullopt;
  return bytes;
}

}  // namespace

APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb) {
  if (ppb == nullptr) return ERROR_INVALID_PARAMETER;
  APIRET rc = NO_ERROR;
  auto bytes = pm::modules::detail::findResource(hmod, idType, idName, rc);
  if (rc != NO_ERROR) return rc;
  // The module owns the bytes; callers only read them.
  *ppb = const_cast<std::byte*>(bytes.data());
  return NO_ERROR;
}

// Nothing is released here, because the bytes stay with their module; the result only says whether
// the registry knows the address as a resource.
APIRET DosFreeResource(PVOID pb) {
  return pm::modules::detail::isResourceAddress(pb) ? NO_ERROR : ERROR_INVALID_ADDRESS;
}

// On a failed lookup *pcb keeps the value the caller had in it.
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, ULONG* pcb) {
  if (pcb == nullptr) return ERROR_INVALID_PARAMETER;
  APIRET rc = NO_ERROR;
  auto bytes = pm::modules::detail::findResource(hmod, idType, idName, rc);
  if (rc != NO_ERROR) return rc;
  *pcb = static_cast<ULONG>(bytes.size());
  return NO_ERROR;
}

namespace pm::res {

std::optional<DialogTemplate> loadDialog(HMODULE hmod, ULONG id) {
  auto bytes = find(hmod, RT_DIALOG, id);
  if (!bytes) return std::nullopt;
  return codec::decodeDialog(*bytes, static_cast<USHORT>(id));
}

std::optional<MenuTemplate> loadMenu(HMODULE hmod, ULONG id) {
  auto bytes = find(hmod, RT_MENU, id);
  if (!bytes) return std::nullopt;
  return codec::decodeMenu(*bytes, static_cast<USHORT>(id));
}

std::optional<std::vector<AccelEntry>> loadAccelTable(HMODULE hmod, ULONG id) {
  auto bytes = find(hmod, RT_ACCELTABLE, id);
  if (!bytes) return std::nullopt;
  return codec::decodeAccelTable(*bytes);
}

std::optional<std::string> loadString(HMODULE hmod, ULONG id) {
  auto bytes = find(hmod, RT_STRING, id);
  if (!bytes) return std::nullopt;
  return codec::decodeString(*bytes);
}

std::optional<std::vector<HelpTableEntry>> loadHelpTable(HMODULE hmod, ULONG id) {
  auto bytes = find(hmod, RT_HELPTABLE, id);
  if (!bytes) return std::nullopt;
  return codec::decodeHelpTable(*bytes);
}

std::optional<std::vector<HelpSubtableEntry>> loadHelpSubtable(HMODULE hmod, ULONG id) {
  auto bytes = find(hmod, RT_HELPSUBTABLE, id);
  if (!bytes) return std::nullopt;
  return codec::decodeHelpSubtable(*bytes);
}

// The raw way in, for any type and without a decoder. An empty optional means the lookup failed,
// which is different from a span of zero bytes.
std::optional<std::span<const std::byte>> loadData(HMODULE hmod, ULONG type, ULONG id) { return find(hmod, type, id); }

}  // namespace pm::res
