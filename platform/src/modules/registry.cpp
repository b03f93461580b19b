// The module registry: module names to library files, load counts, export
// tables and resource directories.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "modules/registry.h"
#include "pm/resource_codec.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "pm/text.h"

namespace pm::modules {
namespace {

// One text per thread, so a failed load on one thread does not overwrite the reason another is
// about to read.
std::string& lastError() {
  thread_local std::string text;
  return text;
}

constexpr std::size_t kMaxModuleName = 64;

// The name is a copy and outlives the caller's table. The address still points into the module's
// code and is of use only while that is loaded.
struct OwnedExport {
  std::string name;
  // 0 means no ordinal: repeatedExport skips it, and procAddress takes it as a request to search
  // by name.
  ULONG ordinal = 0;
  void* address = nullptr;
};

// One slot of the table. It outlives the module it describes: an unloaded module leaves a slot
// that is not live but still holds its name and handle.
struct Module {
  std::string name;  // canonical: upper case, no ".DLL"
  std::size_t handleIndex = 0;
  ULONG count = 0;
  bool resident = false;   // in the process before (or apart from) our loads
  bool inProcess = false;  // registered with registerModule
  void* dl = nullptr;
  std::filesystem::path file;
  std::vector<OwnedExport> exports;
  std::vector<std::byte> ownedBlob;  // in-process modules keep a copy
  // Views ownedBlob for an in-process module, otherwise memory that the library supplies, so it
  // must be dropped before the library is closed.
  std::span<const std::byte> blob;
  // The entries' bytes are spans into blob and end with it.
  std::vector<res::codec::DirEntry> directory;

  // A resident module is live even at count 0, since the process holds it without any load of
  // ours.
  bool live() const { return count > 0 || resident; }
  // Leaves name and handleIndex alone, which is what lets slotFor reuse the slot. It does not
  // close dl; the caller has to save that pointer first.
  void clear() {
    count = 0;
    resident = false;
    inProcess = false;
    dl = nullptr;
    file.clear();
    exports.clear();
    ownedBlob.clear();
    blob = {};
    directory.clear();
  }
};

// Asks the loader which file holds this very function, so modules are looked for beside the
// platform library, with symbolic links resolved. The current folder serves only when the loader
// cannot tell.
std::filesystem::path platformLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&platformLibraryFolder), &info) == 0 || info.dli_fname == nullptr)
    return std::filesystem::current_path();
  std::error_code ec;
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) path = std::filesystem::absolute(info.dli_fname, ec);
  return path.parent_path();
}

// Canonical module name, or nullopt when the name is not a module name.
std::optional<std::string> canonicalName(std::string_view name) {
  // "abc.dll" becomes "ABC". A bare ".DLL" is not stripped and then fails on its dot. As dots and
  // slashes are refused, a module name cannot lead out of the module folder.
  if (name.size() > 4) {
    if (pm::text::equalsNoCase(name.substr(name.size() - 4), ".DLL")) name.remove_suffix(4);
  }
  if (name.empty() || name.size() > kMaxModuleName) return std::nullopt;
  std::string out;
  for (char c : name) {
    // isalnum is undefined for negative values, which a plain char above 127 can have.
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '_' && c != '$' && c != '#' && c != '-') return std::nullopt;
    out.push_back(pm::text::upper(c));
  }
  return out;
}

