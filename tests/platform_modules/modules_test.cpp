// Loading modules by name, exports by ordinal and by name, load counts,
// modules linked into the process and modules registered in-process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compiler.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/resources.h"

// Checks the module registry from outside, through the Dos calls and pm::modules, by comparing
// handles, return codes, load counts and function addresses. A typical test takes a count with
// load, turns the handle and an ordinal or name into a function pointer with proc, calls it
// through a cast and gives the count back with DosFreeModule. The registry is shared by the whole
// process, so a count left over from one test would upset another that expects an exact count or
// an unload. The InProcessModule tests instead register export tables and resource blobs built
// from script text.
extern "C" LONG lnkMagic();

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;

using AddFn = LONG (*)(LONG, LONG);
using NameFn = const char* (*)();

// A failed load is recorded but does not stop the test, and the caller then gets NULLHANDLE unless
// the call wrote something else. Each success adds one load count that the caller has to give back
// with DosFreeModule.
HMODULE load(const char* name) {
  HMODULE hmod = NULLHANDLE;
  char fail[32] = {};
  EXPECT_EQ(DosLoadModule(fail, sizeof fail, name, &hmod), NO_ERROR) << name;
  return hmod;
}

// Ordinal 0 makes the lookup go by name. A failed lookup is only recorded and yields nullptr, so a
// test that calls the result at once relies on the export being there.
PFN proc(HMODULE hmod, ULONG ordinal, PCSZ name = nullptr) {
  PFN pfn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(hmod, ordinal, name, &pfn), NO_ERROR);
  return pfn;
}

// A fresh temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ztmodXXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Puts the module directory and the current directory back at the end of a test.
class RestoreDirectories {
 public:
  RestoreDirectories() : modules_(pm::modules::moduleDirectory()), cwd_(fs::current_path()) {}
  ~RestoreDirectories() {
    pm::modules::setModuleDirectory(modules_);
    fs::current_path(cwd_);
  }

 private:
  fs::path modules_;
  fs::path cwd_;
};

TEST(ModuleLoading, ExportsByOrdinalAndByNameReachTheSameCode) {
  const HMODULE hmod = load("zttstmod");  // names are case-insensitive
  ASSERT_NE(hmod, NULLHANDLE);
  auto add = reinterpret_cast<AddFn>(proc(hmod, 1));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_EQ(proc(hmod, 0, "tmAdd"), reinterpret_cast<PFN>(add));
  EXPECT_STREQ(reinterpret_cast<NameFn>(proc(hmod, 2))(), "ZTTSTMOD");
  // The ordinal wins over the name when both are given.
  EXPECT_EQ(proc(hmod, 2, "tmAdd"), proc(hmod, 0, "tmName"));
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

TEST(ModuleLoading, UnknownExportsAndBadArguments) {
  const HMODULE hmod = load("ZTTSTMOD");
  struct Case {
    ULONG ordinal;
    PCSZ name;
    APIRET rc;
  };
  const Case cases[] = {
      {99, nullptr, ERROR_PROC_NOT_FOUND}, {3, "tmAdd", ERROR_PROC_NOT_FOUND},  // by ordinal: the name is not consulted
      {0, "tmadd", ERROR_PROC_NOT_FOUND},                                       // export names keep their case
      {0, "", ERROR_PROC_NOT_FOUND},       {0, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    PFN pfn = reinterpret_cast<PFN>(0x1);
    EXPECT_EQ(DosQueryProcAddr(hmod, c.ordinal, c.name, &pfn), c.rc) << c.ordinal << " " << (c.name ? c.name : "null");
    EXPECT_EQ(pfn, reinterpret_cast<PFN>(0x1)) << "the output stays untouched on failure";
  }
  PFN pfn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(NULLHANDLE, 1, nullptr, &pfn), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosQueryProcAddr(0xFFFF, 1, nullptr, &pfn), ERROR_INVALID_HANDLE);
  DosFreeModule(hmod);
}

TEST(ModuleLoading, ModuleNamesAreCheckedAndFailuresNameTheModule) {
  struct Case {
    const char* name;
    APIRET rc;
  };
  // A bare name is accepted with or without .DLL and in either case. A path, a drive letter, a
  // blank or the library file's own lib prefix and .so ending makes a name malformed, as does an
  // empty one; ERROR_MOD_NOT_FOUND is left for a well-formed name that no module answers to.
  const Case cases[] = {
      {"ZTTSTMOD.DLL", NO_ERROR},           {"zttstmod.dll", NO_ERROR},
      {"NOSUCHMD", ERROR_MOD_NOT_FOUND},    {"", ERROR_INVALID_NAME},
      {"..\\ZTTSTMOD", ERROR_INVALID_NAME}, {"../ZTTSTMOD", ERROR_INVALID_NAME},
      {"C:ZTTSTMOD", ERROR_INVALID_NAME},   {"D:\\BIN\\ZTTSTMOD.DLL", ERROR_INVALID_NAME},
      {"ZT TSTMOD", ERROR_INVALID_NAME},    {"libZTTSTMOD.so", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    HMODULE hmod = 0xDEAD;
    char fail[64] = "untouched";
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, c.name, &hmod), c.rc) << c.name;
    if (c.rc == NO_ERROR) {
      EXPECT_STREQ(fail, "untouched");
      DosFreeModule(hmod);
    } else {
      EXPECT_STREQ(fail, c.name);
      EXPECT_EQ(hmod, 0xDEADu);
    }
  }
  // Four bytes hold three characters and the terminator, so NOSUCHMD is cut to NOS. The cut does
  // not change the return code, and a caller who does not want the name may pass a null buffer of
  // size 0.
  char small[4];
  HMODULE hmod = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(small, sizeof small, "NOSUCHMD", &hmod), ERROR_MOD_NOT_FOUND);
  EXPECT_STREQ(small, "NOS");
  EXPECT_EQ(DosLoadModule(nullptr, 0, "NOSUCHMD", &hmod), ERROR_MOD_NOT_FOUND);
}

