// The resource compiler: error messages for bad scripts, shared ids headers,
// file lookup, and the program's command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler.h"
#include "pm/resource_codec.h"
#include "pm/modules.h"
#include "pm/resources.h"

// POSIX leaves it to the program to declare this; runCompiler hands it to the child as its
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace codec = pm::res::codec;
using ::testing::HasSubstr;

// A folder of its own for each test, removed with its contents when the object goes. Tests declare
// it first, so it outlives the paths and modules made from it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/ztrcXXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Creates the folders in between, so a name such as "inc/base.h" works at once, and returns the
  // full path, ready to be passed as a script.
  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    // Binary mode keeps CR LF and NUL bytes as given. The stream is a temporary, so the file is
    // closed and complete by the end of this statement.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as empty text, so a missing output shows up as a failed match
// and not as an exception.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Registers a compiled blob as an in-process module for reading it back.
class Compiled {
 public:
  explicit Compiled(const zt::rc::Result& result) {
    // The message is evaluated only when the check fails, that is, when there is an error to
    // dereference.
    EXPECT_FALSE(result.error) << *result.error;
    // Shared by all instances, so modules are named ZTRC1, ZTRC2 and so on, and two that are alive
    // together do not collide.
    static int serial = 0;
    hmod_ = pm::modules::registerModule("ZTRC" + std::to_string(++serial), {}, result.blob);
    EXPECT_NE(hmod_, NULLHANDLE);
  }
  ~Compiled() { DosFreeModule(hmod_); }
  HMODULE handle() const { return hmod_; }

 private:
  HMODULE hmod_ = NULLHANDLE;
};

TEST(ResourceCompiler, BadScriptsAreReportedWithFileLineAndReason) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"DIALGO 1, \"x\", 0, 0, 1, 1 BEGIN END", "bad.rc:1: unknown statement 'DIALGO'"},
      {"DIALOG 1 \"x\", 0, 0, 10, 10\nBEGIN\nEND",
       "bad.rc:1: expected ',' after the dialog id, found the string \"x\""},
      {"STRINGTABLE\nBEGIN\n  1, \"abc\nEND", "bad.rc:3: string not closed"},
      {"STRINGTABLE { IDS_MISSING, \"x\" }", "bad.rc:1: undefined symbol 'IDS_MISSING'"},
      {"MENU 5\nBEGIN\n  MENUITEM \"a\", 1\n", "bad.rc:4: missing END of MENU 5 begun at line 2"},
      {"STRINGTABLE {\n 1, \"a\"\n 1, \"b\" }", "bad.rc:3: duplicate string id 1 (first defined at bad.rc:2)"},
      {"DIALOG 0, \"t\", 0, 0, 10, 10 BEGIN END", "bad.rc:1: DIALOG id must be 1 to 65535, not 0"},
      {"RCDATA 70000 BEGIN END", "bad.rc:1: RCDATA id must be 1 to 65535, not 70000"},
      {"RCDATA 1 { BYTE 1, 256 }", "bad.rc:1: a BYTE must be -128 to 255, not 256"},
      {"RCDATA 1 { FLOAT 1 }", "bad.rc:1: expected BYTE, WORD, DWORD, STRING, CHARS or END in RCDATA, found 'FLOAT'"},
      {"DIALOG 1, \"t\", 0, 0, -5, 10 BEGIN END", "bad.rc:1: width must be 0 to 32767, not -5"},
      {"DIALOG 1, \"t\", 0, 0, 10, 10\nBEGIN\n  MENUITEM \"x\", 1\nEND",
       "bad.rc:3: expected CONTROL or END in DIALOG 1, found 'MENUITEM'"},
      {"MENU 1 { MENUITEM \"a\", 1, 5 }", "bad.rc:1: menu item styles must be names, found the number 5"},
      {"BITMAP 1 \"nothere.bmp\"", "bad.rc:1: cannot find file \"nothere.bmp\""},
      {"\n#include \"nothere.h\"", "bad.rc:2: cannot find include file \"nothere.h\""},
      {"#define F(x) x\nSTRINGTABLE { F(1), \"a\" }",
       "bad.rc:2: macro 'F' takes arguments, which scripts do not support"},
      {"#define A A\nSTRINGTABLE { A, \"x\" }", "bad.rc:2: undefined symbol 'A'"},
      {"#if 1\n", "bad.rc:1: unsupported directive '#if'"},
      {"STRINGTABLE { 12ab, \"x\" }", "bad.rc:1: bad number '12ab'"},
      {"STRINGTABLE { 1; \"x\" }", "bad.rc:1: unexpected character ';'"},
      {"STRINGTABLE { 1, \"a\\q\" }", "bad.rc:1: unknown escape '\\q' in string"},
      {"/* open\n\ncomment", "bad.rc:1: comment not closed"},
      {"ACCELTABLE 1 { \"\", 5 }", "bad.rc:1: the key must not be empty"},
  };
  for (const auto& c : cases) {
    // "bad.rc" exists nowhere; it is only the name put before the line number. The empty options
    // give no search folders.
    const auto result = zt::rc::compileText(c.script, "bad.rc", {});
    // Fatal, because the next line dereferences the error.
    ASSERT_TRUE(result.error) << c.script;
    EXPECT_EQ(*result.error, c.message) << c.script;
    // A failed compile must not hand out a partial blob that a caller could register.
    EXPECT_TRUE(result.blob.empty());
  }
}

