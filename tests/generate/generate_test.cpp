/*
 * Checks how a generation is asked for, started and reported, from the command line text up to a
 * real generator process. Apart from the command line test, the tests share a fixture that builds
 * a workbench with MAIN.TST. They register answers for dialogs and message boxes before calling
 * generate(), because those appear inside the call. generate() waits for a started process, so
 * sources and log are complete when a test reads them. An existing MAIN.MOD makes an object count
 * as generated before and brings up the question.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generate/ztgenerate.h"
#include "generate_env.h"
#include "pm/driver.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "zts_start.h"

namespace {

using gentest::Workbench;
using pm::driver::Window;

// The folder behind /O is the object path up to its last backslash, so D:\PROJ\MAIN.CNR gives
// /OD:\PROJ. TRUE puts /R in front. The text ends in a blank, which the expected strings have to
// include.
TEST(GeneratorCommand, IsBuiltAsTheGeneratorReadsIt) {
  char command[GEN_COMMAND_SIZE];
  ASSERT_EQ(ztBuildGeneratorCommand(command, sizeof command, TRUE, 4660, "D:\\PROJ\\MAIN.CNR", "CNRKB"), 0);
  EXPECT_STREQ(command, "/R /E /W 4660 /OD:\\PROJ CNRKB D:\\PROJ\\MAIN.CNR ");
  ASSERT_EQ(ztBuildGeneratorCommand(command, sizeof command, FALSE, 7, "MAIN.CNR", "CNRKB"), 0);
  EXPECT_STREQ(command, "/E /W 7 CNRKB MAIN.CNR ") << "no /O without a backslash";

  // A command that does not fit is refused, never cut.
  std::string longPath = "D:\\" + std::string(250, 'P') + "\\" + std::string(250, 'N') + ".CNR";
  // longPath has 3 + 250 + 1 + 250 + 4 = 508 characters, and its folder of 253 goes in a second
  // time behind /O, so more than 761 would be needed. On refusal the buffer holds an empty string,
  // not the text of the call before.
  EXPECT_EQ(ztBuildGeneratorCommand(command, sizeof command, TRUE, 4660, longPath.c_str(), "CNRKB"), -1);
  EXPECT_STREQ(command, "");
  char small[32];
  EXPECT_EQ(ztBuildGeneratorCommand(small, sizeof small, FALSE, 1, "D:\\A.CNR", "KB"), 0);
  EXPECT_EQ(ztBuildGeneratorCommand(small, 10, FALSE, 1, "D:\\A.CNR", "KB"), -1);
}

MRESULT ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// The window system, the driver, the workbench with MAIN.TST using the
// user-code objects HELLO.UDC (external) and one internal block, and the
// generator beside the running program.
class GenerateTest : public ::testing::Test {
 protected:
  // The asserts leave only this method. gtest then skips the test body but still runs TearDown,
  // which therefore has to cope with a half-built fixture.
  void open(const std::string& ini) {
    pm::dos::resetDrives();
    workbench_ = std::make_unique<Workbench>(ini);
    // The link /proc/self/exe leads to the running test binary. Its folder becomes drive B, and a
    // program path on that drive lets the workbench find the generator lying beside it.
    auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    ASSERT_EQ(pm::dos::mapDrive('B', bin), NO_ERROR);
    pm::dos::setProgramPath("B:\\GENERATE_TESTS");
    helpFolder_ = workbench_->folder() / "HELP";
    std::filesystem::create_directories(helpFolder_);
    zttest::writeFile(helpFolder_ / "ZTCMN.HLP", "help");
    pm::win::setHelpPath("W:\\HELP");

    Workbench::userCode("HELLO.UDC", "hello();\nworld();");
    zttest::ObjectSpec main;
    main.description = "Main test object";
    zttest::StepSpec hello;
    hello.className = "User Code";
    hello.file = "HELLO.UDC";
    // An internal step has no file of its own; its block appears as INTERNAL 1 in the generated
    // source.
    zttest::StepSpec internal;
    internal.containment = 'I';
    internal.className = "User Code";
    internal.description = "inside";
    main.children = {hello, internal};
    ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\MAIN.TST", main));

    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinRegisterClass(hab_, "GENTESTOWNER", ownerProc, 0, 0);
    owner_ = WinCreateWindow(HWND_DESKTOP, "GENTESTOWNER", "", WS_VISIBLE, 0, 0, 100, 100, NULLHANDLE, HWND_TOP, 1,
                             nullptr, nullptr);
    ASSERT_NE(owner_, NULLHANDLE);
    session_ = std::make_unique<pm::driver::Session>([](const std::string& m) { ADD_FAILURE() << m; });
    // Starts away from W:\OBJ, where edition 5 generates, so that generate() can tell a restored
    // directory from one left changed.
    Workbench::changeTo("W:\\WORK");
  }

  void SetUp() override { open(gentest::workbenchIni()); }

  // Goes backwards through open(): the session before the window, the window before its queue, the
  // workbench before the drives. The handle checks are for an open() that stopped early.
  void TearDown() override {
    session_.reset();
    if (owner_) WinDestroyWindow(owner_);
    if (hmq_) WinDestroyMsgQueue(hmq_);
    pm::dos::setProgramPath("");
    workbench_.reset();
    pm::dos::resetDrives();
  }

  // ztGenerateApplication for MAIN.TST; when the generator was started,
  // waits for it to end.
  LONG generate(const std::string& object = "W:\\OBJ\\MAIN.TST") {
    // A changed process number shows that a generator was started, independently of the return
    // code. exitCode begins at -1 so that a failed wait cannot pass for exit code 0.
    int before = zts::lastStartedProcess();
    LONG rc = ztGenerateApplication(owner_, object.c_str(), "TST", nullptr);
    started_ = zts::lastStartedProcess() != before;
    if (started_) {
      int exitCode = -1;
      EXPECT_EQ(pm::dos::waitProgram(zts::lastStartedProcess(), &exitCode), NO_ERROR);
      EXPECT_EQ(exitCode, 0) << Workbench::text("W:\\OBJ\\PMGENDY.LOG");
    }
    EXPECT_EQ(Workbench::currentDirectory(), "W:\\WORK") << "the caller's directory is restored";
    return rc;
  }

  static std::string generated() { return Workbench::text("W:\\OBJ\\MAIN.CPP"); }

  static void editGenerated(const std::string& from, const std::string& to) {
    std::string source = generated();
    auto at = source.find(from);
    ASSERT_NE(at, std::string::npos) << source;
    source.replace(at, from.size(), to);
    ASSERT_EQ(pm::dos::writeTextFile("W:\\OBJ\\MAIN.CPP", source), NO_ERROR);
  }

  // Takes the first line with the key, so it relies on the log describing a single run. Blanks at
  // the end of the value stay, which is why expected command lines end in one.
  std::string logLine(const std::string& key) {
    std::string log = Workbench::text("W:\\OBJ\\PMGENDY.LOG");
    auto at = log.find(key + ": ");
    if (at == std::string::npos) return "<none>";
    at += key.size() + 2;
    return log.substr(at, log.find('\n', at) - at);
  }

  std::unique_ptr<Workbench> workbench_;
  std::filesystem::path helpFolder_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND owner_ = 0;
  std::unique_ptr<pm::driver::Session> session_;
  bool started_ = false;
};

// Follows one block through four generations, each working on the files the one before left, so
// the order of the steps matters. Two copies of the code compete: the object HELLO.UDC and the
// body in MAIN.CPP. The refresh copies the body into the object first; without it, Generate writes
// the object's code over the body, while Regenerate keeps the body.
TEST_F(GenerateTest, EditedUserCodeSurvivesRefreshAndIsLostWithoutIt) {
  // Never generated: no question, a plain generation.
  EXPECT_EQ(generate(), GENERATE_STARTED);
  ASSERT_TRUE(started_);
  EXPECT_EQ(logLine("command line"), "/E /W " + std::to_string(owner_) + " /OW:\\OBJ TSTKB W:\\OBJ\\MAIN.TST ");
  EXPECT_EQ(logLine("working directory"), "W:\\OBJ");
  std::string first = generated();
  EXPECT_NE(first.find("    //$$UDC:HELLO.UDC: BEGIN $$\n    hello();\n    world();\n    //$$UDC:HELLO.UDC: END $$\n"),
            std::string::npos)
      << first << Workbench::text("W:\\OBJ\\PMGENDY.LOG");
  EXPECT_NE(first.find("//$$UDC:INTERNAL 1: BEGIN $$"), std::string::npos) << first;
  std::string moduleBytes;
  ASSERT_EQ(pm::dos::readTextFile("W:\\OBJ\\MAIN.MOD", moduleBytes), NO_ERROR);
  EXPECT_EQ(moduleBytes, "MAIN.CPP\n");
  // The text read above has 9 characters; 8 for the name and 2 for the line end make 10 bytes on
  // disk.
  EXPECT_EQ(*pm::dos::fileSize("W:\\OBJ\\MAIN.MOD"), 10u) << "CR LF lines";

  // Edit the block, then Generate with "Refresh user code" (checked by default).
  editGenerated("    hello();", "    hello(42);");
  // Expectations in a handler are checked only if the dialog opens; the recorded titles show that
  // it did, exactly once.
  std::vector<std::string> seen;
  pm::driver::onDialog(DLG_GENERATE, [&](Window& w) {
    seen.push_back(w.title());
    EXPECT_EQ(w.checked(IDC_GENERATE_REFRESH), 1);
    EXPECT_NE(w.staticHandle(IDI_GENERATE_ICON), 0u);
    EXPECT_TRUE(w.visible(IDB_GENERATE_REGENERATE));
    EXPECT_EQ(w.defaultButton(), IDB_GENERATE_REGENERATE);
    EXPECT_EQ(w.text(IDT_GENERATE_GEN_TEXT), "Select:   Generate to destroy user-added code.");
    w.click(IDB_GENERATE_GENERATE);
  });
  EXPECT_EQ(generate(), GENERATE_STARTED);
  ASSERT_EQ(seen, std::vector<std::string>{"Generate - W:\\OBJ\\MAIN.TST"});
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "hello(42);\nworld();");
  EXPECT_EQ(logLine("command line").rfind("/E /W", 0), 0u) << "Generate: no /R";
  EXPECT_NE(generated().find("    hello(42);\n"), std::string::npos) << generated();

  // Edit again and Generate without the refresh: the stored code wins.
  editGenerated("    hello(42);", "    hello(7);");
  // The box is checked when the dialog opens, so this click clears it.
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) {
    w.click(IDC_GENERATE_REFRESH);
    w.click(IDB_GENERATE_GENERATE);
  });
  EXPECT_EQ(generate(), GENERATE_STARTED);
  EXPECT_NE(generated().find("    hello(42);\n"), std::string::npos) << generated();

  // Regenerate without the refresh keeps the body in the generated file.
  editGenerated("    hello(42);", "    hello(7);");
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) {
    w.click(IDC_GENERATE_REFRESH);
    w.click(IDB_GENERATE_REGENERATE);
  });
  EXPECT_EQ(generate(), GENERATE_STARTED);
  EXPECT_EQ(logLine("command line").rfind("/R /E /W", 0), 0u);
  EXPECT_NE(generated().find("    hello(7);\n"), std::string::npos) << generated();
  // The object still holds hello(42) while MAIN.CPP holds hello(7), so the body was kept by the
  // generator and did not come in through the object.
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "hello(42);\nworld();");
  EXPECT_TRUE(pm::driver::messageBoxes().empty());
}

TEST_F(GenerateTest, CancelAndCloseStartNothing) {
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) { w.click(IDB_GENERATE_CANCEL); });
  EXPECT_EQ(generate(), GENERATE_CANCELLED);
  EXPECT_FALSE(started_);
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) { w.close(); });
  EXPECT_EQ(generate(), GENERATE_CANCELLED);
  EXPECT_FALSE(started_);
  EXPECT_FALSE(pm::dos::fileExists("W:\\OBJ\\MAIN.CPP"));
}

// GENERATE.LOG remembers the knowledgebase set for each object file. The ini asks for CPP and the
// log says DYL, so the calls ask in dialog 1450 until a generation has replaced the entry. The
// text shows the Display name C++ from the ini, not the key CPP.
TEST_F(GenerateTest, ChangedKnowledgebaseSetAsksFirst) {
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  Workbench::bytes("W:\\OBJ\\GENERATE.LOG", "MAIN.TST=DYL\r\n");
  std::string text;
  pm::driver::onDialog(DLG_GENERATE_KB, [&](Window& w) {
    text = w.text(IDM_GENERATE_KB_TEXT);
    EXPECT_EQ(w.presParamLong(IDM_GENERATE_KB_TEXT, PP_BACKGROUNDCOLORINDEX), static_cast<ULONG>(CLR_PALEGRAY));
    EXPECT_EQ(w.presParamLong(IDM_GENERATE_KB_TEXT, PP_FOREGROUNDCOLORINDEX), static_cast<ULONG>(CLR_DARKBLUE));
    w.click(IDB_GENERATE_KB_CANCEL);
  });
  EXPECT_EQ(generate(), GENERATE_CANCELLED);
  EXPECT_FALSE(started_);
  EXPECT_EQ(text.rfind("Code was previously generated with DYL knowledgebases, current generation attempt "
                       "requested C++ knowledgebases.",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("    * Select Cancel to terminate generation"), std::string::npos);

  // Generate in dialog 1450 generates at once, without refresh or /R.
  pm::driver::onDialog(DLG_GENERATE_KB, [](Window& w) { w.click(IDB_GENERATE_KB_GENERATE); });
  EXPECT_EQ(generate(), GENERATE_STARTED);
  EXPECT_TRUE(started_);
  EXPECT_EQ(logLine("command line").rfind("/E /W", 0), 0u);
  EXPECT_NE(Workbench::text("W:\\OBJ\\GENERATE.LOG").find("MAIN.TST=CPP"), std::string::npos);

  // The same set again: the usual question (dialog 1000).
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) { w.click(IDB_GENERATE_CANCEL); });
  EXPECT_EQ(generate(), GENERATE_CANCELLED);
}

TEST_F(GenerateTest, HelpButtonShowsTheGenerationPanel) {
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) {
    // Help leaves the dialog open, so Cancel is still needed to end it.
    w.click(IDB_GENERATE_HELP);
    w.click(IDB_GENERATE_CANCEL);
  });
  EXPECT_EQ(generate(), GENERATE_CANCELLED);
  auto help = pm::driver::helpRequests();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().kind, pm::driver::HelpKind::DisplayPanel);
  EXPECT_EQ(help.back().panel, static_cast<ULONG>(HLP_GENERATE_PANEL));
  EXPECT_EQ(help.back().title, "Generation Help");
}

// MAIN.MOD lists a MAIN.CPP that does not exist yet. The refresh, checked by default, passes over
// it, so the missing help file costs one message box and nothing else.
TEST_F(GenerateTest, WithoutHelpTheDialogStillRuns) {
  std::filesystem::remove(helpFolder_ / "ZTCMN.HLP");
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  pm::driver::answerMessageBox(MBID_OK);
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) { w.click(IDB_GENERATE_REGENERATE); });
  EXPECT_EQ(generate(), GENERATE_STARTED);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No help is available.");
  EXPECT_EQ(boxes[0].caption, "Generation Help");
  EXPECT_EQ(boxes[0].style & (MB_ERROR | MB_MOVEABLE), MB_ERROR | MB_MOVEABLE);
}

// Without a MAIN.MOD no dialog comes first. The failure is told twice, by the spawn with its error
// code and then to the owner window, so two answers are queued. The code itself is not compared.
TEST_F(GenerateTest, GeneratorThatCannotStartIsReported) {
  pm::dos::setProgramPath("W:\\NOWHERE\\WORKBENCH");
  pm::driver::answerMessageBox(MBID_OK);
  pm::driver::answerMessageBox(MBID_OK);
  EXPECT_EQ(generate(), GENERATE_FAILED);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text.rfind("Error spawning a thread. Error Code = ", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, "VORN:C++ Error");
  EXPECT_EQ(boxes[1].text, "Unable to start the generator.");
  EXPECT_EQ(boxes[1].caption, "VORN:C++ Error");
  EXPECT_EQ(boxes[1].owner, owner_);
  EXPECT_EQ(boxes[1].style & (MB_WARNING | MB_MOVEABLE), MB_WARNING | MB_MOVEABLE);
}

// The path has 7 + 280 + 4 = 291 characters. The spawn error of the test above does not appear
// here, so the call ended before trying to start the process.
TEST_F(GenerateTest, ObjectPathThatDoesNotFitStartsNothing) {
  std::string longPath = "W:\\OBJ\\" + std::string(280, 'N') + ".TST";
  pm::driver::answerMessageBox(MBID_OK);
  EXPECT_EQ(generate(longPath), GENERATE_FAILED);
  EXPECT_FALSE(started_);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to start the generator.");
}

TEST_F(GenerateTest, ObjectNamesReachTheGeneratorAsTheyStand) {
  // No shell stands between the workbench and the generator: these
  // characters mean nothing, and blanks only separate.
  for (std::string name : {"M;X`id`$(touch PWNED)&Y.TST", "MY MAIN.TST"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\" + name, {}));
    EXPECT_EQ(generate("W:\\OBJ\\" + name), GENERATE_STARTED);
    EXPECT_EQ(logLine("command line"), "/E /W " + std::to_string(owner_) + " /OW:\\OBJ TSTKB W:\\OBJ\\" + name + " ");
    EXPECT_EQ(logLine("result"), "done");
  }
  // A shell would have run the touch in its current directory, which could be the generator's or
  // the caller's, so both folders are looked at.
  EXPECT_FALSE(std::filesystem::exists(workbench_->folder() / "OBJ" / "PWNED"));
  EXPECT_FALSE(std::filesystem::exists(workbench_->folder() / "WORK" / "PWNED"));
}

class EventTargetTest : public GenerateTest {
 protected:
  void SetUp() override { open(gentest::workbenchIni(2, 2)); }
};

// MAIN.MOD stays beside the object while the source lies in W:\WORK. HELLO.UDC still holds hello()
// and world(), so the generator can write hello(99) only if the refresh stored it in the object
// before.
TEST_F(EventTargetTest, OnlyGenerateIsOfferedAndIsTheDefault) {
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  // Edition 2 generates (and refreshes) in the working directory W:\WORK.
  Workbench::bytes("W:\\WORK\\MAIN.CPP",
                   gentest::crlf("    //$$UDC:HELLO.UDC: BEGIN $$\n    hello(99);\n    //$$UDC:HELLO.UDC: END $$\n"));
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) {
    EXPECT_FALSE(w.visible(IDB_GENERATE_REGENERATE));
    EXPECT_EQ(w.text(IDT_GENERATE_REGEN_TEXT), "If Refresh is not enabled, generate will destroy");
    EXPECT_EQ(w.text(IDT_GENERATE_GEN_TEXT), "user-added code.");
    EXPECT_EQ(w.defaultButton(), IDB_GENERATE_GENERATE);
    w.enter();
  });
  EXPECT_EQ(generate(), GENERATE_STARTED);
  EXPECT_NE(Workbench::text("W:\\WORK\\PMGENDY.LOG").find("working directory: W:\\WORK\n"), std::string::npos)
      << Workbench::text("W:\\WORK\\PMGENDY.LOG");
  EXPECT_NE(Workbench::text("W:\\WORK\\MAIN.CPP").find("    hello(99);\n"), std::string::npos)
      << "Enter generates with the refresh, so the edit survives";
}

class NoUserCodeClassTest : public GenerateTest {
 protected:
  void SetUp() override { open(gentest::workbenchIni(4, 1, false)); }
};

// The ini has no User Code class, so the refresh cannot store the blocks. Going on would write old
// code over edits that were not saved, so the call ends before the generator starts.
TEST_F(NoUserCodeClassTest, FailedRefreshDoesNotGenerate) {
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  pm::driver::onDialog(DLG_GENERATE, [](Window& w) { w.click(IDB_GENERATE_GENERATE); });
  pm::driver::answerMessageBox(MBID_OK);
  EXPECT_EQ(generate(), GENERATE_FAILED);
  EXPECT_FALSE(started_);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("refreshed"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("-5"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, "MO:DYL Error");
}

}  // namespace
