/*
 * Checks the Prf calls on profile files: values survive closing and reopening, numbers are parsed
 * leniently, keys and sections can be listed and deleted, and unreadable lines do no harm. The
 * tests work through a handle from PrfOpenProfile on a scratch drive, and look at the file itself
 * where its form matters. The system profile needs no opening; its date settings are set through
 * pm::prf and read with the same query calls.
 */
#include <cstring>

#include "control_fixture.h"
#include "pm/profile.h"

namespace {

namespace fs = std::filesystem;
using Profiles = zt_test::ScratchDrives;

// The count returned includes the ending NUL, so an empty value gives 1 and only 0 means that
// nothing was found and no default applied.
std::string queryString(HINI h, const char* app, const char* key, const char* def = "") {
  char buf[256];
  const ULONG n = PrfQueryProfileString(h, app, key, def, buf, sizeof buf);
  return n == 0 ? std::string("<none>") : std::string(buf);
}

TEST_F(Profiles, ValuesWrittenAreReadBackAfterReopening) {
  HINI h = PrfOpenProfile(0, "D:\\PROFILE.INI");
  ASSERT_NE(h, NULLHANDLE);
  EXPECT_EQ(PrfQueryProfileInt(h, "ZTCommon", "MessageBrowserSortType", 0), 0) << "the default";
  EXPECT_FALSE(fs::exists(d() / "PROFILE.INI")) << "created at its first write";
  ASSERT_TRUE(PrfWriteProfileString(h, "ZTCommon", "MessageBrowserSortType", "2"));
  // Equals sign, brackets, backslash, line breaks and a control byte would each break a line of
  // key=value text if written as they are, so this value must be escaped on writing and restored
  // on reading.
  const std::string awkward = "a=b [c] \\ end\nnext\r\x01";
  ASSERT_TRUE(PrfWriteProfileString(h, "Odd [app]", "k=ey", awkward.c_str()));
  const char data[] = {1, 0, 2, 0, 3};
  ASSERT_TRUE(PrfWriteProfileData(h, "Bin", "blob", data, sizeof data));
  EXPECT_EQ(get(d() / "PROFILE.INI").substr(0, 36), "[ZTCommon]\nMessageBrowserSortType=2\n");
  ASSERT_TRUE(PrfCloseProfile(h));
  EXPECT_FALSE(PrfCloseProfile(h));

  h = PrfOpenProfile(0, "d:\\profile.ini");
  ASSERT_NE(h, NULLHANDLE);
  EXPECT_EQ(PrfQueryProfileInt(h, "ZTCommon", "MessageBrowserSortType", 0), 2);
  EXPECT_EQ(queryString(h, "Odd [app]", "k=ey"), awkward);
  char out[8] = {};
  // Goes in as the room in the buffer, 8, and comes back as the size of the value, 5.
  ULONG cb = sizeof out;
  ASSERT_TRUE(PrfQueryProfileData(h, "Bin", "blob", out, &cb));
  EXPECT_EQ(cb, sizeof data);
  EXPECT_EQ(std::memcmp(out, data, sizeof data), 0);
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(h, "Bin", "blob", &size));
  EXPECT_EQ(size, sizeof data);
  EXPECT_EQ(queryString(h, "ZTCommon", "Missing", "dflt"), "dflt");
  EXPECT_EQ(queryString(h, "ZTCommon", "Missing", nullptr), "<none>");
  PrfCloseProfile(h);
}