TEST(ResourceCompiler, SharedHeadersGiveIdsAndIgnoreTheirCode) {
  TempDir dir;
  // The three mark bytes come right before the #define and have to be skipped, or BASE_ID would
  // stay undefined.
  dir.write("inc/base.h", "\xEF\xBB\xBF#define BASE_ID 0x100\n");  // with a byte order mark
  // Everything here but the plain defines must be passed over. A missing include inside a header
  // is ignored, though the same line in a script is an error. MAX takes arguments but is never
  // used, so it does no harm. The quote in '"' must not open a string, the brace in '{' must not
  // open a block, and the #define inside kText must not define anything.
  dir.write("inc/ids.h",
            "#pragma once\n"
            "#ifndef IDS_H\n#define IDS_H\n"
            "#include <cstdint>\n"
            "#include \"pm/not_here.h\"\n"
            "#include \"base.h\"   /* beside this header */\n"
            "// ids of the dialog\n"
            "#define DLG_ID (BASE_ID + 1)\n"
            "#define TITLE \"From \" \"the header\"\n"
            "#define MY_BITS 0x30\n"
            "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
            "#define QUOTE_CHAR '\"'\n"
            "inline constexpr char kText[] = \"#define NOT_A_DEFINE 1\";\n"
            "struct Unused { int x = '{'; };\n"
            "#endif\n");
  const fs::path script = dir.write("res/app.rc",
                                    "#include \"ids.h\"\n"
                                    "DIALOG DLG_ID, TITLE, 0, 0, 50, 20, MY_BITS | WS_VISIBLE | 1\n"
                                    "BEGIN\nEND\n");
  zt::rc::Options options;
  // ids.h is not beside the script in res, so it is found only through this folder.
  options.searchDirs = {dir.path() / "inc"};
  const auto result = zt::rc::compileFiles({script}, options);
  ASSERT_FALSE(result.error) << *result.error;
  Compiled module(result);
  // BASE_ID + 1 is 0x100 + 1, so the id in the blob shows that the expression was worked out
  // across both headers.
  auto dlg = pm::res::loadDialog(module.handle(), 0x101);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->frame.text, "From the header");
  // MY_BITS | 1 is 0x30 | 1 = 0x31. WS_VISIBLE has no define in these headers, so it goes to the
  // list of names instead of the bits.
  EXPECT_EQ(dlg->frame.styleBits, 0x31u) << "defined names are numbers";
  EXPECT_THAT(dlg->frame.styleNames, ::testing::ElementsAre("WS_VISIBLE")) << "the others stay names";
  // Files are listed in the order they are first read. The two includes that were passed over are
  // absent.
  EXPECT_THAT(result.inputs, ::testing::ElementsAre(script, dir.path() / "inc/ids.h", dir.path() / "inc/base.h"));
}

