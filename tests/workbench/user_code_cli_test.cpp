// User code edited in generated files, through `workbench generate` with the
// refresh, on a copy of the sample workbench: an edit the refresh cannot store
// back stops the generation and stays where the person wrote it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "testsupport/cli_runner.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;

constexpr const char* kMain = "W:\\OBJECTS\\MAIN.CNR";
// The newline is part of the search text, so this matches only where carriage returns have been
// removed. Replacing it with an empty string takes out the whole line.
constexpr const char* kInitEnd = "    //$$UDC:INIT.UDC: END $$\n";

// Every test starts from a container that has been generated once. SetUp keeps that source in
// generated_, editedSource() derives the user's version from it, and the tests write this over
// MAIN.CPP before they run the refresh. exported() then shows what reached the user-code objects.
class UserCodeCli : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_THAT(sample_.buildProblems(), IsEmpty());
    Outcome first = sample_.run({"generate", kMain});
    ASSERT_EQ(first.status, 0) << first.err;
    generated_ = wbtest::withoutCR(wbtest::readFile(mainSource()));
  }

  fs::path mainSource() const { return sample_.objects() / "MAIN.CPP"; }
  std::string exported(const std::string& object) const {
    return sample_.run({"export", "W:\\OBJECTS\\" + object}).out;
  }

  // The source as generated, with "Beep();" added to the ONORDER block and
  // "ShowTotals(hwndCnr);" to the INIT block.
  std::string editedSource() const {
    // The work is done on a copy, so each call starts from the same generated text. Both lines go
    // in directly before an end marker and so become the last line of their block.
    std::string source = generated_;
    source.insert(source.find("    //$$UDC:ONORDER.UDC: END $$"), "    Beep();\n");
    source.insert(source.find(kInitEnd), "    ShowTotals(hwndCnr);\n");
    return source;
  }

  // Only the first occurrence is replaced. A fatal assertion needs a function returning void and
  // leaves just this helper, so after a failed search the test goes on with the text unchanged.
  static void replace(std::string& text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    text.replace(at, what.size(), with);
  }

  wbtest::SampleWorkbench sample_;
  std::string generated_;
};

TEST_F(UserCodeCli, AnEditTheRefreshCannotStoreStopsTheGenerationAndStaysInTheFile) {
  const std::string longName(260, 'L');
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    std::string named;  // the line of the error box naming the block
    bool damageInit = false;
  } cases[] = {
      {"(a) the object cannot be written", [](std::string&) {},
       "MAIN.CPP, line 10, INIT.UDC: the code cannot be stored in W:\\OBJECTS\\INIT.UDC (result -1)", true},
      {"(b) the end line was deleted", [](std::string& s) { replace(s, kInitEnd, ""); },
       "MAIN.CPP, line 10, INIT.UDC: another block begins before its end line (line 15)"},
      {"(c) a comment holds another block's begin marker",
       [](std::string& s) { replace(s, "    LoadOrders", "    // was //$$UDC:ONORDER.UDC: BEGIN $$\n    LoadOrders"); },
       "MAIN.CPP, line 10, INIT.UDC: another block begins before its end line (line 12)"},
      {"(d) the end line was damaged",
       [](std::string& s) { replace(s, kInitEnd, "    //$$UDC:INIT.UDC: END $$ done\n"); },
       "MAIN.CPP, line 10, INIT.UDC: the end line is damaged: \": END $$\" must end it (line 15)"},
      {"(e) the marker names a path of 260 characters",
       [&](std::string& s) {
         // Both markers are renamed, so the block stays well formed and only the length of its
         // name is at fault. The expected message shows the first 255 of the 260 characters.
         replace(s, "//$$UDC:INIT.UDC: BEGIN", "//$$UDC:" + longName + ": BEGIN");
         replace(s, "//$$UDC:INIT.UDC: END", "//$$UDC:" + longName + ": END");
       },
       "MAIN.CPP, line 10, " + longName.substr(0, 255) + ": the object name is longer than 255 characters"},
      {"the marker names the container itself",
       [](std::string& s) {
         replace(s, "//$$UDC:INIT.UDC: BEGIN", "//$$UDC:MAIN.CNR: BEGIN");
         replace(s, "//$$UDC:INIT.UDC: END", "//$$UDC:MAIN.CNR: END");
       },
       "MAIN.CPP, line 10, MAIN.CNR: the object is no user-code object"},
  };
  const fs::path initObject = sample_.objects() / "INIT.UDC";
  const std::string initBytes = wbtest::readFile(initObject);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = editedSource();
    c.edit(source);
    wbtest::writeFile(mainSource(), source);
    // Half of its bytes make the object unusable for storing code, while the markers in the source
    // remain correct.
    if (c.damageInit) wbtest::writeFile(initObject, initBytes.substr(0, initBytes.size() / 2));

    Outcome refreshed = sample_.run({"generate", kMain, "--answer", "generate-refresh"});
    EXPECT_NE(refreshed.status, 0);
    EXPECT_THAT(refreshed.out, HasSubstr("message box \"VORN:C++ Error\": The user code could not be refreshed, so "
                                         "nothing was generated. Refresh result: -4\n" +
                                         c.named + "\n"));
    EXPECT_THAT(refreshed.err, HasSubstr("the generator did not start"));
    // The source was written with bare newlines, so a byte-for-byte match also shows that no
    // generation has replaced the file.
    EXPECT_EQ(wbtest::readFile(mainSource()), source) << "the edit stays in the generated file";
    EXPECT_THAT(exported("ONORDER.UDC"), HasSubstr("Beep();")) << "the other block was stored";
    // A damaged object cannot be exported to look for the edit. It gets its saved bytes back
    // instead, so that the following cases start from a whole object.
    if (c.damageInit) {
      wbtest::writeFile(initObject, initBytes);
    } else {
      EXPECT_THAT(exported("INIT.UDC"), Not(HasSubstr("ShowTotals")));
    }
  }
  EXPECT_EQ(sample_.run({"check", kMain}).status, 0) << "the container was never written as user code";
}