TEST(ModuleLoading, LoadCountsShareOneHandleAndUnloadAtZero) {
  const HMODULE first = load("ZTTSTMOD");
  const HMODULE second = load("zttstmod.dll");
  EXPECT_EQ(first, second);
  EXPECT_EQ(pm::modules::loadCount(first), 2u);
  HMODULE queried = NULLHANDLE;
  EXPECT_EQ(DosQueryModuleHandle("ZtTstMod", &queried), NO_ERROR);
  EXPECT_EQ(queried, first);
  EXPECT_EQ(pm::modules::loadCount(first), 2u) << "querying takes no count";

  // The count goes from 2 to 1 here and the exports stay reachable. The second free takes it to 0,
  // after which exports, resources and the name lookup all refuse the module, and a third free is
  // an error.
  EXPECT_EQ(DosFreeModule(first), NO_ERROR);
  EXPECT_NE(proc(first, 1), nullptr) << "still loaded once";
  EXPECT_EQ(DosFreeModule(first), NO_ERROR);

  PFN pfn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(first, 1, nullptr, &pfn), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeModule(first), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosQueryModuleHandle("ZTTSTMOD", &queried), ERROR_MOD_NOT_FOUND);
  ULONG cb = 0;
  EXPECT_EQ(DosQueryResourceSize(first, RT_DIALOG, 100, &cb), ERROR_INVALID_HANDLE);

  const HMODULE again = load("ZTTSTMOD");
  EXPECT_EQ(again, first) << "a module loaded again gets its old handle";
  EXPECT_EQ(reinterpret_cast<AddFn>(proc(again, 1))(1, 1), 2);
  DosFreeModule(again);
}

TEST(ModuleLoading, OnlyTheModuleDirectoryIsSearched) {
  const auto library = pm::modules::libraryFileFor("ZTTSTMOD");
  ASSERT_TRUE(library);
  EXPECT_EQ(library->parent_path(), pm::modules::moduleDirectory());

  TempDir dir;
  // Declared after dir and so destroyed before it: the process leaves the temporary folder before
  // that folder is removed.
  RestoreDirectories restore;
  // Another spelling of the file name: matched without regard to case.
  fs::copy_file(*library, dir.path() / "libzttstcwd.so");
  fs::current_path(dir.path());
  HMODULE hmod = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(nullptr, 0, "ZTTSTCWD", &hmod), ERROR_MOD_NOT_FOUND)
      << "the current directory is no place to look";

  pm::modules::setModuleDirectory(dir.path());
  EXPECT_EQ(DosLoadModule(nullptr, 0, "ZTTSTCWD", &hmod), NO_ERROR);
  EXPECT_EQ(reinterpret_cast<AddFn>(proc(hmod, 1))(3, 4), 7);
  HMODULE other = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(nullptr, 0, "ZTTSTMOD", &other), ERROR_MOD_NOT_FOUND) << "nor the old module directory";
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