// The file "lib<NAME>.so" in folder, matched without regard to case; the
// first match in name order when several spellings exist.
std::optional<std::filesystem::path> findLibraryFile(const std::filesystem::path& folder, const std::string& name) {
  const std::string wanted = "lib" + name + ".so";
  std::error_code ec;
  std::vector<std::filesystem::path> matches;
  // A folder that cannot be read ends the loop through ec instead of throwing and simply gives no
  // match.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto fileName = it->path().filename().string();
    if (!pm::text::equalsNoCase(fileName, wanted)) continue;
    std::error_code typeEc;
    if (std::filesystem::is_regular_file(it->path(), typeEc)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is not defined, so sorting makes the choice repeatable: "libABC.so" comes
  // before "libabc.so".
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

// A symbol of the library behind dl itself, not of one it links.
void* ownSymbol(void* dl, const char* symbol) {
  void* sym = dlsym(dl, symbol);
  if (sym == nullptr) return nullptr;
  link_map* own = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
  Dl_info info{};
  link_map* holder = nullptr;
  if (dladdr1(sym, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) return nullptr;
  return holder == own ? sym : nullptr;
}

std::vector<OwnedExport> ownedExports(std::span<const ExportEntry> entries) {
  std::vector<OwnedExport> owned;
  for (const auto& e : entries) owned.push_back({e.name ? e.name : "", e.ordinal, e.address});
  return owned;
}

// An export table that names an ordinal or a name twice is a fault of the
// library: which entry a caller would get is not clear.
std::optional<std::string> repeatedExport(const std::vector<OwnedExport>& exports) {
  // Compares each entry with those before it. Ordinal 0 and empty names are exempt, so many
  // entries may lack one or the other.
  for (std::size_t i = 0; i < exports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (exports[i].ordinal != 0 && exports[i].ordinal == exports[j].ordinal)
        return "ordinal " + std::to_string(exports[i].ordinal) + " exported twice";
      if (!exports[i].name.empty() && exports[i].name == exports[j].name)
        return "export " + exports[i].name + " listed twice";
    }
  }
  return std::nullopt;
}

// The table of modules behind one lock. Slots are added but never erased, so handle n stays with
// slot n - 1 for the life of the process, and a handle to an unloaded module is recognised by its
// slot not being live.
class Registry {
 public:
  // Never destroyed: libraries may free modules from their own static
  // destructors at exit, after this file's statics are gone.
  static Registry& instance() {
    static Registry* const registry = new Registry;
    return *registry;
  }

  // Affects later file searches only. Live modules are found by name before the folder is
  // consulted and keep the file they came from.
  void setDirectory(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    directory_ = folder;
  }
  std::filesystem::path directory() {
    std::lock_guard lock(mutex_);
    return directory_;
  }

  std::optional<std::filesystem::path> fileFor(std::string_view name) {
    auto canonical = canonicalName(name);
    if (!canonical) return std::nullopt;
    std::lock_guard lock(mutex_);
    return findLibraryFile(directory_, *canonical);
  }

  // The library is opened before the table is touched: its constructors
  // may call back into the registry (the lock is recursive), and then they
  // see it as it was.
  APIRET load(std::string_view rawName, HMODULE& hmod) {
    const auto name = canonicalName(rawName);
    if (!name) return fail(ERROR_INVALID_NAME, "not a module name");
    std::lock_guard lock(mutex_);
    // A module that is already live only gains a count. However often it is loaded, the registry
    // opens it once, which matches the single dlclose in free.
    if (Module* m = byName(*name); m && m->live()) {
      ++m->count;
      hmod = handleOf(*m);
      return NO_ERROR;
    }
    const auto file = findLibraryFile(directory_, *name);
    if (!file) return fail(ERROR_MOD_NOT_FOUND, "no lib" + *name + ".so in " + directory_.string());
    // Has to be asked before attach, whose own dlopen would make the answer true for every
    // library.
    const bool wasResident = alreadyInProcess(*file);
    Attached attached;
    if (APIRET rc = attach(*file, attached); rc != NO_ERROR) return rc;
    Module& m = install(*name, std::move(attached));
    // Combined with the old value because install may return an entry that a nested queryHandle
    // has already marked resident.
    m.resident = m.resident || wasResident;
    ++m.count;
    hmod = handleOf(m);
    return NO_ERROR;
  }

  // Finds a handle without raising the load count, so the caller owes no free for it.
  APIRET queryHandle(std::string_view rawName, HMODULE& hmod) {
    const auto name = canonicalName(rawName);
    if (!name) return ERROR_INVALID_NAME;
    std::lock_guard lock(mutex_);
    if (Module* m = byName(*name); m && m->live()) {
      hmod = handleOf(*m);
      return NO_ERROR;
    }
    // A library linked into the process is loaded although nobody asked for it.
    const auto file = findLibraryFile(directory_, *name);
    if (!file || !alreadyInProcess(*file)) return ERROR_MOD_NOT_FOUND;
    Attached attached;
    if (APIRET rc = attach(*file, attached); rc != NO_ERROR) return rc;
    Module& m = install(*name, std::move(attached));
    // With count 0 this mark alone keeps the entry live. The reference taken by attach is kept, so
    // the library stays open behind the handle.
    m.resident = true;
    hmod = handleOf(m);
    return NO_ERROR;
  }

  APIRET free(HMODULE hmod) {
    std::lock_guard lock(mutex_);
    Module* m = byHandle(hmod);
    // A resident module at count 0 still has a valid handle, but there is no load left to undo.
    if (m == nullptr || m->count == 0) return ERROR_INVALID_HANDLE;
    if (--m->count == 0 && !m->resident) {
      void* dl = m->dl;
      // The slot gets the same handle back when its name is loaded again. Without this reset,
      // handle 0 would then mean that later load.
      if (programModule_ == hmod) programModule_ = NULLHANDLE;
      m->clear();
      // Last: the library's destructors may call back into the registry.
      if (dl) dlclose(dl);
    }
    return NO_ERROR;
  }

  APIRET queryName(HMODULE hmod, std::string& out) {
    std::lock_guard lock(mutex_);
    Module* m = byHandle(hmod);
    if (m == nullptr) return ERROR_INVALID_HANDLE;
    out = displayPath(*m);
    return NO_ERROR;
  }

  // A nonzero ordinal decides alone and procName is ignored; with ordinal 0 the name must match
  // exactly, case included. On failure pfn is left as it was.
  APIRET procAddress(HMODULE hmod, ULONG ordinal, PCSZ procName, PFN& pfn) {
    std::lock_guard lock(mutex_);
    Module* m = byHandle(hmod);
    if (m == nullptr) return ERROR_INVALID_HANDLE;
    if (ordinal == 0 && procName == nullptr) return ERROR_INVALID_PARAMETER;
    for (const auto& e : m->exports) {
      if (ordinal != 0 ? e.ordinal == ordinal : e.name == procName) {
        pfn = e.address;
        return NO_ERROR;
      }
    }
    return ERROR_PROC_NOT_FOUND;
  }

  // Enters a module that is part of the program itself. The name, resources and exports are
  // checked before the table is touched, so a refusal, always NULLHANDLE, changes nothing. A name
  // that is already live is refused too.
  HMODULE registerInProcess(std::string_view rawName, std::span<const ExportEntry> exports,
                            std::span<const std::byte> blob) {
    const auto name = canonicalName(rawName);
    if (!name) return NULLHANDLE;
    std::vector<std::byte> copy(blob.begin(), blob.end());
    // Read from the copy, not from the caller's blob, because the entries keep pointing at the
    // bytes they were read from.
    auto directory = res::codec::readDirectory(copy);
    if (!directory) return NULLHANDLE;
    auto owned = ownedExports(exports);
    if (auto problem = repeatedExport(owned)) return NULLHANDLE;
    std::lock_guard lock(mutex_);
    if (Module* existing = byName(*name); existing && existing->live()) return NULLHANDLE;
    Module& m = slotFor(*name);
    m.inProcess = true;
    m.exports = std::move(owned);
    m.ownedBlob = std::move(copy);
    m.blob = m.ownedBlob;
    // The directory's spans point into ownedBlob, whose buffer moved intact.
    m.directory = std::move(*directory);
    // Registration counts as one load, so a single free removes the module; dl is null, so nothing
    // is closed then.
    m.count = 1;
    return handleOf(m);
  }

  // The handle is not checked here. blobOf and resource check it on each use.
  void setProgram(HMODULE hmod) {
    std::lock_guard lock(mutex_);
    programModule_ = hmod;
  }

  // 0 can mean an invalid handle as well as a resident module that nobody has loaded.
  ULONG countOf(HMODULE hmod) {
    std::lock_guard lock(mutex_);
    Module* m = byHandle(hmod);
    return m ? m->count : 0;
  }

  // A live module without resources gives an empty span; nullopt means there is no such module, or
  // handle 0 while no program module is set.
  std::optional<std::span<const std::byte>> blobOf(HMODULE hmod) {
    std::lock_guard lock(mutex_);
    Module* m = byHandle(hmod == NULLHANDLE ? programModule_ : hmod);
    if (m == nullptr) return std::nullopt;
    return m->blob;
  }

  std::span<const std::byte> resource(HMODULE hmod, ULONG type, ULONG id, APIRET& rc) {
    std::lock_guard lock(mutex_);
    Module* m = byHandle(hmod == NULLHANDLE ? programModule_ : hmod);
    if (m == nullptr) {
      rc = ERROR_INVALID_HANDLE;
      return {};
    }
    const auto* entry = res::codec::findEntry(m->directory, type, id);
    if (entry == nullptr) {
      rc = ERROR_RESOURCE_NOT_FOUND;
      return {};
    }
    rc = NO_ERROR;
    return entry->bytes;
  }

  // Matches only the exact first byte; an address further inside a resource gives false.
  bool isResourceStart(const void* pb) {
    std::lock_guard lock(mutex_);
    for (const auto& m : slots_) {
      if (!m->live()) continue;
      for (const auto& e : m->directory)
        if (e.bytes.data() == pb) return true;
    }
    return false;
  }

 private:
  Registry() : directory_(platformLibraryFolder()) {}

  // Shifted by one so that slot 0 gets handle 1 and 0 stays free for NULLHANDLE.
  static HMODULE handleOf(const Module& m) { return static_cast<HMODULE>(m.handleIndex + 1); }

  // Also finds slots whose module is gone, so callers that want a loaded module must test live()
  // as well.
  Module* byName(const std::string& name) {
    for (auto& m : slots_)
      if (m->name == name) return m.get();
    return nullptr;
  }

  // With three slots, handles 1 to 3 pass and 4 is refused. Zero must be refused before the
  // subtraction, and a slot that is not live counts as no module.
  Module* byHandle(HMODULE hmod) {
    if (hmod == NULLHANDLE || hmod > slots_.size()) return nullptr;
    Module* m = slots_[hmod - 1].get();
    return m->live() ? m : nullptr;
  }

  // The slot a name had before (so that a module loaded again gets its old
  // handle back), or a new one.
  Module& slotFor(const std::string& name) {
    if (Module* m = byName(name)) {
      m->clear();
      return *m;
    }
    auto m = std::make_unique<Module>();
    m->name = name;
    // Taken before the push, when the size is the index the new slot is about to get.
    m->handleIndex = slots_.size();
    slots_.push_back(std::move(m));
    return *slots_.back();
  }

  static bool alreadyInProcess(const std::filesystem::path& file) {
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so asking neither loads it
    // nor runs its constructors.
    void* probe = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe == nullptr) return false;
    dlclose(probe);  // the probe took a reference of its own
    return true;
  }

  // What an opened library brings along.
  struct Attached {
    void* dl = nullptr;
    std::filesystem::path file;
    std::vector<OwnedExport> exports;
    std::span<const std::byte> blob;
    std::vector<res::codec::DirEntry> directory;
  };

  // Opens the library and reads its export table and resources.
  static APIRET attach(const std::filesystem::path& file, Attached& out) {
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the module's symbols from serving libraries loaded later.
    void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
      const char* why = dlerror();
      return fail(ERROR_BAD_EXE_FORMAT, why ? why : "cannot be loaded");
    }
    auto refuse = [&](const std::string& why) {
      dlclose(dl);
      return fail(ERROR_BAD_EXE_FORMAT, file.string() + ": " + why);
    };
    std::vector<OwnedExport> exports;
    // The table is optional. A library without one still loads, and procAddress then finds nothing
    // in it.
    if (void* sym = ownSymbol(dl, kExportTableSymbol)) {
      const auto* table = reinterpret_cast<const ExportTable* (*)()>(sym)();
      // The version is tested before the entries are used, since their layout is only known for
      // this version.
      if (table == nullptr || table->abiVersion != kAbiVersion) return refuse("export table of another version");
      exports = ownedExports(std::span(table->entries, table->count));
      if (auto problem = repeatedExport(exports)) return refuse(*problem);
    }
    std::span<const std::byte> blob;
    if (void* sym = ownSymbol(dl, kResourceDataSymbol)) {
      const auto* data = reinterpret_cast<const ResourceData* (*)()>(sym)();
      if (data == nullptr || data->abiVersion != kAbiVersion) return refuse("resources of another version");
      blob = std::span(reinterpret_cast<const std::byte*>(data->bytes), data->size);
    }
    auto directory = res::codec::readDirectory(blob);
    if (!directory) return refuse("damaged resources");
    out.dl = dl;
    out.file = file;
    out.exports = std::move(exports);
    out.blob = blob;
    out.directory = std::move(*directory);
    return NO_ERROR;
  }

  // Puts an opened library into its slot. When a call made while it opened
  // (from the library's own constructors) registered it already, that entry
  // stays and our extra reference to the library is dropped.
  Module& install(const std::string& name, Attached&& attached) {
    if (Module* m = byName(name); m && m->live()) {
      dlclose(attached.dl);
      return *m;
    }
    // The slot comes back with count 0 and not resident. The caller must set one of the two before
    // releasing the lock, or the entry would not be live.
    Module& m = slotFor(name);
    m.dl = attached.dl;
    m.file = std::move(attached.file);
    m.exports = std::move(attached.exports);
    m.blob = attached.blob;
    m.directory = std::move(attached.directory);
    return m;
  }

  // Records the reason and hands the code back, so a caller can fail in one return statement.
  static APIRET fail(APIRET rc, std::string why) {
    lastError() = std::move(why);
    return rc;
  }

  // The platform path of the module's file when a drive maps it, else the host path.
  static std::string displayPath(const Module& m) {
    // An in-process module has no file of its own, so its canonical name stands in for the path.
    if (m.inProcess) return m.name;
    if (auto platform = pm::dos::platformPathOf(m.file)) return *platform;
    return m.file.string();
  }

  // Held while a library opens or closes, so its constructors and destructors can re-enter on the
  // same thread while other threads wait.
  std::recursive_mutex mutex_;
  std::filesystem::path directory_;
  // Held by pointer so that a Module stays at its address when the vector grows.
  std::vector<std::unique_ptr<Module>> slots_;
  HMODULE programModule_ = NULLHANDLE;
};

}  // namespace

