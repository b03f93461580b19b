/*
 * Runs the DosFind calls against a small scratch tree and checks which entries come back, in what
 * order and layout, and with which error numbers. The wildcard rules are checked first on their
 * own, without a drive. The Search fixture then fills D:\PROJ with entries that differ in
 * attributes, and its find helper takes a search from DosFindFirst through DosFindNext to
 * DosFindClose. Open searches count against a shared limit, so a test that opens one has to close
 * it again. Specs are mostly in upper case while names on disk are mixed, which makes lookups
 * prove themselves blind to case.
 */
#include <sys/stat.h>

#include <cstddef>
#include <cstring>

#include "control_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(Wildcards, FollowThePlatformsRules) {
  // "MAIN.*" accepts "MAIN" because the period and what follows may be absent, but not "MAINX",
  // whose extra letter comes before any period. A "?" needs a character to stand for, so
  // "?AIN.CNR" refuses "AIN.CNR". In "A*B*C" the second star has to run over another B to reach
  // the final C.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},  // "*.*" also matches a name without a period
      {"*.*", "MAIN.CNR", true},     {"*.*", "archive.tar.gz", true}, {"*", "MAIN.CNR", true},
      {"*.CNR", "main.cnr", true},  // without regard to case
      {"*.CNR", "MAIN.CNRX", false}, {"*.CNR", "MAIN", false},        {"MAIN.*", "MAIN", true},
      {"MAIN.*", "MAINX", false},    {"*.", "README", true},  // "*." matches only names without a period
      {"*.", "READ.ME", false},      {"?AIN.CNR", "MAIN.CNR", true},  {"?AIN.CNR", "AIN.CNR", false},
      {"M??N.*", "MAIN.TXT", true},  {"*IN*", "MAIN.CNR", true},      {"*X*", "MAIN.CNR", false},
      {"A*B*C", "AxxBxxBxxC", true}, {"MAIN.CNR", "Main.Cnr", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pm::dos::matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

class Search : public zt_test::ScratchDrives {
 protected:
  void SetUp() override {
    ScratchDrives::SetUp();
    put(d() / "Proj" / "Main.CNR", "main");
    // Sorted by byte value "Main.CNR" would come first, since 'M' is below 'b'. The expected lists
    // put b.cnr first, so they also pin an order that ignores case.
    put(d() / "Proj" / "b.cnr", "bb");
    put(d() / "Proj" / "README", "r");
    // The leading period is what makes this entry hidden: a FILE_NORMAL search leaves it out.
    put(d() / "Proj" / ".hidden", "h");
    put(d() / "Proj" / "RO.TXT", "ro");
    // With no write permission left, the file reports FILE_READONLY. The mode is set after the
    // text is written, as a read-only file could refuse it.
    chmod((d() / "Proj" / "RO.TXT").c_str(), 0444);
    fs::create_directories(d() / "Proj" / "Sub");
    ASSERT_EQ(mkfifo((d() / "Proj" / "pipe").c_str(), 0644), 0);  // neither file nor folder: "system"
  }

  // Every name a search finds, one entry per call.
  std::vector<std::string> find(const char* spec, ULONG attributes, APIRET* firstRc = nullptr) {
    std::vector<std::string> names;
    // HDIR_CREATE asks for a new search handle, which DosFindFirst stores back into h for the
    // calls that follow.
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    APIRET rc = DosFindFirst(spec, &h, attributes, &buf, sizeof buf, &count, FIL_STANDARD);
    if (firstRc) *firstRc = rc;
    // A first call that fails leaves no search to close. Finding nothing also ends here, so an
    // empty result is told from an error only through firstRc.
    if (rc != NO_ERROR) return names;
    while (rc == NO_ERROR) {
      EXPECT_EQ(count, 1u);
      EXPECT_EQ(buf.cchName, std::strlen(buf.achName));
      names.emplace_back(buf.achName);
      // The count goes in as the number of entries wanted and comes back as the number delivered,
      // so it is set again before each call.
      count = 1;
      rc = DosFindNext(h, &buf, sizeof buf, &count);
    }
    // The loop ends on any error at all; this makes sure it was the end of the list and not a
    // failure halfway.
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
    return names;
  }
  using Names = std::vector<std::string>;
};

TEST_F(Search, AttributesSelectWhatIsFound) {
  // Plain FILE_ bits widen a search and MUST_HAVE_ bits narrow it. FILE_DIRECTORY adds ".", ".."
  // and "Sub" to the four ordinary files, while MUST_HAVE_DIRECTORY with it leaves just those
  // three. Read-only files need no bit to be found, so RO.TXT is in the FILE_NORMAL list too.
  const struct {
    const char* spec;
    ULONG attributes;
    Names expected;
  } cases[] = {
      {"D:\\PROJ\\*.*", FILE_NORMAL, {"b.cnr", "Main.CNR", "README", "RO.TXT"}},
      {"d:\\proj\\*.cnr", FILE_NORMAL, {"b.cnr", "Main.CNR"}},
      {"D:\\PROJ\\*", FILE_HIDDEN, {".hidden", "b.cnr", "Main.CNR", "README", "RO.TXT"}},
      {"D:\\PROJ\\*", FILE_DIRECTORY, {".", "..", "b.cnr", "Main.CNR", "README", "RO.TXT", "Sub"}},
      {"D:\\PROJ\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {".", "..", "Sub"}},
      {"D:\\PROJ\\*", MUST_HAVE_READONLY | FILE_READONLY, {"RO.TXT"}},
      {"D:\\PROJ\\*", MUST_HAVE_HIDDEN | FILE_HIDDEN, {".hidden"}},
      {"D:\\PROJ\\*", MUST_HAVE_SYSTEM | FILE_SYSTEM, {"pipe"}},
      {"D:\\PROJ\\P*", FILE_SYSTEM | FILE_HIDDEN, {"pipe"}},
      {"D:\\PROJ\\main.cnr", FILE_NORMAL, {"Main.CNR"}},
      {"D:\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {"Proj"}},  // a root lists no "." or ".."
  };
  // Comparing whole vectors checks the order of the names as well as the set.
  for (const auto& c : cases) EXPECT_EQ(find(c.spec, c.attributes), c.expected) << c.spec;
}

TEST_F(Search, EntriesCarrySizeAttributesAndDates) {
  HDIR h = HDIR_SYSTEM;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst("D:\\PROJ\\RO.TXT", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  // Unlike HDIR_CREATE, this value is itself the handle, so the call must leave it as it was.
  EXPECT_EQ(h, HDIR_SYSTEM);
  // The two bytes of "ro", as the fixture wrote them.
  EXPECT_EQ(buf.cbFile, 2u);
  EXPECT_EQ(buf.attrFile, FILE_READONLY);
  // The year field counts from 1980, so 40 stands for 2020.
  EXPECT_GE(buf.fdateLastWrite.year, 40) << "a date after 2020";
  EXPECT_EQ(buf.oNextEntryOffset, 0u);
  // Starting again on the same handle replaces the search.
  count = 1;
  ASSERT_EQ(DosFindFirst("D:\\PROJ\\SUB", &h, FILE_DIRECTORY, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_STREQ(buf.achName, "Sub");
  EXPECT_EQ(buf.attrFile, FILE_DIRECTORY);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
}

TEST_F(Search, SeveralEntriesInOneBufferAreChained) {
  alignas(4) std::byte buffer[1024];
  HDIR h = HDIR_CREATE;
  // Ten is only an upper bound. The call lowers it to the four entries that matched.
  ULONG count = 10;
  ASSERT_EQ(DosFindFirst("D:\\PROJ\\*.*", &h, FILE_NORMAL, buffer, sizeof buffer, &count, FIL_STANDARD), NO_ERROR);
  ASSERT_EQ(count, 4u);
  Names names;
  std::size_t at = 0;
  for (ULONG i = 0; i < count; ++i) {
    FILEFINDBUF3 entry;
    // Entries are chained at their own offsets, so a full-sized copy of a late one could run past
    // the buffer. With at = 900, no more than 1024 - 900 = 124 bytes are copied.
    std::memcpy(&entry, buffer + at, std::min(sizeof entry, sizeof buffer - at));
    names.emplace_back(entry.achName, entry.cchName);
    if (i + 1 < count)
      ASSERT_GT(entry.oNextEntryOffset, 0u);
    else
      EXPECT_EQ(entry.oNextEntryOffset, 0u);
    // Offsets count from the current entry, not from the buffer's start, so they are added up. The
    // last entry holds 0 and leaves the position alone.
    at += entry.oNextEntryOffset;
  }
  EXPECT_EQ(names, (Names{"b.cnr", "Main.CNR", "README", "RO.TXT"}));
  count = 1;
  // The first call already delivered all four matches, so the search is still open but has nothing
  // left.
  EXPECT_EQ(DosFindNext(h, buffer, sizeof buffer, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);

  // A buffer too small for one entry.
  h = HDIR_CREATE;
  count = 1;
  EXPECT_EQ(DosFindFirst("D:\\PROJ\\*.*", &h, FILE_NORMAL, buffer, 20, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
}

TEST_F(Search, FailuresGiveThePlatformsErrorNumbers) {
  APIRET rc = NO_ERROR;
  EXPECT_TRUE(find("D:\\PROJ\\*.XYZ", FILE_NORMAL, &rc).empty());
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  find("D:\\NOWHERE\\*.*", FILE_NORMAL, &rc);
  EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
  find("Q:\\*.*", FILE_NORMAL, &rc);
  EXPECT_EQ(rc, ERROR_INVALID_DRIVE);
  // The folder exists and its name matches, so the attribute filter alone turns this into an empty
  // search.
  find("D:\\PROJ\\SUB", FILE_NORMAL, &rc);
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES) << "a folder is not found without the directory attribute";

  FILEFINDBUF3 buf;
  ULONG count = 1;
  HDIR h = HDIR_CREATE;
  // The last argument picks the record layout; 2 is refused here where FIL_STANDARD is accepted.
  EXPECT_EQ(DosFindFirst("D:\\PROJ\\*", &h, FILE_NORMAL, &buf, sizeof buf, &count, 2), ERROR_INVALID_LEVEL);
  // Neither HDIR_CREATE nor HDIR_SYSTEM, and not handed out by any search in this test, so all
  // three calls must refuse it.
  h = 12345;
  EXPECT_EQ(DosFindFirst("D:\\PROJ\\*", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindNext(12345, &buf, sizeof buf, &count), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindClose(12345), ERROR_INVALID_HANDLE);
}

TEST_F(Search, OpenSearchesAreCountedUpToThePlatformsLimit) {
  // Searches may be open already, so the totals below are measured from this count and not from
  // zero.
  const std::size_t before = pm::dos::openSearches();
  std::vector<HDIR> open;
  FILEFINDBUF3 buf;
  APIRET rc = NO_ERROR;
  // The size check ends the loop even if the limit is never enforced: it stops at kSearchLimit + 1
  // handles, and the checks below then fail instead of hanging.
  while (rc == NO_ERROR && open.size() <= pm::dos::kSearchLimit) {
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    rc = DosFindFirst("D:\\PROJ\\*", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD);
    if (rc == NO_ERROR) open.push_back(h);
  }
  EXPECT_EQ(rc, ERROR_NO_MORE_SEARCH_HANDLES);
  EXPECT_EQ(pm::dos::openSearches(), pm::dos::kSearchLimit);
  EXPECT_EQ(open.size() + before, pm::dos::kSearchLimit);
  ASSERT_EQ(DosFindClose(open.back()), NO_ERROR);
  open.pop_back();
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  EXPECT_EQ(DosFindFirst("D:\\PROJ\\*", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR)
      << "a closed search frees its handle";
  open.push_back(h);
  for (HDIR each : open) EXPECT_EQ(DosFindClose(each), NO_ERROR);
  EXPECT_EQ(pm::dos::openSearches(), before);
}

TEST_F(Search, ADriveThatIsNotReadyRefusesSearchesAndBecomingCurrent) {
  // Disks are numbered from A = 1, so 4 is D and 5 is E.
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  ASSERT_EQ(pm::dos::setDriveReady('E', false), NO_ERROR);
  APIRET rc = NO_ERROR;
  find("E:\\*", FILE_DIRECTORY, &rc);
  EXPECT_EQ(rc, ERROR_NOT_READY);
  EXPECT_EQ(DosSetDefaultDisk(5), ERROR_NOT_READY);
  EXPECT_EQ(DosSetCurrentDir("E:\\"), ERROR_NOT_READY);
  ULONG disk = 0, present = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &present), NO_ERROR);
  EXPECT_EQ(disk, 4u) << "the previous drive stays current";
  // The drive mask starts with A at bit 0, which puts E at bit 4. Not being ready does not clear
  // the bit.
  EXPECT_TRUE(present & (1u << 4)) << "the drive is still there";
  ASSERT_EQ(pm::dos::setDriveReady('E', true), NO_ERROR);
  EXPECT_EQ(DosSetDefaultDisk(5), NO_ERROR);
  EXPECT_EQ(pm::dos::setDriveReady('Q', false), ERROR_INVALID_DRIVE);
}

}  // namespace