TEST(ModuleLoading, AFileThatIsNoLibraryIsRefused) {
  TempDir dir;
  {
    // The file is closed before the load, so its text has left the stream buffer and the loader
    // meets a file that exists but is no library. That gives ERROR_BAD_EXE_FORMAT, not
    // ERROR_MOD_NOT_FOUND.
    std::FILE* f = std::fopen((dir.path() / "libZTJUNK.so").c_str(), "wb");
    std::fputs("not a library", f);
    std::fclose(f);
  }
  RestoreDirectories restore;
  pm::modules::setModuleDirectory(dir.path());
  HMODULE hmod = NULLHANDLE;
  char fail[16] = {};
  EXPECT_EQ(DosLoadModule(fail, sizeof fail, "ZTJUNK", &hmod), ERROR_BAD_EXE_FORMAT);
  EXPECT_STREQ(fail, "ZTJUNK");
  EXPECT_THAT(pm::modules::lastLoadError(), HasSubstr("libZTJUNK.so"));
}

TEST(ModuleLoading, ALibraryLinkedIntoTheProcessIsTheSameModule) {
  HMODULE resident = NULLHANDLE;
  ASSERT_EQ(DosQueryModuleHandle("ZTTSTLNK", &resident), NO_ERROR) << "found without being loaded by name";
  // The registry's address equals the one this program was linked to, so the process holds one
  // copy of the library, not a second one loaded beside it.
  EXPECT_EQ(proc(resident, 1), reinterpret_cast<PFN>(&lnkMagic));
  const HMODULE loaded = load("ZTTSTLNK");
  EXPECT_EQ(loaded, resident);
  EXPECT_EQ(DosFreeModule(loaded), NO_ERROR);
  EXPECT_EQ(reinterpret_cast<LONG (*)()>(proc(resident, 1))(), 4711) << "a linked library never unloads";
}

TEST(ModuleLoading, ExportsOfALinkedLibraryAreNotTheModulesOwn) {
  // ZTTSTDEP links ZTTSTLNK, and a plain dlsym on a library's handle searches its dependencies
  // too. Taken at face value, such a search would find lnkMagic here and pass it off as an export
  // of this module.
  const HMODULE hmod = load("ZTTSTDEP");
  PFN pfn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(hmod, 1, nullptr, &pfn), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(DosQueryProcAddr(hmod, 0, "lnkMagic", &pfn), ERROR_PROC_NOT_FOUND);
  // The optional is set although the blob is empty: the handle is good and the module just has no
  // resources.
  auto blob = pm::modules::resourceBlob(hmod);
  ASSERT_TRUE(blob);
  EXPECT_TRUE(blob->empty());
  DosFreeModule(hmod);
}

TEST(ModuleLoading, ModuleNameIsTheLibraryFile) {
  const HMODULE hmod = load("ZTTSTMOD");
  char name[CCHMAXPATH];
  pm::dos::resetDrives();
  ASSERT_EQ(DosQueryModuleName(hmod, sizeof name, name), NO_ERROR);
  EXPECT_EQ(fs::path(name), *pm::modules::libraryFileFor("ZTTSTMOD"));

  char tiny[4];
  EXPECT_EQ(DosQueryModuleName(hmod, sizeof tiny, tiny), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQueryModuleName(0xFFFF, sizeof name, name), ERROR_INVALID_HANDLE);

  // On a mapped drive the name is a platform path.
  ASSERT_EQ(pm::dos::mapDrive('M', pm::modules::moduleDirectory()), NO_ERROR);
  ASSERT_EQ(DosQueryModuleName(hmod, sizeof name, name), NO_ERROR);
  EXPECT_STREQ(name, "M:\\libZTTSTMOD.so");
  pm::dos::resetDrives();
  DosFreeModule(hmod);
}

TEST(ModuleLoading, ALibraryMayAskForItselfWhileItLoads) {
  // The library's static initialiser asks for its own handle and string 1 before this call
  // returns, so the registry has to know the module, and answer queries, while the load is still
  // under way. The two exports hand back what was read then.
  const HMODULE hmod = load("ZTTSTINI");
  ASSERT_NE(hmod, NULLHANDLE);
  EXPECT_EQ(reinterpret_cast<HMODULE (*)()>(proc(hmod, 1))(), hmod);
  EXPECT_STREQ(reinterpret_cast<const char* (*)()>(proc(hmod, 2))(), "read while loading");
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

TEST(ModuleLoading, ConcurrentLoadsAndFreesKeepTheCount) {
  // This extra count keeps the module from unloading while the threads run, so each load must
  // return the same handle. The 8 threads make 200 balanced load and free pairs each, 1600 in all,
  // which leaves the count at 1.
  const HMODULE held = load("ZTTSTMOD");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        HMODULE hmod = NULLHANDLE;
        PFN pfn = nullptr;
        if (DosLoadModule(nullptr, 0, "ZTTSTMOD", &hmod) != NO_ERROR || hmod != held) ++failures;
        if (DosQueryProcAddr(hmod, 1, nullptr, &pfn) != NO_ERROR) ++failures;
        if (DosFreeModule(hmod) != NO_ERROR) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pm::modules::loadCount(held), 1u);
  DosFreeModule(held);
}