void setModuleDirectory(const std::filesystem::path& hostFolder) { Registry::instance().setDirectory(hostFolder); }
std::filesystem::path moduleDirectory() { return Registry::instance().directory(); }
std::optional<std::filesystem::path> libraryFileFor(std::string_view name) {
  return Registry::instance().fileFor(name);
}

HMODULE registerModule(std::string_view name, std::span<const ExportEntry> exports,
                       std::span<const std::byte> resourceBlob) {
  return Registry::instance().registerInProcess(name, exports, resourceBlob);
}

// A successful load does not clear the text, so it is meaningful only right after a failure on the
// same thread.
std::string lastLoadError() { return lastError(); }

void setProgramModule(HMODULE hmod) { Registry::instance().setProgram(hmod); }
ULONG loadCount(HMODULE hmod) { return Registry::instance().countOf(hmod); }
std::optional<std::span<const std::byte>> resourceBlob(HMODULE hmod) { return Registry::instance().blobOf(hmod); }

namespace detail {
std::span<const std::byte> findResource(HMODULE hmod, ULONG type, ULONG id, APIRET& rc) {
  return Registry::instance().resource(hmod, type, id, rc);
}
bool isResourceAddress(const void* pb) { return Registry::instance().isResourceStart(pb); }
}  // namespace detail

}  // namespace pm::modules

