// The file picker's rules on their own, without its dialog, on the test
// workbench's information blocks and drives.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/dialog_env.h"
#include "pickers/filepicker_rules.h"
#include "pm/memory.h"

namespace {

using ztpick::NameCheck;
using ztpick::PathCheck;
using Dirs = std::vector<std::string>;

// Owns the two information blocks for the length of one test. A test that passes them on calls
// takeBlocks first; until then both pointers are null, which the rules also accept.
class FilePickerRulesTest : public dlgtest::DialogTest {
 protected:
  // The blocks are given back before the base fixture takes its own setup down, so nothing is
  // freed after that point.
  void TearDown() override {
    release();
    DialogTest::TearDown();
  }

  // The workbench's information blocks, as the picker takes them.
  void takeBlocks() {
    // Freeing first lets a test call this again, for example after reopening the workbench,
    // without losing the blocks it already holds. A failed ASSERT leaves only this method, and
    // release copes with one block filled and the other still null.
    release();
    ASSERT_EQ(ztsGetSystemInfo(owner_, &sysInfo_), 0);
    ASSERT_EQ(ztsGetDllInfo(owner_, &dllInfo_), 0);
  }
  // Can run twice in a row: each pointer is tested and then nulled, so takeBlocks followed by
  // TearDown frees a block once.
  void release() {
    if (sysInfo_) DosFreeMem(sysInfo_);
    if (dllInfo_) DosFreeMem(dllInfo_);
    sysInfo_ = nullptr;
    dllInfo_ = nullptr;
  }

