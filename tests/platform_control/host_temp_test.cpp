// Locked temporary entries: the sweep removes only what it made and nobody
// holds.
#include "pm/host_temp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control_fixture.h"

namespace {

namespace fs = std::filesystem;
using pm::host::EntryKind;

class HostTemp : public zt_test::ScratchDrives {};

TEST_F(HostTemp, TheSweepRemovesOnlyUnheldEntriesItsFunctionsMadeOfTheKindAsked) {
  const fs::path dir = root_ / "d";
  auto heldFolder = pm::host::makeLockedFolder(dir, "vorn-");
  auto heldFile = pm::host::makeLockedFile(dir, ".dblcopy-");
  ASSERT_TRUE(heldFolder && heldFile);
  EXPECT_EQ(fs::status(heldFolder->path).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::create_directory(dir / "vorn-a1B2c3");                // left by a creator that was killed
  std::ofstream(dir / ".dblcopy-Zz9Yy8") << "half a copy";  // likewise
  std::ofstream(dir / "vorn-notes.txt") << "someone's";     // not a name the functions make
  std::ofstream(dir / "vorn-fILE00") << "a file";           // not a folder
  fs::create_directory(dir / ".dblcopy-d1r000");            // not a file
  fs::create_directory_symlink(heldFolder->path, dir / "vorn-L1nk00");

  EXPECT_EQ(pm::host::sweepAbandoned(dir, "vorn-", EntryKind::Folder), 1);
  EXPECT_EQ(pm::host::sweepAbandoned(dir, ".dblcopy-", EntryKind::File), 1);
  EXPECT_FALSE(fs::exists(dir / "vorn-a1B2c3"));
  EXPECT_FALSE(fs::exists(dir / ".dblcopy-Zz9Yy8"));
  for (const fs::path& kept : {heldFolder->path, heldFile->path, dir / "vorn-notes.txt", dir / "vorn-fILE00",
                               dir / ".dblcopy-d1r000", dir / "vorn-L1nk00"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;

  // Once its holder lets go, an entry is nobody's.
  const fs::path released = heldFolder->path;
  heldFolder->lock.release();
  EXPECT_EQ(pm::host::sweepAbandoned(dir, "vorn-", EntryKind::Folder), 1);
  EXPECT_FALSE(fs::exists(released));
}

}  // namespace