// ---- modules registered in-process --------------------------------------------

LONG inProcessTwice(LONG v) { return 2 * v; }

std::vector<std::byte> compile(const char* script) {
  auto result = zt::rc::compileText(script, "inproc.rc", {});
  // The message is evaluated only if the expectation fails, which is when error holds one to
  // dereference.
  EXPECT_FALSE(result.error) << *result.error;
  return result.blob;
}

TEST(InProcessModule, RegisteredModuleHasExportsResourcesAndCounts) {
  const auto blob = compile(R"(
    DIALOG 5, "In process", 0, 0, 100, 50
    BEGIN
      CONTROL "BUTTON", "OK", 1, 5, 5, 40, 12, BS_PUSHBUTTON
    END
    STRINGTABLE { 1, "hello" }
  )");
  const pm::modules::ExportEntry exports[] = {ZT_ENTRY(inProcessTwice, 7)};
  // Registration itself takes a count. The load by name below makes it 2, which is why two frees
  // are needed before the name is gone.
  const HMODULE hmod = pm::modules::registerModule("ZTINPROC", exports, blob);
  ASSERT_NE(hmod, NULLHANDLE);

  EXPECT_EQ(reinterpret_cast<LONG (*)(LONG)>(proc(hmod, 7))(21), 42);
  EXPECT_EQ(proc(hmod, 0, "inProcessTwice"), proc(hmod, 7));
  auto dlg = pm::res::loadDialog(hmod, 5);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->frame.text, "In process");
  ASSERT_EQ(dlg->frame.children.size(), 1u);
  EXPECT_EQ(dlg->frame.children[0].windowClass, "BUTTON");
  EXPECT_EQ(pm::res::loadString(hmod, 1), "hello");

  EXPECT_EQ(load("ztinproc"), hmod) << "DosLoadModule finds it by name";
  EXPECT_EQ(pm::modules::registerModule("ZTINPROC", {}, {}), NULLHANDLE) << "the name is taken";
  char name[32];
  EXPECT_EQ(DosQueryModuleName(hmod, sizeof name, name), NO_ERROR);
  EXPECT_STREQ(name, "ZTINPROC");

  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
  HMODULE gone = NULLHANDLE;
  EXPECT_EQ(DosQueryModuleHandle("ZTINPROC", &gone), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(pm::res::loadString(hmod, 1));
}

TEST(InProcessModule, BadNamesAndDamagedBlobsAreRefused) {
  EXPECT_EQ(pm::modules::registerModule("A\\B", {}, {}), NULLHANDLE);
  // Each damaged blob is a copy of this good one with a single change, so the refusal can be put
  // down to that change.
  auto blob = compile("STRINGTABLE { 1, \"x\" }");
  auto truncated = blob;
  truncated.resize(truncated.size() - 3);
  EXPECT_EQ(pm::modules::registerModule("ZTDAMAGE", {}, truncated), NULLHANDLE);
  auto badMagic = blob;
  badMagic[0] = std::byte{'X'};
  EXPECT_EQ(pm::modules::registerModule("ZTDAMAGE", {}, badMagic), NULLHANDLE);
  auto badOffset = blob;
  badOffset[12 + 8 + 3] = std::byte{0x7F};  // the first payload's offset far past the end
  EXPECT_EQ(pm::modules::registerModule("ZTDAMAGE", {}, badOffset), NULLHANDLE);
  const pm::modules::ExportEntry twice[] = {ZT_ENTRY(inProcessTwice, 7), {"other", 7, nullptr}};
  EXPECT_EQ(pm::modules::registerModule("ZTTWICE", twice, {}), NULLHANDLE) << "ordinal 7 twice";
  const HMODULE empty = pm::modules::registerModule("ZTEMPTY", {}, {});
  ASSERT_NE(empty, NULLHANDLE) << "a module without resources is fine";
  DosFreeModule(empty);
}

TEST(InProcessModule, HandleZeroStandsForTheProgramModule) {
  const HMODULE program = pm::modules::registerModule("ZTPROGRM", {}, compile("STRINGTABLE { 3, \"own\" }"));
  ASSERT_NE(program, NULLHANDLE);
  EXPECT_FALSE(pm::res::loadString(NULLHANDLE, 3));
  // Naming the program module takes no count of its own: the single free below unloads it, and
  // handle 0 stops answering with it.
  pm::modules::setProgramModule(program);
  EXPECT_EQ(pm::res::loadString(NULLHANDLE, 3), "own");
  DosFreeModule(program);
  EXPECT_FALSE(pm::res::loadString(NULLHANDLE, 3)) << "a freed program module is no longer handle 0";
}

}  // namespace