TEST(ResourceCompiler, FilesAreFoundBesideTheScriptFirstThenInSearchFolders) {
  TempDir dir;
  // The explicit length keeps the NUL in the middle; with the CR LF after it, the six bytes show
  // that files are embedded without any text conversion.
  dir.write("gen/only.bin", std::string("GEN\0\r\n", 6));
  dir.write("gen/both.bin", "from the search folder");
  // The same name exists in both folders with different text, so the content read back tells which
  // one was chosen.
  dir.write("src/both.bin", "beside the script");
  const fs::path script = dir.write("src/files.rc",
                                    "RCDATA 1 FILE \"only.bin\"\n"
                                    "RCDATA 2 FILE \"both.bin\"\n"
                                    "POINTER 3, \"only.bin\"\n");
  zt::rc::Options options;
  options.searchDirs = {dir.path() / "gen"};
  Compiled module(zt::rc::compileFiles({script}, options));
  auto text = [&](ULONG type, ULONG id) {
    auto bytes = pm::res::loadData(module.handle(), type, id);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : "<none>";
  };
  EXPECT_EQ(text(RT_RCDATA, 1), std::string("GEN\0\r\n", 6));
  EXPECT_EQ(text(RT_RCDATA, 2), "beside the script");
  EXPECT_EQ(text(RT_POINTER, 3), std::string("GEN\0\r\n", 6));
}

TEST(ResourceCompiler, SeveralScriptsMakeOneBlobWithoutDuplicates) {
  TempDir dir;
  const fs::path a = dir.write("a.rc", "STRINGTABLE { 1, \"one\" }\n");
  const fs::path b = dir.write("b.rc", "STRINGTABLE { 2, \"two\" }\n");
  const fs::path c = dir.write("c.rc", "\nSTRINGTABLE { 1, \"again\" }\n");
  {
    // The inner block frees this module before the second compile is tried.
    Compiled module(zt::rc::compileFiles({a, b}, {}));
    EXPECT_EQ(pm::res::loadString(module.handle(), 1), "one");
    EXPECT_EQ(pm::res::loadString(module.handle(), 2), "two");
  }
  // Ids must be unique across all scripts of one compile, and the message names both places.
  const auto clash = zt::rc::compileFiles({a, c}, {});
  ASSERT_TRUE(clash.error);
  EXPECT_EQ(*clash.error, c.string() + ":2: duplicate string id 1 (first defined at " + a.string() + ":1)");
}

TEST(ResourceCompiler, KeyCodesAndColourNames) {
  Compiled module(
      zt::rc::compileText("ACCELTABLE 1 { 0x41, 5, AF_CHAR }\n"
                          "DIALOG 2, \"\", 0, 0, 9, 9 PRESPARAM PP_BACKGROUNDCOLOR, CLR_PALEGRAY BEGIN END",
                          "keys.rc", {}));
  auto accel = pm::res::loadAccelTable(module.handle(), 1);
  ASSERT_TRUE(accel);
  // Key codes are kept as decimal text: 0x41 is 65.
  EXPECT_EQ(accel->at(0).key, "65");
  auto dlg = pm::res::loadDialog(module.handle(), 2);
  ASSERT_TRUE(dlg);
  // The parameter's name loses its PP_ prefix, while the colour keeps CLR_ and is stored as a
  // name, not as a number.
  EXPECT_EQ(dlg->frame.presParams.at(0).name, "BACKGROUNDCOLOR");
  EXPECT_EQ(dlg->frame.presParams.at(0).value, "CLR_PALEGRAY");
}

TEST(ResourceCompiler, MenuAttributesMayComeWithoutStyles) {
  // The empty place between the two commas stands for the styles. Leaving it out gives MIS_TEXT
  // and does not shift the attribute into the style's position.
  Compiled module(zt::rc::compileText("MENU 1 { MENUITEM \"~Bold\", 10, , MIA_CHECKED }", "menu.rc", {}));
  auto menu = pm::res::loadMenu(module.handle(), 1);
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 1u);
  EXPECT_THAT(menu->items[0].styleNames, ::testing::ElementsAre("MIS_TEXT"));
  EXPECT_THAT(menu->items[0].attrNames, ::testing::ElementsAre("MIA_CHECKED"));
}

// ---- damaged blobs read as missing resources --------------------------------

