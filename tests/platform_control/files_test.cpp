/*
 * Drives the Dos file calls against scratch host folders mapped as D: and E:, checking return
 * codes, the spelling of paths and what ends up on the host. The fixture gives each test a new
 * tree and resets the drive map, which is shared by the process. Within a test the steps build on
 * each other: current directories, open handles and files left by one call decide what the next
 * returns, so their order matters. Paths are mostly typed in another case than on the host to show
 * that lookup ignores it.
 */
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "control_fixture.h"

namespace {

namespace fs = std::filesystem;
using zt_test::ScratchDrives;

// Drives are numbered from 1, so 4 is D: and 5 is E:; 0 asks for the current drive.
std::string currentDir(ULONG disk) {
  char buf[CCHMAXPATH];
  ULONG cb = sizeof buf;
  EXPECT_EQ(DosQueryCurrentDir(disk, buf, &cb), NO_ERROR);
  return buf;
}

// The name need not exist: parts found on the host come back in the host's spelling, the others as
// typed.
std::string fullName(const char* path) {
  char buf[CCHMAXPATH] = {};
  EXPECT_EQ(DosQueryPathInfo(path, FIL_QUERYFULLNAME, buf, sizeof buf), NO_ERROR) << path;
  return buf;
}

// Hands the return code back unchecked, since many callers expect a refusal. New files start with
// size 0 and normal attributes.
APIRET openFile(const char* path, ULONG flags, ULONG mode, HFILE& h, ULONG& action) {
  return DosOpen(path, &h, &action, 0, FILE_NORMAL, flags, mode, nullptr);
}

using Drives = ScratchDrives;

TEST_F(Drives, EachDriveKeepsItsOwnCurrentDirectory) {
  fs::create_directories(d() / "Proj" / "Sub");
  fs::create_directories(e() / "Work");
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  // Bit 0 stands for drive 1, so D: is bit 3 and E: is bit 4, even though the fixture maps 'e' in
  // lower case.
  EXPECT_EQ(map, (1u << 3) | (1u << 4)) << "D: and E: are present";
  EXPECT_EQ(disk, 4u) << "the first drive mapped is current";

  EXPECT_EQ(DosSetCurrentDir("D:\\PROJ\\SUB"), NO_ERROR);
  // From here E: is current, so "work" changes E:'s directory and leaves D: in Proj\Sub.
  EXPECT_EQ(DosSetDefaultDisk(5), NO_ERROR);
  EXPECT_EQ(DosSetCurrentDir("work"), NO_ERROR) << "relative to E:'s root";
  EXPECT_EQ(currentDir(4), "Proj\\Sub") << "spelled as on the host, no leading backslash";
  EXPECT_EQ(currentDir(0), "Work");
  EXPECT_EQ(currentDir(5), "Work");

  EXPECT_EQ(fullName("MAIN.CNR"), "E:\\Work\\MAIN.CNR");
  EXPECT_EQ(fullName("D:MAIN.CNR"), "D:\\Proj\\Sub\\MAIN.CNR") << "a drive without a path uses that drive's directory";
  EXPECT_EQ(fullName("D:..\\X.TXT"), "D:\\Proj\\X.TXT");
  EXPECT_EQ(fullName("\\TOP.TXT"), "E:\\TOP.TXT");
  EXPECT_EQ(fullName("d:/proj/./sub/../Sub/a.b"), "D:\\Proj\\Sub\\a.b") << "\"/\", \".\" and \"..\"";

  // The current directory is E:\Work, so the first ".." reaches the root and the second has
  // nowhere to go.
  EXPECT_EQ(DosSetCurrentDir("..\\.."), ERROR_PATH_NOT_FOUND) << "above the root";
  EXPECT_EQ(DosSetCurrentDir("E:\\NOWHERE"), ERROR_PATH_NOT_FOUND);
  // 26 would be Z:, which is not mapped.
  EXPECT_EQ(DosSetDefaultDisk(26), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
  // Drive 1 is not mapped, and that is reported even with a null buffer; map only serves as the
  // length here.
  EXPECT_EQ(DosQueryCurrentDir(1, nullptr, &map), ERROR_INVALID_DRIVE);

  char small[4];
  ULONG cb = sizeof small;
  EXPECT_EQ(DosQueryCurrentDir(4, small, &cb), ERROR_BUFFER_OVERFLOW);
  // "Proj\Sub" has 8 characters, plus the NUL.
  EXPECT_EQ(cb, 9u) << "the size needed, with the NUL";

  // E: is the current drive at this point, so removing it forces the switch.
  ASSERT_EQ(pm::dos::unmapDrive('E'), NO_ERROR);
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  EXPECT_EQ(disk, 4u) << "the current drive moves to one still present";
  EXPECT_EQ(map, 1u << 3);
}

TEST_F(Drives, EveryComponentIsFoundWithoutRegardToCaseAndNewNamesKeepTheirs) {
  put(d() / "Proj" / "Sub" / "Main.cnr", "x");
  EXPECT_EQ(fullName("d:\\PROJ\\sub\\MAIN.CNR"), "D:\\Proj\\Sub\\Main.cnr");
  EXPECT_EQ(pm::dos::hostPath("D:\\PROJ\\SUB\\MAIN.CNR"), d() / "Proj" / "Sub" / "Main.cnr");
  EXPECT_EQ(pm::dos::platformPathOf(d() / "Proj" / "Sub" / "Main.cnr"), "D:\\Proj\\Sub\\Main.cnr");
  EXPECT_EQ(pm::dos::platformPathOf(root_), std::nullopt) << "not under a mapped drive";
  // The link points to root_, which has no platform path. Following it would therefore give no
  // result instead of D:\Outside.
  fs::create_symlink(root_, d() / "Outside");
  EXPECT_EQ(pm::dos::platformPathOf(d() / "Outside"), "D:\\Outside") << "a link stays where it lies";

  HFILE h = 0;
  ULONG action = 0;
  ASSERT_EQ(openFile("D:\\PROJ\\SUB\\NewFile.Txt", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                     OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, h, action),
            NO_ERROR);
  DosClose(h);
  EXPECT_TRUE(fs::exists(d() / "Proj" / "Sub" / "NewFile.Txt"));
  EXPECT_EQ(DosCreateDir("D:\\PROJ\\MixedCase", nullptr), NO_ERROR);
  EXPECT_TRUE(fs::is_directory(d() / "Proj" / "MixedCase"));
  // A case-sensitive host would accept both names side by side, so the call itself must notice the
  // clash.
  EXPECT_EQ(DosCreateDir("D:\\proj\\MIXEDCASE", nullptr), ERROR_ACCESS_DENIED) << "the same name in other case exists";

  // Two host names that differ only in case: the exact spelling wins, else the first.
  put(d() / "twin" / "ABC", "upper");
  put(d() / "twin" / "abc", "lower");
  EXPECT_EQ(fullName("D:\\TWIN\\abc"), "D:\\twin\\abc");
  // "Abc" matches neither file exactly, so the fallback to the first one applies.
  EXPECT_EQ(fullName("D:\\TWIN\\Abc"), "D:\\twin\\ABC");
}

TEST_F(Drives, BadPathsGiveThePlatformsErrorNumbers) {
  put(d() / "Proj" / "a.txt", "x");
  const std::string tooLong = "D:\\" + std::string(CCHMAXPATH, 'A');
  // A single name of exactly CCHMAXPATHCOMP characters is already too long.
  const std::string longComponent = "D:\\" + std::string(CCHMAXPATHCOMP, 'B');
  // A missing last part gives "file not found", while a missing folder before it, or a file used
  // as a folder, gives "path not found". Climbing above the root counts as a bad path too.
  const struct {
    std::string path;
    APIRET rc;
  } cases[] = {
      {"Q:\\X.TXT", ERROR_INVALID_DRIVE},
      {"D:\\NOPE\\X.TXT", ERROR_PATH_NOT_FOUND},
      {"D:\\PROJ\\A.TXT\\X", ERROR_PATH_NOT_FOUND},
      {"D:\\PROJ\\NOPE.TXT", ERROR_FILE_NOT_FOUND},
      {tooLong, ERROR_FILENAME_EXCED_RANGE},
      {longComponent, ERROR_FILENAME_EXCED_RANGE},
      {"D:\\A<B", ERROR_INVALID_NAME},
      {"D:\\A|B", ERROR_INVALID_NAME},
      {"D:\\A*.TXT", ERROR_INVALID_NAME},
      {"D:\\..\\ETC", ERROR_PATH_NOT_FOUND},
      {"", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    FILESTATUS3 st;
    EXPECT_EQ(DosQueryPathInfo(c.path.c_str(), FIL_STANDARD, &st, sizeof st), c.rc) << c.path;
  }
  FILESTATUS3 st;
  // The file exists, so these two codes come from the unknown level and from a buffer too small
  // for FILESTATUS3.
  EXPECT_EQ(DosQueryPathInfo("D:\\PROJ\\A.TXT", 7, &st, sizeof st), ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosQueryPathInfo("D:\\PROJ\\A.TXT", FIL_STANDARD, &st, 10), ERROR_BUFFER_OVERFLOW);
}

TEST_F(Drives, OpenActionsReadWriteAndSeek) {
  HFILE h = 0;
  ULONG action = 0, n = 0;
  // Denies nothing to others, so when an opening with rw meets a sharing violation, the handle
  // already open is the cause.
  const ULONG rw = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
  // A missing file with FAIL_IF_NEW gives "open failed", but a missing folder is still a path
  // error.
  EXPECT_EQ(openFile("D:\\DATA.BIN", OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, rw, h, action),
            ERROR_OPEN_FAILED);
  EXPECT_EQ(openFile("D:\\NODIR\\DATA.BIN", OPEN_ACTION_CREATE_IF_NEW, rw, h, action), ERROR_PATH_NOT_FOUND);

  ASSERT_EQ(openFile("D:\\DATA.BIN", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, rw, h, action), NO_ERROR);
  EXPECT_EQ(action, FILE_CREATED);
  ASSERT_EQ(DosWrite(h, "hello world", 11, &n), NO_ERROR);
  EXPECT_EQ(n, 11u);
  ULONG pos = 0;
  // Five back from the end of 11 bytes is offset 6, so the next read returns "world" and stops
  // short of the 16 bytes asked for.
  EXPECT_EQ(DosSetFilePtr(h, -5, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  EXPECT_EQ(DosRead(h, buf, sizeof buf, &n), NO_ERROR);
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_EQ(DosRead(h, buf, sizeof buf, &n), NO_ERROR);
  EXPECT_EQ(n, 0u) << "at the end";
  EXPECT_EQ(DosSetFilePtr(h, -1, FILE_BEGIN, &pos), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(DosSetFilePtr(h, 2, FILE_BEGIN, &pos), NO_ERROR);
  EXPECT_EQ(DosSetFilePtr(h, 3, FILE_CURRENT, &pos), NO_ERROR);
  EXPECT_EQ(pos, 5u);
  FILESTATUS3 st;
  ASSERT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.cbFile, 11u);
  EXPECT_EQ(DosClose(h), NO_ERROR);
  // Nothing was opened in between, so the old handle number cannot have been given out again.
  EXPECT_EQ(DosClose(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosRead(h, buf, 1, &n), ERROR_INVALID_HANDLE);

  EXPECT_EQ(openFile("D:\\data.bin", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, rw, h, action),
            ERROR_OPEN_FAILED);
  // This handle stays open until after the delete attempt; the sharing checks in between all run
  // against it.
  ASSERT_EQ(
      openFile("D:\\data.bin", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, h, action),
      NO_ERROR);
  EXPECT_EQ(action, FILE_EXISTED);
  EXPECT_EQ(DosWrite(h, "x", 1, &n), ERROR_ACCESS_DENIED) << "opened for reading";
  HFILE other = 0;
  EXPECT_EQ(openFile("D:\\DATA.BIN", OPEN_ACTION_OPEN_IF_EXISTS, rw, other, action), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(openFile("D:\\DATA.BIN", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREADWRITE, other,
                     action),
            ERROR_SHARING_VIOLATION)
      << "the new opening would deny the reading the first one does";
  // Both openings only read and deny only writing, so neither gets in the other's way.
  ASSERT_EQ(
      openFile("D:\\DATA.BIN", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, other, action),
      NO_ERROR);
  DosClose(other);
  EXPECT_EQ(DosDelete("D:\\DATA.BIN"), ERROR_SHARING_VIOLATION) << "an open file stays";
  DosClose(h);

  ASSERT_EQ(openFile("D:\\DATA.BIN", OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, h,
                     action),
            NO_ERROR);
  EXPECT_EQ(action, FILE_TRUNCATED);
  EXPECT_EQ(DosRead(h, buf, 1, &n), ERROR_ACCESS_DENIED) << "opened for writing";
  DosClose(h);
  // Nothing was written through that handle, so the replacing open itself emptied the file.
  EXPECT_EQ(fs::file_size(d() / "DATA.BIN"), 0u);

  fs::create_directories(d() / "Folder");
  EXPECT_EQ(openFile("D:\\FOLDER", OPEN_ACTION_OPEN_IF_EXISTS, rw, h, action), ERROR_ACCESS_DENIED);
  // Opening a FIFO for reading can wait until a writer appears, so a pipe has to be refused
  // without waiting, for readTextFile as well.
  ASSERT_EQ(mkfifo((d() / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(openFile("D:\\PIPE", OPEN_ACTION_OPEN_IF_EXISTS, rw, h, action), ERROR_ACCESS_DENIED)
      << "and does not block";
  std::string text;
  EXPECT_EQ(pm::dos::readTextFile("D:\\PIPE", text), ERROR_ACCESS_DENIED);
  // Flags of 0 name no action for either an existing or a new file.
  EXPECT_EQ(openFile("D:\\DATA.BIN", 0, rw, h, action), ERROR_INVALID_PARAMETER);
}

TEST_F(Drives, FileInformationAndReadOnlyFiles) {
  put(d() / "Info.txt", "12345");
  // Taking away the host's write permission is what makes the file read-only on the platform side.
  chmod((d() / "Info.txt").c_str(), 0444);
  FILESTATUS3 st;
  ASSERT_EQ(DosQueryPathInfo("D:\\INFO.TXT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.cbFile, 5u);
  EXPECT_EQ(st.attrFile, FILE_READONLY);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The platform counts years from 1980 and tm from 1900: the year 2000 is 20 in one and 100 in
  // the other.
  EXPECT_EQ(st.fdateLastWrite.year + 1980, tm.tm_year + 1900);
  EXPECT_GE(st.fdateLastWrite.month, 1);
  EXPECT_LE(st.fdateLastWrite.month, 12);

  ASSERT_EQ(DosQueryPathInfo("D:\\", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.attrFile, FILE_DIRECTORY);

  HFILE h = 0;
  ULONG action = 0;
  EXPECT_EQ(
      openFile("D:\\INFO.TXT", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, h, action),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("D:\\INFO.TXT"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(d() / "Info.txt"));

  // The read-only attribute applies to later openings; the handle that creates the file keeps the
  // write access it asked for.
  ASSERT_EQ(DosOpen("D:\\NEWRO.TXT", &h, &action, 0, FILE_READONLY, OPEN_ACTION_CREATE_IF_NEW,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE, nullptr),
            NO_ERROR);
  ULONG n = 0;
  EXPECT_EQ(DosWrite(h, "ok", 2, &n), NO_ERROR) << "the creator may still write";
  DosClose(h);
  ASSERT_EQ(DosQueryPathInfo("D:\\NEWRO.TXT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
  EXPECT_EQ(st.attrFile, FILE_READONLY);
  EXPECT_EQ(st.cbFile, 2u);
}

TEST_F(Drives, CopyDeleteMoveAndFolders) {
  put(d() / "Work.cnr", "new contents");
  put(d() / "Main.cnr", "old contents");
  // Without DCPY_EXISTING an existing target is refused and keeps its contents.
  EXPECT_EQ(DosCopy("D:\\WORK.CNR", "D:\\MAIN.CNR", 0), ERROR_FILE_EXISTS);
  EXPECT_EQ(get(d() / "Main.cnr"), "old contents");
  EXPECT_EQ(DosCopy("D:\\WORK.CNR", "D:\\MAIN.CNR", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(get(d() / "Main.cnr"), "new contents");
  EXPECT_EQ(DosCopy("D:\\WORK.CNR", "E:\\Copy.CNR", 0), NO_ERROR);
  EXPECT_EQ(get(e() / "Copy.CNR"), "new contents");
  // Both names find the same host file, so emptying the target before reading the source would
  // lose the data.
  EXPECT_EQ(DosCopy("D:\\WORK.CNR", "D:\\work.cnr", DCPY_EXISTING), NO_ERROR) << "a file onto itself";
  EXPECT_EQ(get(d() / "Work.cnr"), "new contents");
  EXPECT_EQ(DosCopy("D:\\NONE.CNR", "D:\\X.CNR", 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosCopy("D:\\WORK.CNR", "D:\\NODIR\\X.CNR", 0), ERROR_PATH_NOT_FOUND);

  put(d() / "Tree" / "Sub" / "leaf.txt", "leaf");
  EXPECT_EQ(DosCopy("D:\\TREE", "E:\\TREE2", 0), NO_ERROR);
  EXPECT_EQ(get(e() / "TREE2" / "Sub" / "leaf.txt"), "leaf");
  // The target lies inside the tree being copied, so the copy would keep meeting its own output.
  EXPECT_EQ(DosCopy("D:\\TREE", "D:\\TREE\\SUB\\INSIDE", 0), ERROR_ACCESS_DENIED);

  // A move stays within one drive; it does not fall back to copying.
  EXPECT_EQ(DosMove("D:\\WORK.CNR", "E:\\WORK.CNR"), ERROR_NOT_SAME_DEVICE);
  EXPECT_EQ(DosMove("D:\\WORK.CNR", "D:\\MAIN.CNR"), ERROR_ACCESS_DENIED) << "the target exists";
  // Lookup finds Work.cnr for both names. That must not count as an existing target, and the host
  // file takes the new spelling.
  EXPECT_EQ(DosMove("D:\\WORK.CNR", "D:\\WORK.CNR"), NO_ERROR) << "a rename to another case";
  EXPECT_TRUE(fs::exists(d() / "WORK.CNR"));
  EXPECT_FALSE(fs::exists(d() / "Work.cnr"));
  EXPECT_EQ(DosMove("D:\\work.cnr", "D:\\TREE\\Moved.cnr"), NO_ERROR);
  EXPECT_EQ(get(d() / "Tree" / "Moved.cnr"), "new contents");
  EXPECT_EQ(DosMove("D:\\TREE", "D:\\TREE\\SUB\\INTO"), ERROR_ACCESS_DENIED) << "a folder into itself";
  EXPECT_EQ(DosMove("D:\\tree", "D:\\TREE"), NO_ERROR) << "a folder renamed to another case";
  ASSERT_TRUE(fs::is_directory(d() / "TREE"));
  fs::rename(d() / "TREE", d() / "Tree");

  EXPECT_EQ(DosDelete("D:\\NONE.CNR"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDelete("D:\\NODIR\\NONE.CNR"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosDelete("D:\\TREE"), ERROR_ACCESS_DENIED) << "a folder is no file";
  EXPECT_EQ(DosDelete("D:\\main.CNR"), NO_ERROR);
  EXPECT_FALSE(fs::exists(d() / "Main.cnr"));

  EXPECT_EQ(DosCreateDir("D:\\NODIR\\NEW", nullptr), ERROR_PATH_NOT_FOUND);
  // Sub and Moved.cnr are still inside.
  EXPECT_EQ(DosDeleteDir("D:\\TREE"), ERROR_ACCESS_DENIED) << "not empty";
  // A missing folder is a path error here, whereas DosDelete reports a missing last part as "file
  // not found".
  EXPECT_EQ(DosDeleteDir("D:\\NODIR"), ERROR_PATH_NOT_FOUND);
  ASSERT_EQ(DosCreateDir("D:\\Empty", nullptr), NO_ERROR);
  // A drive's current directory cannot be removed; going back to the root releases it, and the
  // same call then succeeds.
  ASSERT_EQ(DosSetCurrentDir("D:\\EMPTY"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("D:\\EMPTY"), ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(DosSetCurrentDir("D:\\"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("D:\\EMPTY"), NO_ERROR);
  EXPECT_FALSE(fs::exists(d() / "Empty"));
}

}  // namespace
