// Directory and file list boxes side by side, entered as a person does
// (a double click on an item).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "pm/dos.h"
#include "pm/driver_controls.h"
#include "uiclass/ientryfield.h"
#include "ztclass/zlistboxes.h"

namespace {

namespace fs = std::filesystem;
using classes_test::ClientTest;
using Items = std::vector<std::string>;

// Exercises a directory list and a file list against a temporary folder tree mapped as drives D, E
// and F. A test normally fills the directory list first, because enter() looks its item up among
// those currently shown and hands that index to the driver. The effects are then read back through
// items() and the two entry fields linked to the lists. The drive map and current disk live
// outside the fixture, so each test starts from a reset map and ends with one.
constexpr USHORT kDirs = 50, kFiles = 51, kDirectory = 52, kFileName = 53;

class ListBoxes : public ClientTest {
 protected:
  ListBoxes() {
    // mkdtemp replaces the trailing X characters in place, so it needs this writable string, which
    // afterwards holds the real folder name.
    std::string folder = (fs::temp_directory_path() / "ztlist-XXXXXX").string();
    EXPECT_NE(mkdtemp(folder.data()), nullptr);
    root_ = folder;
    for (const char* dir : {"d/Objects/Work", "d/Images", "e", "f"}) fs::create_directories(root_ / dir);
    for (const char* file : {"d/Readme.txt", "d/Objects/MAIN.CNR", "d/Objects/ORDERS.NBK", "f/A.TXT"})
      std::ofstream(root_ / file) << "x";
    pm::dos::resetDrives();
    // The arithmetic turns the drive letter into its lower-case folder: 'D' - 'A' + 'a' is 'd', so
    // D: shows root_/d.
    for (char drive : {'D', 'E', 'F'})
      EXPECT_EQ(pm::dos::mapDrive(drive, root_ / std::string(1, static_cast<char>(drive - 'A' + 'a'))), NO_ERROR);
    // Disks count from 1 for A, so 4 makes D the current one.
    EXPECT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    // F is mapped and holds a file, so a refusal to enter it comes from the ready state and not
    // from a missing folder.
    EXPECT_EQ(pm::dos::setDriveReady('F', false), NO_ERROR);
    dirs.setDirectoryWindow(&directory);
    files.setTextWindow(&fileName);
    // The field starts with text so that a later check for an empty field proves that the list
    // cleared it.
    fileName.setText("ORDERS.NBK");
  }
  ~ListBoxes() override {
    pm::dos::resetDrives();
    // With an error_code, remove_all reports a file system error here instead of throwing out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  Items items(USHORT id) const { return user.items(id); }
  void enter(const std::string& item) {
    const Items shown = items(kDirs);
    const auto at = std::find(shown.begin(), shown.end(), item);
    // A fatal assertion in a helper returns from the helper only; the calling test goes on to its
    // next check.
    ASSERT_NE(at, shown.end()) << item << " is not listed";
    pm::driver::enterItem(user, kDirs, static_cast<LONG>(at - shown.begin()));
  }

  fs::path root_;
  ZDirListBox dirs{kDirs, client.get(), client.get(), IRectangle(0, 0, 100, 200)};
  ZFileListBox files{kFiles, client.get(), client.get(), IRectangle(100, 0, 200, 200)};
  IEntryField directory{kDirectory, client.get(), client.get(), IRectangle(0, 200, 200, 220)};
  IEntryField fileName{kFileName, client.get(), client.get(), IRectangle(200, 200, 300, 220)};
};

const Items kDrives = {"[D:]", "[E:]", "[F:]"};

Items with(Items first, const Items& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST_F(ListBoxes, ARootListsItsDirectoriesWithoutDotDotAndTheDrives) {
  EXPECT_TRUE(dirs.fill());
  EXPECT_EQ(items(kDirs), with({"Images", "Objects"}, kDrives));
  EXPECT_EQ(directory.text().str(), "D:\\");
  EXPECT_TRUE(files.fill());
  EXPECT_EQ(items(kFiles), Items{"Readme.txt"});
}

TEST_F(ListBoxes, EnteringADirectoryRefillsBothListsAndDotDotMovesUp) {
  ASSERT_TRUE(dirs.fill());
  enter("Objects");
  EXPECT_EQ(items(kDirs), with({"..", "Work"}, kDrives));
  EXPECT_EQ(directory.text().str(), "D:\\Objects");
  EXPECT_EQ(items(kFiles), (Items{"MAIN.CNR", "ORDERS.NBK"})) << "the file list beside refilled";
  EXPECT_EQ(fileName.text().str(), "") << "and cleared its window";

  enter("Work");
  EXPECT_EQ(items(kDirs), with({".."}, kDrives));
  EXPECT_TRUE(items(kFiles).empty()) << "a folder without files: an empty list";
  // Two moves are needed: Work to Objects, then Objects to the root, where ".." is no longer
  // listed.
  enter("..");
  enter("..");
  EXPECT_EQ(directory.text().str(), "D:\\");
  EXPECT_EQ(items(kDirs), with({"Images", "Objects"}, kDrives));
}

TEST_F(ListBoxes, EnterOnTheKeyboardEntersTheItemUnderTheCursor) {
  ASSERT_TRUE(dirs.fill());
  pm::driver::chooseItem(user, kDirs, 1);  // "Objects"
  user.press(VK_NEWLINE);
  EXPECT_EQ(directory.text().str(), "D:\\Objects");
  user.press(VK_DOWN);  // from ".." (the first item again) to "Work"
  user.press(VK_NEWLINE);
  EXPECT_EQ(directory.text().str(), "D:\\Objects\\Work");
}

TEST_F(ListBoxes, ADriveThatIsNotReadyKeepsThePreviousOne) {
  ASSERT_TRUE(dirs.fill());
  enter("Objects");
  enter("[F:]");
  EXPECT_EQ(directory.text().str(), "D:\\Objects");
  EXPECT_EQ(items(kDirs), with({"..", "Work"}, kDrives));
  // Checks the current disk as well as the list: still 4, which is D, after the refused change.
  ULONG drive = 0, present = 0;
  DosQueryCurrentDisk(&drive, &present);
  EXPECT_EQ(drive, 4u);
}

TEST_F(ListBoxes, AnEmptyDriveCanBeEnteredAndLeft) {
  ASSERT_TRUE(dirs.fill());
  enter("[E:]");
  EXPECT_EQ(directory.text().str(), "E:\\");
  EXPECT_EQ(items(kDirs), kDrives) << "no directories, still the drives";
  EXPECT_TRUE(items(kFiles).empty());
  EXPECT_TRUE(dirs.fill()) << "nothing found is no failure";
  enter("[D:]");
  EXPECT_EQ(directory.text().str(), "D:\\");
  EXPECT_EQ(items(kFiles), Items{"Readme.txt"});
}

TEST_F(ListBoxes, PatternsChooseWhatIsListedAndAFailedSearchIsReported) {
  files.setSearchPattern("*.CNR");
  // The pattern has no path, so the search follows the current directory. The upper-case name also
  // has to reach the folder created as "Objects".
  ASSERT_EQ(DosSetCurrentDir("D:\\OBJECTS"), NO_ERROR);
  EXPECT_TRUE(files.fill());
  EXPECT_EQ(items(kFiles), Items{"MAIN.CNR"});
  files.setSearchPattern("*.XYZ");
  EXPECT_TRUE(files.fill()) << "no match is no failure";
  EXPECT_TRUE(items(kFiles).empty());
  // Here the folder itself is missing, which fill() reports as false, unlike an existing folder
  // where nothing matches.
  files.setSearchPattern("D:\\NOWHERE\\*.*");
  EXPECT_FALSE(files.fill());
  dirs.setSearchPattern("D:\\NOWHERE\\*");
  EXPECT_FALSE(dirs.fill());
}

TEST_F(ListBoxes, NoSearchStaysOpenHoweverOftenTheyRefill) {
  const std::size_t before = pm::dos::openSearches();
  // Going past the limit matters: if each refill left a search open, fill() would run out of
  // searches within this loop.
  for (std::size_t i = 0; i < pm::dos::kSearchLimit + 10; ++i) {
    ASSERT_TRUE(dirs.fill()) << "refill " << i;
    ASSERT_TRUE(files.fill()) << "refill " << i;
  }
  files.setSearchPattern("D:\\NOWHERE\\*.*");
  EXPECT_FALSE(files.fill());
  enter("[E:]");  // an empty drive: the search ends at once
  EXPECT_EQ(pm::dos::openSearches(), before);
}

TEST_F(ListBoxes, DestroyedListsLeaveNoHandlerBehind) {
  {
    ZFileListBox other{kFiles + 10, client.get(), client.get(), IRectangle(0, 0, 10, 10)};
    EXPECT_EQ(other.IWindow::handlers().size(), 2u);
  }
  ASSERT_TRUE(dirs.fill());
  enter("Objects");  // 9210 goes to every child; the destroyed list is gone
  EXPECT_EQ(items(kFiles), (Items{"MAIN.CNR", "ORDERS.NBK"}));
}

}  // namespace