TEST_F(Profiles, NumbersKeysListsAndDeletion) {
  HINI h = PrfOpenProfile(0, "D:\\APP.INI");
  ASSERT_NE(h, NULLHANDLE);
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit, so "+3x" is 3. Text without digits gives the default, 99, and a number too large for a
  // LONG is held at its maximum.
  const struct {
    const char* text;
    LONG value;
  } numbers[] = {{"42", 42}, {"  -7", -7}, {"+3x", 3}, {"abc", 99}, {"", 99}, {"99999999999", INT32_MAX}};
  for (const auto& n : numbers) {
    ASSERT_TRUE(PrfWriteProfileString(h, "Num", "k", n.text));
    EXPECT_EQ(PrfQueryProfileInt(h, "Num", "k", 99), n.value) << '"' << n.text << '"';
  }
  ASSERT_TRUE(PrfWriteProfileString(h, "Num", "second", "2"));
  char list[64];
  ULONG n = PrfQueryProfileString(h, "Num", nullptr, nullptr, list, sizeof list);
  // A null key lists the section's keys, each with its NUL, and a final NUL: 2 + 7 + 1 = 10.
  EXPECT_EQ(std::string(list, n), std::string("k\0second\0\0", 10));

  char small[4];
  // A buffer of one byte has room for the NUL alone, and that still counts as 1.
  EXPECT_EQ(PrfQueryProfileString(h, "Num", "second", "", small, 1), 1u);
  ASSERT_TRUE(PrfWriteProfileString(h, "Num", "long", "abcdefgh"));
  EXPECT_EQ(PrfQueryProfileString(h, "Num", "long", "", small, sizeof small), 4u);
  EXPECT_STREQ(small, "abc") << "cut to the buffer, with a NUL";

  // A null value deletes the key; a null key, further down, deletes the whole section.
  EXPECT_TRUE(PrfWriteProfileString(h, "Num", "k", nullptr));
  EXPECT_EQ(PrfQueryProfileInt(h, "Num", "k", -1), -1);
  EXPECT_FALSE(PrfWriteProfileString(h, "Num", "k", nullptr)) << "already gone";
  EXPECT_TRUE(PrfWriteProfileString(h, "Num", nullptr, nullptr));
  EXPECT_EQ(PrfQueryProfileInt(h, "Num", "second", -1), -1);
  PrfCloseProfile(h);

  // The file may be missing at opening, but its folder may not.
  EXPECT_EQ(PrfOpenProfile(0, "D:\\NODIR\\APP.INI"), NULLHANDLE);
  EXPECT_EQ(PrfOpenProfile(0, "Q:\\APP.INI"), NULLHANDLE);
  EXPECT_FALSE(PrfWriteProfileString(0x4242, "a", "b", "c")) << "not a profile handle";
}

TEST_F(Profiles, LinesThatCannotBeReadAreSkipped) {
  // The unclosed "[broken" does not start or end a section, so "last" still belongs to Good. The
  // escape \x4 has one hex digit too few, which drops that line and so yields the default.
  put(d() / "Old.ini",
      "; a comment\r\nstray=before any "
      "section\r\n[Good]\r\nkey=value\r\n[broken\r\nnoequals\r\nbad=\\x4\r\nlast=1\r\n");
  HINI h = PrfOpenProfile(0, "D:\\OLD.INI");
  ASSERT_NE(h, NULLHANDLE);
  EXPECT_EQ(queryString(h, "Good", "key"), "value");
  EXPECT_EQ(PrfQueryProfileInt(h, "Good", "last", 0), 1);
  EXPECT_EQ(queryString(h, "Good", "bad", "skipped"), "skipped");
  PrfCloseProfile(h);
}

TEST(SystemProfile, NationalDateValuesCanBeSet) {
  pm::prf::setNationalDate(".", 1);
  char sep[4] = {};
  PrfQueryProfileString(HINI_SYSTEMPROFILE, "PM_National", "sDate", "-", sep, sizeof sep);
  EXPECT_STREQ(sep, ".");
  EXPECT_EQ(PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_National", "iDate", 0), 1);
  EXPECT_EQ(PrfQueryProfileInt(HINI_PROFILE, "PM_National", "iDate", 0), 1) << "the user profile, then the system";
  EXPECT_FALSE(PrfCloseProfile(HINI_SYSTEMPROFILE));
  // The setting belongs to no handle and outlasts the test, so it is not left at the values tried
  // here.
  pm::prf::setNationalDate("/", 0);
}

}  // namespace
