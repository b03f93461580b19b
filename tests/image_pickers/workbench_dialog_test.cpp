// `workbench dialog` runs the pickers from person-action scripts on a copy of
// the sample workbench and prints the block they return.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testsupport/cli_runner.h"
#include "testsupport/image_builder.h"
#include "pm/resources.h"

namespace {

using Json = nlohmann::json;

// Runs the command line program on a workbench folder: a case puts its input files in WORK, run()
// stores the script and passes its path, and block() parses the JSON from the output. Googletest
// builds a new fixture for each test, so files of one case do not reach the next.
class PickerDialogCommand : public ::testing::Test {
 protected:
  wbtest::SampleWorkbench wb_{false};

  void write(const std::string& name, const gfxtest::Bytes& bytes) const {
    wbtest::writeFile(wb_.folder() / "WORK" / name,
                      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // The block printed before the journal.
  static Json block(const wbtest::Outcome& o) {
    // Parsing stops at the journal heading because text after the JSON value would make the parser
    // throw. Without a journal the whole output is parsed.
    auto end = o.out.find("\njournal:");
    return Json::parse(o.out.substr(0, end == std::string::npos ? o.out.size() : end + 1));
  }
  wbtest::Outcome run(const std::string& name, const std::string& script, std::vector<std::string> extra = {}) const {
    wbtest::writeFile(wb_.folder() / "SCRIPT.TXT", script);
    std::vector<std::string> args = {"dialog", name, "--script", (wb_.folder() / "SCRIPT.TXT").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return wb_.run(args);
  }
};

TEST_F(PickerDialogCommand, ABitmapIsExtractedThroughThePickerAndSaved) {
  gfxtest::BitmapShape small;
  // Two bitmaps in one array, so the final byte comparison shows that extraction saves the whole
  // resource and not just one member.
  gfxtest::Bytes array = gfxtest::bitmapArray({gfxtest::bitmapFile(small), gfxtest::bitmapFile(small)});
  write("TOOL.DLL", gfxtest::lxProgram({{RT_BITMAP, 7, array}}));
  // Backslashes are escaped twice, once for C++ and once for the script: four here become two in
  // SCRIPT.TXT and one in the path. Each "dialog" line names the window that the following actions
  // go to, so the order follows the windows as they open and close.
  auto o = run("bitmap-picker",
               "dialog 250\n"
               "choose 261 \"SBMP_FILE\"\n"
               "click 259\n"
               "pick \"W:\\\\WORK\\\\TOOL.DLL\"\n"
               "dialog 200\n"
               "record 201 \"1\" select\n"
               "click 1\n"
               "pick \"W:\\\\WORK\\\\SAVED.BMP\"\n"
               "dialog 250\n"
               "expect 254 text \"W:\\\\WORK\\\\SAVED.BMP\"\n"
               "click 1\n");
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  Json b = block(o);
  EXPECT_EQ(b["result"], 1);
  EXPECT_EQ(b["block"]["szFileName"], "W:\\WORK\\SAVED.BMP");
  EXPECT_EQ(b["block"]["bKind"], 1);
  EXPECT_EQ(wbtest::readFile(wb_.folder() / "WORK" / "SAVED.BMP"),
            std::string(reinterpret_cast<const char*>(array.data()), array.size()));
}

TEST_F(PickerDialogCommand, TheIconPageIsQueriedAtTheEnd) {
  write("MAIN.ICO", gfxtest::colorIcon(BFT_COLORICON, 32));
  wbtest::writeFile(wb_.folder() / "BLOCK.JSON", R"({"fIcon": 0, "usSystemId": 12})");
  // The typed file name does not clear the system entry chosen by id 12, so the queried block
  // holds both and bKind stays 0.
  auto o = run("icon-picker", "type 604 \"MAIN.ICO\"\nkey Enter\n",
               {"--page", "--block", (wb_.folder() / "BLOCK.JSON").string()});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  Json b = block(o)["block"];
  EXPECT_EQ(b["szFileName"], "MAIN.ICO");
  EXPECT_EQ(b["szSystemName"], "SPTR_ICONQUESTION");
  EXPECT_EQ(b["bKind"], 0);
  EXPECT_NE(b["ulPageId"], 0);
}

}  // namespace