TEST(ResourceBlob, DamagedPayloadsAreRefusedNotRead) {
  pm::res::DialogTemplate dlg;
  dlg.frame.text = "deep";
  pm::res::DialogItem* item = &dlg.frame;
  // Each turn goes one level deeper, ending two past the limit. The pointer stays valid because
  // each children vector receives a single element and so never moves it.
  for (int i = 0; i < codec::kMaxDepth + 2; ++i) {
    item->children.emplace_back();
    item = &item->children.back();
  }
  auto dialogBytes = codec::encodeDialog(pm::res::DialogTemplate{});
  // Cuts off the last byte, so the payload ends before its final field is complete.
  dialogBytes.resize(dialogBytes.size() - 1);
  auto menuBytes = codec::encodeMenu(pm::res::MenuTemplate{});
  menuBytes.push_back(std::byte{0});  // trailing garbage
  // Each entry is damaged in its own way: cut short, nested too deep, too long, unterminated, or
  // promising more than it holds.
  std::vector<codec::BlobEntry> entries;
  entries.push_back({RT_DIALOG, 1, dialogBytes});
  entries.push_back({RT_DIALOG, 2, codec::encodeDialog(dlg)});
  entries.push_back({RT_MENU, 1, menuBytes});
  entries.push_back({RT_STRING, 1, {std::byte{'a'}}});                 // no terminating zero
  entries.push_back({RT_HELPTABLE, 1, {std::byte{5}, std::byte{0}}});  // five entries promised, none there
  // Registration succeeds because the blob around the payloads is well formed. The refusal has to
  // come from each loader as it decodes its own entry.
  const HMODULE hmod = pm::modules::registerModule("ZTDAMAGD", {}, codec::buildBlob(entries));
  ASSERT_NE(hmod, NULLHANDLE);
  EXPECT_FALSE(pm::res::loadDialog(hmod, 1));
  EXPECT_FALSE(pm::res::loadDialog(hmod, 2)) << "nesting beyond the limit";
  EXPECT_FALSE(pm::res::loadMenu(hmod, 1));
  EXPECT_FALSE(pm::res::loadString(hmod, 1));
  EXPECT_FALSE(pm::res::loadHelpTable(hmod, 1));
  DosFreeModule(hmod);
}

// ---- the program -------------------------------------------------------------

struct RunResult {
  // Stays -1 if the program could not be started, and is -1 as well if it ended by a signal, so it
  // cannot be confused with an exit code.
  int status = -1;
  std::string errors;
};

RunResult runCompiler(const std::vector<std::string>& args, const fs::path& errorFile) {
  std::vector<char*> argv;
  std::string program = ZT_RC_PROGRAM;
  argv.push_back(program.data());
  // argv needs writable char pointers, and args is const. The copies and program must live until
  // the spawn call has returned, as argv only points into them.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard error to the file. Truncating it on each run keeps earlier messages
  // out of the next comparison.
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  RunResult result;
  // posix_spawn returns an error number instead of setting errno, so 0 is the success case.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // The error file is read below, so the child has to be finished with it first.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.errors = readText(errorFile);
  return result;
}

TEST(ResourceCompilerProgram, WritesSourceAndDepfileOrFailsWithoutOutput) {
  TempDir dir;
  const fs::path good = dir.write("good.rc", "#include \"ids.h\"\nSTRINGTABLE { ID_ONE, \"one\" }\n");
  dir.write("ids.h", "#define ID_ONE 1\n");
  const fs::path bad = dir.write("bad.rc", "STRINGTABLE { 1 \"one\"\n");
  const fs::path out = dir.path() / "out.cpp";
  const fs::path dep = dir.path() / "out.d";
  const fs::path errors = dir.path() / "errors.txt";

  auto ok = runCompiler({"-o", out.string(), "--depfile", dep.string(), good.string()}, errors);
  EXPECT_EQ(ok.status, 0) << ok.errors;
  EXPECT_THAT(readText(out), HasSubstr(pm::modules::kResourceDataSymbol));
  // The script only includes ids.h, so finding it here shows that the dependency list covers
  // headers as well.
  EXPECT_THAT(readText(dep), HasSubstr((dir.path() / "ids.h").string()));

  // Without this the file from the successful run would still be there, and the check that a
  // failed run writes none could not hold.
  fs::remove(out);
  auto failed = runCompiler({"-o", out.string(), bad.string()}, errors);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.errors, bad.string() + ":2: missing END of STRINGTABLE begun at line 1\n");
  EXPECT_FALSE(fs::exists(out));

  auto usage = runCompiler({bad.string()}, errors);
  // Wrong usage exits with 2, apart from the 1 for a bad script, so a caller can tell them apart.
  // The script is bad too, but the missing -o is what gets reported.
  EXPECT_EQ(usage.status, 2);
  EXPECT_THAT(usage.errors, HasSubstr("no output file"));

  auto named = runCompiler({"-o", out.string(), "--function", "appResources", good.string()}, errors);
  EXPECT_EQ(named.status, 0);
  // The name given with --function becomes a function in the generated source that returns the
  // blob as a span of bytes.
  EXPECT_THAT(readText(out), HasSubstr("std::span<const std::byte> appResources()"));
}

}  // namespace
