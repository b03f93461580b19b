/*
 * Checks how programs are started: splitting a parameter string, finding the host executable for a
 * platform path, and the three ways to launch, startProgram, DosExecPgm and DosStartSession. The
 * Programs fixture copies a small helper program into D:\BIN that writes its arguments, folder and
 * drives to a file and exits with a code taken from its environment. A test starts it, waits for
 * it to end, and only then reads the file through echoed. Failures are checked by error number
 * and, where the call has a buffer for it, by the name of the program that could not be started.
 */
#include <cstring>

#include "control_fixture.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(ParameterText, SplitsByTheDocumentedRule) {
  // Quotes group blanks without ending an argument, so pre"fix mid"dle stays one piece. An empty
  // pair of quotes gives an empty argument, while blanks alone give none. Backslashes are ordinary
  // characters unless a quote follows: C:\A\B is unchanged, \" is a literal quote, and in
  // "C:\DIR\\" the pair becomes one backslash and the quote closes the group. A quote left open
  // runs to the end of the text.
  const struct {
    const char* text;
    Names args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"/R /E /W 4660 /OD:\\PROJ CNRKB D:\\PROJ\\MAIN.CNR ",
       {"/R", "/E", "/W", "4660", "/OD:\\PROJ", "CNRKB", "D:\\PROJ\\MAIN.CNR"}},
      {"a\t b", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix mid\"dle", {"prefix middle"}},
      {"\"\" x", {"", "x"}},
      {"say\\\"hi\\\"", {"say\"hi\""}},
      {"\"C:\\DIR\\\\\" next", {"C:\\DIR\\", "next"}},  // 2n backslashes before a quote: n and the quote groups
      {"C:\\A\\B", {"C:\\A\\B"}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pm::dos::splitParameters(c.text), c.args) << c.text;
}

class Programs : public zt_test::ScratchDrives {
 protected:
  void SetUp() override {
    ScratchDrives::SetUp();
    fs::create_directories(d() / "Bin");
    // The copy has no extension and a lower-case name, yet the tests start it as ECHOARGS.EXE, so
    // each start also exercises the path mapping.
    fs::copy_file(ZT_ECHO_ARGS, d() / "Bin" / "echoargs");
    fs::create_directories(d() / "Work");
    echoFile_ = root_ / "echo.txt";
  }