APIRET DosLoadModule(PSZ failName, ULONG cbName, PCSZ moduleName, HMODULE* phmod) {
  if (phmod == nullptr || moduleName == nullptr) return ERROR_INVALID_PARAMETER;
  HMODULE hmod = NULLHANDLE;
  const APIRET rc = pm::modules::Registry::instance().load(moduleName, hmod);
  if (rc != NO_ERROR) {
    // Reports the module that was asked for, even when the cause is a library it depends on;
    // lastLoadError has the loader's own words.
    pm::dos::copyTerminated(moduleName, failName, cbName);
    return rc;
  }
  *phmod = hmod;
  return NO_ERROR;
}

APIRET DosFreeModule(HMODULE hmod) { return pm::modules::Registry::instance().free(hmod); }

APIRET DosQueryModuleHandle(PCSZ moduleName, HMODULE* phmod) {
  if (phmod == nullptr || moduleName == nullptr) return ERROR_INVALID_PARAMETER;
  HMODULE hmod = NULLHANDLE;
  const APIRET rc = pm::modules::Registry::instance().queryHandle(moduleName, hmod);
  // The caller's variable is written only on success.
  if (rc == NO_ERROR) *phmod = hmod;
  return rc;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pchName) {
  if (pchName == nullptr && cbName != 0) return ERROR_INVALID_PARAMETER;
  std::string name;
  const APIRET rc = pm::modules::Registry::instance().queryName(hmod, name);
  if (rc != NO_ERROR) return rc;
  // The ending zero needs room too: a name of 11 characters takes a cbName of 12. With cbName 0
  // this test always fails the call, so a null pchName never reaches the copy.
  if (name.size() + 1 > cbName) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pchName, name.c_str(), name.size() + 1);
  return NO_ERROR;
}

// Calling with ordinal 0 and no name is refused in procAddress, after the handle has been checked.
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ procName, PFN* ppfn) {
  if (ppfn == nullptr) return ERROR_INVALID_PARAMETER;
  PFN pfn = nullptr;
  const APIRET rc = pm::modules::Registry::instance().procAddress(hmod, ordinal, procName, pfn);
  if (rc == NO_ERROR) *ppfn = pfn;
  return rc;
}
