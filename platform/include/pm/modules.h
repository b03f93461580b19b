// Modules of the platform stand-in: loading libraries by module name and
// finding their exports by ordinal or by name.
//
// Module names are the platform's: case-insensitive, 8.3-style ("ZTCNR",
// "ZTCOMMON", "ZTPNL"); a trailing ".DLL" is accepted and ignored. A name of
// more than 64 characters or made of anything but letters, digits and "_$#-"
// (in particular a drive, a path or a separator) is refused with
// ERROR_INVALID_NAME (123).
//
// File-name rule: module NAME is the host file "lib<NAME>.so" in the module
// directory, the file name compared without regard to case ("ZTCNR" finds
// "libZTCNR.so" or "libztcnr.so"). Only the module directory is looked at:
// never the current directory, never LD_LIBRARY_PATH or the loader's search
// path. The module directory defaults to the folder holding the pmplatform
// library itself (the build's bin folder); setModuleDirectory changes it.
//
// A library publishes its exports with ZT_MODULE_EXPORTS (below), and the
// resource compiler's generated source publishes its compiled resources; the
// registry finds both with dlsym after dlopen and keeps only symbols defined
// in that very library (not in one it links). A library already loaded into
// the process (linked directly) resolves to the same module.
//
// Handles are 32-bit table indices, never addresses. DosLoadModule of a name
// already loaded gives the same handle and counts up; DosFreeModule counts
// down and unloads at zero. A module loaded again later gets its old handle
// back. A library that was in the process before it was loaded by name (or
// that was only found by DosQueryModuleHandle) stays loaded: DosFreeModule
// then only counts down the loads taken. All functions are thread-safe, and a
// library may call them from its own constructors while it is being loaded.
//
// Error numbers: besides those below, ERROR_INVALID_HANDLE (6),
// ERROR_INVALID_PARAMETER (87, a null argument), ERROR_BUFFER_OVERFLOW (111),
// ERROR_INVALID_NAME (123) and ERROR_BAD_EXE_FORMAT (193: the file is no
// loadable library of the system, see lastLoadError) are the control
// program's (pm/dos.h, pm/memory.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pm/base.h"

using PCHAR = char*;
// An entry point as DosQueryProcAddr hands it out; cast it to the entry's type.
using PFN = void*;

inline constexpr APIRET ERROR_MOD_NOT_FOUND = 126;   // no library file for the name
inline constexpr APIRET ERROR_PROC_NOT_FOUND = 127;  // no export of that ordinal or name

// Loads module `moduleName`; on failure the name that failed is copied into
// failName (at most cbName - 1 characters, zero-terminated; failName may be
// null when cbName is 0).
APIRET DosLoadModule(PSZ failName, ULONG cbName, PCSZ moduleName, HMODULE* phmod);
APIRET DosFreeModule(HMODULE hmod);
// The handle of a module already loaded (no load count is taken).
APIRET DosQueryModuleHandle(PCSZ moduleName, HMODULE* phmod);
// The module's file as a platform path when it lies on a mapped drive, else
// as the host path; ERROR_BUFFER_OVERFLOW when cbName cannot hold it.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pchName);
// By ordinal when ordinal != 0 (name ignored), else by name (exact case).
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ procName, PFN* ppfn);

namespace pm::modules {

// One exported entry point of a module.
struct ExportEntry {
  const char* name;
  ULONG ordinal;
  void* address;
};

// What ZT_MODULE_EXPORTS publishes.
struct ExportTable {
  ULONG abiVersion;
  const ExportEntry* entries;
  std::size_t count;
};

// What the resource compiler's generated source publishes: the compiled blob.
struct ResourceData {
  ULONG abiVersion;
  const unsigned char* bytes;
  std::size_t size;
};

inline constexpr ULONG kAbiVersion = 1;

// The registry looks these symbols up in every library it loads.
inline constexpr const char* kExportTableSymbol = "ztModuleExportTable_v1";
inline constexpr const char* kResourceDataSymbol = "ztModuleResourceData_v1";

// The module directory (an existing host folder).
void setModuleDirectory(const std::filesystem::path& hostFolder);
std::filesystem::path moduleDirectory();
// The library file that module `name` resolves to now, if there is one.
std::optional<std::filesystem::path> libraryFileFor(std::string_view name);

// Registers a module that lives inside the process (a test, the host
// program) under `name`, with its exports and its compiled resource blob (as
// the resource compiler makes it; may be empty). Names and bytes are copied.
// The module starts with a load count of 1; DosFreeModule to 0 removes it.
// Returns NULLHANDLE when the name is invalid, already in use, or the blob
// is not a valid resource blob.
HMODULE registerModule(std::string_view name, std::span<const ExportEntry> exports,
                       std::span<const std::byte> resourceBlob);

// The module whose resources handle 0 stands for (the running program's
// own), NULLHANDLE for none (the default).
void setProgramModule(HMODULE hmod);

// Why the last DosLoadModule on this thread failed, in words (the loader's
// message for a library that cannot be loaded, a repeated ordinal, ...).
std::string lastLoadError();

// The current load count of a module, 0 when the handle names none.
ULONG loadCount(HMODULE hmod);

// The compiled resource blob of a loaded module (empty when it has none);
// the bytes stay valid while the module is loaded. Handle 0 stands for the
// program module. std::nullopt when the handle names no module.
std::optional<std::span<const std::byte>> resourceBlob(HMODULE hmod);

}  // namespace pm::modules

// Entries of an export table: ZT_ENTRY(InvokeCNR, 1).
#define ZT_ENTRY(fn, ordinal) \
  ::pm::modules::ExportEntry { #fn, (ordinal), reinterpret_cast < void*>(&(fn)) }

// Publishes a library's export table; write it once in one source file of the
// library, after the declarations of the functions it names:
//   ZT_MODULE_EXPORTS(ZT_ENTRY(InvokeCNR, 1), ZT_ENTRY(AnimateCNR, 2))
#define ZT_MODULE_EXPORTS(...)                                                                                   \
  extern "C" __attribute__((visibility("default"))) const ::pm::modules::ExportTable* ztModuleExportTable_v1() { \
    static const ::pm::modules::ExportEntry entries[] = {__VA_ARGS__};                                           \
    static const ::pm::modules::ExportTable table{::pm::modules::kAbiVersion, entries,                           \
                                                  sizeof entries / sizeof entries[0]};                           \
    return &table;                                                                                               \
  }