  // The environment is the only channel to the helper: one variable names the file it writes, the
  // other the code it exits with.
  pm::dos::StartOptions options(bool wait, std::string exitCode = "0") const {
    pm::dos::StartOptions o;
    o.wait = wait;
    o.workingDirectory = "D:\\WORK";
    o.environment = {"ZT_ECHO_FILE=" + echoFile_.string(), "ZT_ECHO_EXIT=" + exitCode};
    return o;
  }
  // Returns no lines if the file does not exist. The helper must have ended before this is called,
  // or the list may be cut short.
  Names echoed() const {
    Names lines;
    std::ifstream in(echoFile_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path echoFile_;
};

TEST_F(Programs, StartWithoutAShellPassesBlanksAndQuotesUnchanged) {
  const auto r = pm::dos::startProgram(
      "d:\\bin\\ECHOARGS.EXE", "/W 4660 \"a b  c\" \"say \\\"hi\\\"\" $(touch\\ pwned) ;ls", options(true, "7"));
  ASSERT_EQ(r.rc, NO_ERROR);
  EXPECT_EQ(r.exitCode, 7);
  // A shell would expand $( ) and end the command at the semicolon; here they arrive as plain
  // text. The backslash before the blank does not protect it, as only a quote gives a backslash
  // meaning, so that piece splits in two. The mask 24 is 8 + 16, bit 3 for D and bit 4 for E.
  const Names expected{"arg:/W",
                       "arg:4660",
                       "arg:a b  c",
                       "arg:say \"hi\"",
                       "arg:$(touch\\",
                       "arg:pwned)",
                       "arg:;ls",
                       "cwd:" + (d() / "Work").string(),
                       "drives:D=" + d().string() + "|E=" + e().string(),
                       "here:D:\\Work present:24"};  // the child sees the same drives
  EXPECT_EQ(echoed(), expected);
  EXPECT_FALSE(fs::exists(d() / "Work" / "pwned"));
}

TEST_F(Programs, ProgramPathsMapToHostExecutables) {
  // Case is ignored, and the .EXE that the host file lacks is dropped.
  EXPECT_EQ(pm::dos::executableFor("D:\\BIN\\ECHOARGS.EXE"), d() / "Bin" / "echoargs");
  EXPECT_EQ(pm::dos::executableFor("D:\\BIN\\echoargs"), d() / "Bin" / "echoargs");
  APIRET rc = NO_ERROR;
  EXPECT_EQ(pm::dos::executableFor("D:\\BIN\\NOSUCH.EXE", &rc), std::nullopt);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  // A missing folder and a missing file have different numbers, and a file that exists but is no
  // program has a third.
  EXPECT_EQ(pm::dos::executableFor("D:\\NODIR\\X.EXE", &rc), std::nullopt);
  EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
  put(d() / "Bin" / "plain.txt", "not a program");
  EXPECT_EQ(pm::dos::executableFor("D:\\BIN\\PLAIN.TXT", &rc), std::nullopt);
  EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
  EXPECT_EQ(pm::dos::startProgram("D:\\BIN\\NOSUCH.EXE", "", options(true)).rc, ERROR_FILE_NOT_FOUND);
  auto bad = options(true);
  bad.workingDirectory = "D:\\NOWHERE";
  // The program itself is fine here, so the error comes from the working directory alone.
  EXPECT_EQ(pm::dos::startProgram("D:\\BIN\\ECHOARGS.EXE", "", bad).rc, ERROR_PATH_NOT_FOUND);
}

TEST_F(Programs, StartedWithoutWaitingCanBeWaitedForLater) {
  const auto r = pm::dos::startProgram("D:\\BIN\\ECHOARGS.EXE", "later", options(false, "3"));
  ASSERT_EQ(r.rc, NO_ERROR);
  int code = -1;
  ASSERT_EQ(pm::dos::waitProgram(r.pid, &code), NO_ERROR);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(echoed().front(), "arg:later");
  // The first wait collected the child, so its pid no longer names one.
  EXPECT_EQ(pm::dos::waitProgram(r.pid, &code), ERROR_NO_CHILD_PROCESS);
}

TEST_F(Programs, ExecPgmTakesArgumentsAndEnvironmentBlocks) {
  ASSERT_EQ(DosSetCurrentDir("D:\\WORK"), NO_ERROR);
  // The block holds the program's name, a NUL, the parameter string, and two NULs at the end. The
  // name is not passed on as a parameter: the first line echoed is "arg:one".
  const std::string args = std::string("ECHOARGS") + '\0' + "one \"two three\"" + '\0' + '\0';
  // Each variable ends with a NUL, and one more NUL ends the list.
  const std::string env = "ZT_ECHO_FILE=" + echoFile_.string() + '\0' + "ZT_ECHO_EXIT=5" + '\0' + '\0';
  RESULTCODES res{};
  char failed[64] = {};
  ASSERT_EQ(DosExecPgm(failed, sizeof failed, EXEC_SYNC, args.c_str(), env.c_str(), &res, "D:\\BIN\\ECHOARGS.EXE"),
            NO_ERROR);
  EXPECT_EQ(res.codeTerminate, 0u);
  // The child's own exit code, set to 5 through the block; codeTerminate above is 0 because it
  // ended normally.
  EXPECT_EQ(res.codeResult, 5u);
  const Names lines = echoed();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "arg:one");
  EXPECT_EQ(lines[1], "arg:two three");
  EXPECT_EQ(lines[2], "cwd:" + (d() / "Work").string()) << "the current drive and directory";

  // Null blocks are allowed, and the failure is still about the program, whose name goes into the
  // buffer.
  EXPECT_EQ(DosExecPgm(failed, sizeof failed, EXEC_SYNC, nullptr, nullptr, &res, "D:\\BIN\\GONE.EXE"),
            ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failed, "D:\\BIN\\GONE.EXE");
}

TEST_F(Programs, SessionStartUsesTheSixtyByteRecord) {
  auto arenaText = [](const std::string& s) {
    void* p = nullptr;
    EXPECT_EQ(DosAllocMem(&p, static_cast<ULONG>(s.size() + 1), PAG_COMMIT | PAG_WRITE), NO_ERROR);
    std::memcpy(p, s.data(), s.size());  // the terminator (and list end) is the block's zero fill
    return static_cast<char*>(p);
  };
  ASSERT_EQ(DosSetCurrentDir("D:\\WORK"), NO_ERROR);
  // Zeroed first, so fields not set below reach the call as zero and not as stray bytes.
  STARTDATA sd{};
  sd.Length = sizeof sd;
  sd.Related = SSF_RELATED_INDEPENDENT;
  sd.FgBg = SSF_FGBG_FORE;
  char* name = arenaText("D:\\BIN\\ECHOARGS.EXE");
  char* inputs = arenaText("session \"of mine\"");
  // The text brings one NUL after each variable, and the zero byte that follows it in the block
  // completes the list end.
  char* env = arenaText("ZT_ECHO_FILE=" + echoFile_.string() + '\0' + "ZT_ECHO_EXIT=0" + '\0');
  // 255 NULs and the extra byte make a block of 256, one more than the length given in
  // ObjectBuffLen.
  char* objectBuffer = arenaText(std::string(255, '\0'));
  sd.PgmName.set(name);
  sd.PgmInputs.set(inputs);
  sd.Environment.set(env);
  sd.InitXPos = 150;
  sd.InitYPos = 25;
  sd.ObjectBuffer.set(objectBuffer);
  sd.ObjectBuffLen = 255;
  ULONG session = 0, pid = 0;
  ASSERT_EQ(DosStartSession(&sd, &session, &pid), NO_ERROR);
  int code = -1;
  ASSERT_EQ(pm::dos::waitProgram(static_cast<int>(pid), &code), NO_ERROR);
  EXPECT_EQ(code, 0);
  const Names lines = echoed();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "arg:session");
  EXPECT_EQ(lines[1], "arg:of mine");

  sd.PgmName.set(arenaText("D:\\BIN\\MISSING.EXE"));
  EXPECT_EQ(DosStartSession(&sd, &session, &pid), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(objectBuffer, "D:\\BIN\\MISSING.EXE");
  sd.PgmName.set(nullptr);
  EXPECT_EQ(DosStartSession(&sd, &session, &pid), ERROR_INVALID_PARAMETER) << "never a command shell";
}

TEST_F(Programs, TheRunningProgramKnowsItsOwnPlatformPath) {
  // With C on the host's root, the test program's own file, wherever it was built, has a platform
  // path.
  ASSERT_EQ(pm::dos::mapDrive('C', "/"), NO_ERROR);
  const std::string self = pm::dos::programPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(pm::dos::hostPath(self), fs::read_symlink("/proc/self/exe"));
  PIB* pib = nullptr;
  TIB* tib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
  EXPECT_EQ(std::string(pib->pib_pchcmd), self);
  EXPECT_GE(tib->tib_ordinal, 1u);

  pm::dos::setProgramPath("D:\\BIN\\ZTWB.EXE");
  EXPECT_EQ(pm::dos::programPath(), "D:\\BIN\\ZTWB.EXE");
  pm::dos::setProgramPath("");
}

}  // namespace