TEST_F(UserCodeCli, AModuleListOver32KBIsReadWhole) {
  const fs::path list = sample_.objects() / "MAIN.MOD";
  // Names of files that do not exist fill the list to at least 40000 bytes, which puts the real
  // entries behind the first 32768. The current size makes each name different: GONE0.CPP takes 11
  // bytes with its line end, so GONE11.CPP follows.
  std::string padded;
  while (padded.size() < 40000) padded += "GONE" + std::to_string(padded.size()) + ".CPP\r\n";
  wbtest::writeFile(list, padded + wbtest::readFile(list));
  wbtest::writeFile(mainSource(), editedSource());

  Outcome refreshed = sample_.run({"generate", kMain, "--answer", "generate-refresh"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.out << refreshed.err;
  EXPECT_THAT(exported("INIT.UDC"), HasSubstr("ShowTotals(hwndCnr);"));
  // The edited source was written with bare newlines, so the carriage return here shows that the
  // file was generated anew after the refresh.
  EXPECT_THAT(wbtest::readFile(mainSource()), HasSubstr("    ShowTotals(hwndCnr);\r\n"));
}

TEST_F(UserCodeCli, AnUnreadableRootGeneratesNothingAndKeepsTheLastGeneration) {
  wbtest::writeFile(mainSource(), editedSource());
  const std::string list = wbtest::readFile(sample_.objects() / "MAIN.MOD");
  const fs::path container = sample_.objects() / "MAIN.CNR";
  const std::string bytes = wbtest::readFile(container);
  wbtest::writeFile(container, bytes.substr(0, bytes.size() / 3));

  Outcome plain = sample_.run({"generate", kMain, "--answer", "generate"});
  EXPECT_NE(plain.status, 0);
  EXPECT_THAT(plain.err, HasSubstr("the generator failed with exit code 9"));
  // The module list and the edited source must both outlast the failed run, because the refresh
  // further down needs them to find the user's blocks once the container is whole again.
  EXPECT_EQ(wbtest::readFile(sample_.objects() / "MAIN.MOD"), list);
  EXPECT_EQ(wbtest::withoutCR(wbtest::readFile(mainSource())), editedSource());
  EXPECT_THAT(wbtest::readFile(sample_.objects() / "PMGENDY.LOG"),
              HasSubstr("error: the object cannot be read: W:\\OBJECTS\\MAIN.CNR (status 1)"));

  // Mended, the next refresh still finds the person's blocks.
  wbtest::writeFile(container, bytes);
  Outcome refreshed = sample_.run({"generate", kMain, "--answer", "generate-refresh"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.out << refreshed.err;
  EXPECT_THAT(exported("INIT.UDC"), HasSubstr("ShowTotals(hwndCnr);"));
}

TEST_F(UserCodeCli, RefreshCommandNamesTheBlocksItCouldNotStore) {
  std::string source = editedSource();
  // Without its end line the INIT block cannot be stored, but the ONORDER block in the same file
  // still must be. The command therefore fails and yet changes one object.
  replace(source, kInitEnd, "");
  wbtest::writeFile(mainSource(), source);
  Outcome refreshed = sample_.run({"refresh", kMain});
  EXPECT_NE(refreshed.status, 0);
  EXPECT_THAT(refreshed.err, HasSubstr("blocks of user code could not be stored back; they are still in the generated "
                                       "files (result -4)\n  MAIN.CPP, line 10, INIT.UDC: another block begins before "
                                       "its end line (line 15)\n"));
  EXPECT_THAT(exported("ONORDER.UDC"), HasSubstr("Beep();"));
}

}  // namespace
