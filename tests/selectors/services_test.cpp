// The exports of the selectors and pages, and the support services they use
// that a dialog alone does not show.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pages/logicpage.h"
#include "pickers/selectors.h"
#include "pm/modules.h"
#include "selector_env.h"
#include "zts_pickers.h"
#include "zts_start.h"

namespace {

class SelectorServicesTest : public seltest::SelectorTest {};

TEST_F(SelectorServicesTest, EveryExportResolvesByNameAndOrdinal) {
  // Callers may link by name or by number, so a changed ordinal breaks them even when the function
  // itself is unchanged.
  const std::vector<std::pair<const char*, ULONG>> exports = {
      {"ztfnGenericEditorWndProc", 40},
      {"ztLoadGenericEditorPage", 41},
      {"ztLoadPreLogicPage", 42},
      {"ztLoadPostLogicPage", 43},
      {"ztfnGenFileSelectorWndProc", 60},
      {"ztLoadGenFileSelectorPage", 61},
      {"ztLoadGenFileSelectorDlg", 64},
      {"ztLoadGenDirSelectorDlg", 80},
      {"ztfnGenDirSelectorWndProc", 81},
      {"ztGetDirectoryMsgProc", 90},
      {"ztLoadGetDirDlg", 91},
      {"ztLoadGenDirFindDlg", 100},
      {"ztfnGenDirFindWndProc", 101},
      {"ztOutPutFileMsgProc", 170},
      {"ztLoadOutputFileDlg", 171},
      {"ztLoadGenGetFilePage", 220},
      {"ztLoadGenGetFileDlg", 221},
      {"ztfnGenGetFileWndProc", 222},
  };
  HMODULE hmod = NULLHANDLE;
  char fail[64] = {};
  ASSERT_EQ(DosLoadModule(fail, sizeof fail, "ZTCOMMON", &hmod), NO_ERROR);
  for (const auto& [name, ordinal] : exports) {
    PFN byName = nullptr, byOrdinal = nullptr;
    // Ordinal 0 makes the lookup go by name; the next call passes an ordinal and no name.
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, name, &byName), NO_ERROR) << name;
    EXPECT_EQ(DosQueryProcAddr(hmod, ordinal, nullptr, &byOrdinal), NO_ERROR) << ordinal;
    // Both pointers start as null and would compare equal if both lookups failed, so this check
    // counts only together with the two return codes above.
    EXPECT_EQ(byName, byOrdinal) << name;
  }
  DosFreeModule(hmod);
}

TEST_F(SelectorServicesTest, PathCheckTakesDirectoriesByTheFileRules) {
  // Only the form of the path and its drive matter: W:\NOT\THERE passes although it does not
  // exist. One trailing backslash is accepted, a doubled one is a bad character, and W:WORK counts
  // as having no drive because no backslash follows the colon.
  const std::vector<std::pair<const char*, LONG>> cases = {
      {"W:\\", 0},
      {"W:\\WORK", 0},
      {"W:\\WORK\\", 0},
      {"W:\\NOT\\THERE", 0},
      {"", ZTS_VALIDATE_EMPTY},
      {"WORK", ZTS_VALIDATE_NO_DRIVE},
      {"W:WORK", ZTS_VALIDATE_NO_DRIVE},
      {"W:\\WORK\\\\", ZTS_VALIDATE_BAD_CHARACTER},
      {"W:\\A\\\\B", ZTS_VALIDATE_BAD_CHARACTER},
      {"W:\\A|B", ZTS_VALIDATE_BAD_CHARACTER},
      {"Q:\\WORK", ZTS_VALIDATE_UNMAPPED_DRIVE},
  };
  for (const auto& [path, rc] : cases) EXPECT_EQ(ztsCheckPath(path), rc) << path;
  EXPECT_EQ(ztsCheckPath(("W:\\" + std::string(256, 'A')).c_str()), 0) << "259 characters";
  EXPECT_EQ(ztsCheckPath(("W:\\" + std::string(257, 'A')).c_str()), ZTS_VALIDATE_TOO_LONG);
}

TEST_F(SelectorServicesTest, FileStateTellsAMissingFileFromAnExistingOne) {
  EXPECT_EQ(ztsQueryFileState("W:\\WORK\\WORK.CNR"), NO_ERROR);
  // The folder exists here and only the file is missing; in the next check the folder is missing
  // too, which gives a different code.
  EXPECT_EQ(ztsQueryFileState("W:\\WORK\\NONE.TXT"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ztsQueryFileState("W:\\NODIR\\NONE.TXT"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ztsQueryFileState("W:\\WORK"), ERROR_ACCESS_DENIED) << "a directory is no file to write";
}

TEST_F(SelectorServicesTest, TheEditorGetsItsFileAsOneArgumentWhateverItHolds) {
  std::filesystem::create_directories(hostFolder() / "BIN");
  // Without an overwrite option copy_file throws if the target exists, so this relies on a folder
  // that has no editor yet.
  std::filesystem::copy_file(ZT_EDITOR_PROGRAM, hostFolder() / "BIN" / "editor");
  // These are the values that command-line quoting easily spoils: a blank, quotes, a trailing
  // backslash, an empty text, and a backslash before a quote.
  const std::vector<std::string> files = {"W:\\A B\\C.UDC", "say \"hi\"", "W:\\END\\", "", "a\\\"b"};
  for (const auto& file : files) {
    ASSERT_EQ(ztsStartEditor(owner_, "W:\\BIN\\EDITOR.EXE", file.c_str(), 1, 63, 62, hab_, NULLHANDLE), 0);
    int exitCode = -1;
    // Each editor has to end before the next one starts, otherwise the log lines could come in
    // another order than the files.
    ASSERT_EQ(pm::dos::waitProgram(zts::lastStartedProcess(), &exitCode), NO_ERROR);
  }
  std::ifstream in(hostFolder() / "EDITOR.LOG");
  std::stringstream log;
  log << in.rdbuf();
  // Five files give five lines, each starting with 1: nothing was split at a blank, and the empty
  // name still counts as an argument.
  EXPECT_EQ(log.str(), "1 [W:\\A B\\C.UDC]\n1 [say \"hi\"]\n1 [W:\\END\\]\n1 []\n1 [a\\\"b]\n");
  // A program that is not there is reported, never run through a shell.
  pm::driver::answerMessageBox(MBID_OK);
  EXPECT_EQ(ztsStartEditor(owner_, "W:\\BIN\\NONE.EXE", "x; rm -rf /", 1, 63, 62, hab_, NULLHANDLE), -1);
}

}  // namespace