  PZTSSYSINFO sysInfo_ = nullptr;
  PZTSDLLINFO dllInfo_ = nullptr;
};

TEST_F(FilePickerRulesTest, TheEnvironmentIsTheClassesThenTheRequestsThenTheExtensionTablesThenTheCurrentDirectory) {
  // A class with an extension but no directories leaves the choice to the
  // request.
  open(dlgtest::workbenchIni() + "\n[Class Panel]\nExtension=PNL\n");
  // Must follow open, so that the blocks are filled from the settings that contain the Panel
  // class.
  takeBlocks();
  struct Case {
    const char* filter;
    bool objects;
    const char* searchDirs;
    std::string environment;
  };
  // The final backslash is dropped and a semicolon added on the way into the list: "W:\HERE\" is
  // expected back as "W:\HERE;".
  const std::optional<std::string> current = "W:\\HERE\\";
  for (const Case& c : {
           // The first source that has an answer wins. For *.NBK objects the class gives W:\CNR,
           // so X:\SEARCH is ignored; *.PNL has a class without directories and falls through to
           // X:\SEARCH. With fObjectFiles off, the *.CNR class is not consulted at all. *.bmp and
           // *.BMP both find W:\OTHER in the extension tables, while BMP without "*." finds no
           // entry and ends at the current directory.
           Case{"*.CNR", true, "", "W:\\CNR;W:\\EXCL;W:\\MISSING;"},
           Case{"*.cnr", true, "", "W:\\CNR;W:\\EXCL;W:\\MISSING;"},
           Case{"*.NBK", true, "X:\\SEARCH;", "W:\\CNR;"},
           Case{"*.PNL", true, "X:\\SEARCH;", "X:\\SEARCH;"},
           Case{"*.CNR", false, "X:\\SEARCH;", "X:\\SEARCH;"},
           Case{"*.CNR", false, "", "W:\\HERE;"},
           Case{"*.bmp", false, "", "W:\\OTHER;"},
           Case{"*.BMP", true, "", "W:\\OTHER;"},
           Case{"BMP", false, "", "W:\\HERE;"},
       }) {
    FilePickerRequest req{};
    std::strcpy(req.szFilter, c.filter);
    std::strcpy(req.szSearchDirs, c.searchDirs);
    req.fObjectFiles = c.objects ? 1 : 0;
    EXPECT_EQ(ztpick::environmentList(req, sysInfo_, dllInfo_, current), c.environment)
        << c.filter << (c.objects ? " objects " : " files ") << c.searchDirs;
  }
  // With the blocks null and no current directory there is no source left, and the answer is an
  // empty list, not a failure.
  FilePickerRequest none{};
  std::strcpy(none.szFilter, "*.CNR");
  EXPECT_EQ(ztpick::environmentList(none, nullptr, nullptr, std::nullopt), "") << "no blocks and no current directory";
}

TEST_F(FilePickerRulesTest, EnvironmentModeListsTheWorkingDirectoryFirstAndNeverTheExcludedOne) {
  takeBlocks();
  struct Case {
    const char* environment;
    Dirs shown;
  };
  for (const Case& c : {
           Case{"W:\\CNR;W:\\EXCL;W:\\MISSING;", Dirs{"W:\\WORK", "W:\\CNR", "W:\\MISSING"}},
           Case{"w:\\cnr\\;w:\\excl\\;W:\\work;", Dirs{"W:\\WORK", "W:\\CNR\\"}},
           Case{";;W:\\CNR", Dirs{"W:\\WORK", "W:\\CNR"}},
           Case{"", Dirs{"W:\\WORK"}},
       })
    EXPECT_EQ(ztpick::environmentDirectories(c.environment, dllInfo_), c.shown) << c.environment;
  // Upper-casing does not depend on the block: w:\cnr still comes out as W:\CNR.
  EXPECT_EQ(ztpick::environmentDirectories("w:\\cnr;W:\\EXCL;", nullptr), (Dirs{"W:\\CNR", "W:\\EXCL"}))
      << "without the block nothing is put first or left out";
}

TEST(FilePickerRules, ADirectoryIsInTheEnvironmentWhateverItsCaseAndFinalBackslash) {
  struct Case {
    const char* directory;
    bool in;
  };
  for (const Case& c : {Case{"W:\\CNR", true}, Case{"w:\\cnr\\", true}, Case{"D:\\", true}, Case{"W:\\CNR\\SUB", false},
                        Case{"W:\\", false}, Case{"W:\\CN", false}})
    EXPECT_EQ(ztpick::inEnvironment("W:\\CNR;D:\\;", c.directory), c.in) << c.directory;
}

TEST(FilePickerRules, TheInitialPathIsCutAtItsLastBackslash) {
  struct Case {
    const char* path;
    bool hasDrive;
    const char* directory;
    const char* name;
  };
  // The backslash at the cut belongs to neither part, so D:\NEW.CNR gives the directory "D:" and
  // not "D:\". W:NAME.CNR has a drive but no backslash, and its drive prefix appears in neither
  // the directory nor the name. In 1:\A the digit is no drive letter, yet the cut is made all the
  // same.
  for (const Case& c :
       {Case{"W:\\CNR\\SUB\\DRAFT.OLD.CNR", true, "W:\\CNR\\SUB", "DRAFT.OLD.CNR"},
        Case{"D:\\NEW.CNR", true, "D:", "NEW.CNR"}, Case{"W:NAME.CNR", true, "", "NAME.CNR"},
        Case{"\\CNR\\A.CNR", false, "\\CNR", "A.CNR"}, Case{"NAME.CNR", false, "", "NAME.CNR"},
        Case{"1:\\A", false, "1:", "A"}, Case{"W:\\CNR\\", true, "W:\\CNR", ""}, Case{"", false, "", ""}}) {
    ztpick::InitialPath p = ztpick::parseInitialPath(c.path);
    EXPECT_EQ(p.hasDrive, c.hasDrive) << c.path;
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
  }
}

TEST(FilePickerRules, ANameWithoutExtensionGetsTheFiltersOne) {
  struct Case {
    const char* filter;
    const char* name;
    const char* shown;  // what the picker put into the name field without its extension
    const char* result;
  };
  for (const Case& c :
       {Case{"*.CNR", "ALPHA", "", "ALPHA.CNR"}, Case{"*.cnr", "alpha", "", "alpha.cnr"},
        Case{"*.CNR", "A.B", "", "A.B"}, Case{"*.CNR", "A.B", "A.B", "A.B.CNR"}, Case{"*.CNR", "A.B", "A.C", "A.B"},
        Case{"*.*", "README", "", "README"}, Case{"*.C?R", "ALPHA", "", "ALPHA"}, Case{"CNR", "ALPHA", "", "ALPHA"}})
    EXPECT_EQ(ztpick::withDefaultExtension(c.filter, c.name, c.shown), c.result)
        << c.filter << " " << c.name << " shown " << c.shown;
}

TEST(FilePickerRules, UnsupportedCharactersOfTheBaseAreRefusedOrConvertedForASave) {
  struct Case {
    const char* name;
    BYTE mode;
    NameCheck check;
    const char* converted;
  };
  for (const Case& c : {
           // The base ends at the first period: in A.B!.CNR it is just A, so the "!" is not looked
           // at, and in A B.X-Y the hyphen after the period survives. Modes 0 and 5 refuse as open
           // does. A base of "!" alone has nothing to convert and is refused even for a save.
           Case{"ALPHA.CNR", PICKER_MODE_OPEN, NameCheck::Valid, ""},
           Case{"A.B!.CNR", PICKER_MODE_OPEN, NameCheck::Valid, ""},
           Case{".HIDDEN.CNR", PICKER_MODE_SAVE, NameCheck::LeadingPeriod, ""},
           Case{"AL-PHA!.CNR", PICKER_MODE_OPEN, NameCheck::Unsupported, ""},
           Case{"AL-PHA.CNR", 0, NameCheck::Unsupported, ""},
           Case{"AL-PHA.CNR", 5, NameCheck::Unsupported, ""},
           Case{"MY-NEWOBJ.CNR", PICKER_MODE_SAVE, NameCheck::Convertible, "MY_NEWOBJ.CNR"},
           Case{"A B.X-Y", PICKER_MODE_SAVEAS, NameCheck::Convertible, "A_B.X-Y"},
           Case{"!!!.CNR", PICKER_MODE_SAVE, NameCheck::Unsupported, ""},
       }) {
    ztpick::CheckedName checked = ztpick::checkName(c.name, c.mode);
    // The mode is widened to int because a BYTE would be printed as a character.
    EXPECT_EQ(checked.check, c.check) << c.name << " mode " << int{c.mode};
    EXPECT_EQ(checked.converted, c.converted) << c.name << " mode " << int{c.mode};
  }
}

TEST_F(FilePickerRulesTest, APathIsAnExistingFileANewOneOrInvalid) {
  struct Case {
    std::string path;
    PathCheck check;
  };
  // 255 characters fit the result's 256-character fields, 256 do not.
  for (const Case& c : {
           // The long names add up as 3 for the root, 248 or 249 letters and 4 for the extension,
           // which makes 255 and 256. A new file needs a directory that exists: W:\NONE\A.CNR and
           // a path on the absent drive Q are Invalid, not NewFile.
           Case{"W:\\CNR\\ALPHA.CNR", PathCheck::Exists},
           Case{"W:\\CNR\\NEW.CNR", PathCheck::NewFile},
           Case{"W:\\" + std::string(248, 'N') + ".CNR", PathCheck::NewFile},
           Case{"W:\\" + std::string(249, 'N') + ".CNR", PathCheck::Invalid},
           Case{"W:\\CNR\\SUB", PathCheck::Invalid},
           Case{"W:\\NONE\\A.CNR", PathCheck::Invalid},
           Case{"Q:\\A.CNR", PathCheck::Invalid},
           Case{"W:\\CNR\\A?.CNR", PathCheck::Invalid},
           Case{"", PathCheck::Invalid},
       })
    EXPECT_EQ(ztpick::checkPath(c.path), c.check) << c.path;
}

}  // namespace
