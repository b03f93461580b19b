/*
 * Exercises the object profile as a notebook page and as a modal dialog, both started through
 * ztGetProfileFunc with a ProfileBlock that carries texts in and results out. The page stays alive
 * after the call, so it is driven by clicks and queried with messages; the dialog is over when the
 * call returns, so its handler is registered first. The time functions are tested on their own,
 * with parseTimeText and expectedText converting between texts and seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "testsupport/dialog_env.h"
#include "pages/profile.h"

namespace {

using pm::driver::Window;

// Seconds since the epoch of an asctime-layout text in local time.
time_t parseTimeText(const std::string& text) {
  // The weekday is read but not used, and a text that does not yield all seven fields gives -1.
  std::tm t{};
  char day[4], month[4];
  int mday, h, m, s, y;
  // %3s writes at most three characters and a terminator, which fills day and month exactly.
  if (std::sscanf(text.c_str(), "%3s %3s %d %d:%d:%d %d", day, month, &mday, &h, &m, &s, &y) != 7) return -1;
  static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Each name takes three letters, so Mar at offset 6 becomes month 2, counted from 0 as tm wants.
  t.tm_mon = static_cast<int>(months.find(month) / 3);
  t.tm_mday = mday;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_year = y - 1900;
  // Lets mktime work out daylight saving for that date, so summer times do not come out an hour
  // off.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

std::string expectedText(time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  // %e pads a one-digit day with a blank, as asctime does; %d would give 06 for the sixth.
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

class ProfileTest : public dlgtest::DialogTest {
 protected:
  // Mode 0 makes the notebook page and PROFILE_MODE_DIALOG runs the modal dialog; both start from
  // the same texts.
  ProfileBlock block(ULONG mode) {
    ProfileBlock b{};
    b.hwndOwner = owner_;
    b.ulMode = mode;
    std::strcpy(b.szTitle, "Profile - MAIN.CNR");
    std::strcpy(b.szObjectFile, "W:\\CNR\\ALPHA.CNR");
    std::strcpy(b.szDescription, "Main container");
    std::strcpy(b.szAuthor, "Ann");
    std::strcpy(b.szUserVersionID, "1.2");
    std::strcpy(b.szCreationTime, "Mon Jan  6 10:00:00 2025");
    std::strcpy(b.szModificationTime, "Tue Jan  7 11:30:02 2025");
    return b;
  }
};

TEST_F(ProfileTest, TimeTextsHaveTheAsctimeLayout) {
  char created[PROFILE_TIME_TEXT];
  time_t before = std::time(nullptr);
  ztSetObjHeadCreateTime(created);
  time_t after = std::time(nullptr);
  ASSERT_EQ(std::strlen(created), 24u) << created;
  time_t shown = parseTimeText(created);
  EXPECT_GE(shown, before - 40) << "the creation time lies 40 seconds back";
  EXPECT_LE(shown, after - 40);
  // Comparing the whole text also covers the weekday and the padding, which parseTimeText ignores.
  EXPECT_EQ(created, expectedText(shown));

  // A file written at an even second (the file system keeps two-second steps).
  time_t written = parseTimeText("Sat Mar  1 08:05:06 2025");
  auto host = hostFolder() / "CNR" / "ALPHA.CNR";
  // The file clock may have another epoch than the system clock, so the distance from now is
  // carried over instead of the time itself. The moment between the two now() calls puts the stamp
  // slightly after 08:05:06, normally still within that second.
  auto sinceWrite = std::chrono::system_clock::from_time_t(written) - std::chrono::system_clock::now();
  std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now() + sinceWrite);
  char modified[PROFILE_TIME_TEXT] = {};
  ASSERT_EQ(ztSetObjHeadModTime(modified, "W:\\CNR\\ALPHA.CNR"), 0);
  EXPECT_STREQ(modified, "Sat Mar  1 08:05:06 2025");

  // Filled beforehand to show that a failed call leaves the buffer alone.
  char untouched[PROFILE_TIME_TEXT] = "unchanged";
  EXPECT_EQ(ztSetObjHeadModTime(untouched, "W:\\CNR\\GHOST.CNR"), -1);
  EXPECT_STREQ(untouched, "unchanged");
}

TEST_F(ProfileTest, ThePageIsTheFirstPageAndResetAndDefaultWork) {
  HWND book =
      WinCreateWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 400, 300, owner_, HWND_TOP, 77, nullptr, nullptr);
  ASSERT_NE(book, NULLHANDLE);
  // An existing page is needed to show that the profile page goes in front of it.
  WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR, BKA_LAST));
  ProfileBlock b = block(0);
  b.hwndNotebook = book;
  std::strcpy(b.szStatusText, "Object profile");
  std::strcpy(b.szTabText, "~Profile");
  ASSERT_EQ(ztGetProfileFunc(&b), 0);
  ASSERT_NE(b.ulPageId, 0u);
  auto pages = pm::driver::pages(book);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].id, b.ulPageId);
  EXPECT_EQ(pages[0].window, b.hwndPage);
  EXPECT_EQ(pages[0].style, PROFILE_PAGE_STYLE);
  EXPECT_EQ(pages[0].tabText, "~Profile");
  EXPECT_EQ(pages[0].statusText, "Object profile");
  EXPECT_NE(b.hwndHelp, NULLHANDLE);
  EXPECT_EQ(b.ulHelpPanel, static_cast<ULONG>(HLP_PROFILE_PAGE));
  EXPECT_STREQ(b.szHelpLibrary, "ZTCMN.HLP");

  pm::driver::turnPage(book, b.ulPageId);
  Window page(b.hwndPage);
  EXPECT_EQ(page.text(IDE_PROFILE_DESCRIPTION), "Main container");
  EXPECT_EQ(page.text(IDE_PROFILE_MODIFIED), "Tue Jan  7 11:30:02 2025");
  ProfileBlock seen{};
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&seen), nullptr);
  EXPECT_EQ(seen.fChanged, 0u) << "showing the texts is no change";

  page.typeInto(IDE_PROFILE_AUTHOR, "e");
  // Typed text is appended: 1.2 takes three of the 63 places, so 60 of the 70 nines fit.
  page.typeInto(IDE_PROFILE_VERSION, std::string(70, '9'));
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&seen), nullptr);
  EXPECT_EQ(seen.fChanged, 1u);
  EXPECT_STREQ(seen.szAuthor, "Anne");
  EXPECT_EQ(std::string(seen.szUserVersionID), "1.2" + std::string(60, '9')) << "63 characters at most";
  EXPECT_STREQ(seen.szCreationTime, "Mon Jan  6 10:00:00 2025");

  page.click(IDB_PROFILE_RESET);
  EXPECT_EQ(page.text(IDE_PROFILE_AUTHOR), "Ann");
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&seen), nullptr);
  EXPECT_EQ(seen.fChanged, 0u);

  // Default differs from Reset: it empties the editable texts rather than restoring the ones
  // passed in.
  page.click(IDB_PROFILE_DEFAULT);
  for (USHORT id : {IDE_PROFILE_DESCRIPTION, IDE_PROFILE_AUTHOR, IDE_PROFILE_VERSION, IDE_PROFILE_MODIFIED})
    EXPECT_EQ(page.text(id), "") << id;
  EXPECT_EQ(page.text(IDE_PROFILE_CREATED), "Mon Jan  6 10:00:00 2025") << "Default keeps the creation time";

  // The designer's messages for the two times.
  WinSendMsg(b.hwndPage, UM_PROFILE_SETMODIFIED, nullptr, nullptr);
  char text[64] = {};
  WinSendMsg(b.hwndPage, UM_PROFILE_GETMODIFIED, MPFROMP(text), nullptr);
  EXPECT_EQ(std::strlen(text), 24u) << "the object file's time";
  WinSendMsg(b.hwndPage, UM_PROFILE_CLEARMODIFIED, nullptr, nullptr);
  EXPECT_EQ(page.text(IDE_PROFILE_MODIFIED), "");
  // Changing b after the page was made still reaches the page, which looks up the path when the
  // message comes; b therefore has to outlive the page.
  std::strcpy(b.szObjectFile, "W:\\CNR\\GHOST.CNR");
  WinSendMsg(b.hwndPage, UM_PROFILE_SETMODIFIED, nullptr, nullptr);
  EXPECT_EQ(page.text(IDE_PROFILE_MODIFIED), "") << "nothing for a missing file";
  time_t before = std::time(nullptr);
  WinSendMsg(b.hwndPage, UM_PROFILE_SETCREATED, nullptr, nullptr);
  WinSendMsg(b.hwndPage, UM_PROFILE_GETCREATED, MPFROMP(text), nullptr);
  EXPECT_GE(parseTimeText(text), before - 41);
  EXPECT_LE(parseTimeText(text), std::time(nullptr) - 40);
  WinDestroyWindow(book);
}

TEST_F(ProfileTest, TheDialogStoresOnOkOnly) {
  ProfileBlock b = block(PROFILE_MODE_DIALOG);
  pm::driver::onDialog(DLG_PROFILE, [](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Profile - MAIN.CNR");
    dlg.typeInto(IDE_PROFILE_DESCRIPTION, " v2");
    dlg.click(IDB_PROFILE_OK);
  });
  ASSERT_EQ(ztGetProfileFunc(&b), 0);
  EXPECT_EQ(b.usResult, 1);
  EXPECT_STREQ(b.szDescription, "Main container v2");
  EXPECT_EQ(b.fChanged, 1u);

  struct Case {
    const char* how;
    std::function<void(Window&)> leave;
  };
  for (const Case& c : {Case{"Cancel", [](Window& d) { d.click(IDB_PROFILE_CANCEL); }},
                        Case{"Esc", [](Window& d) { d.escape(); }}, Case{"Close", [](Window& d) { d.close(); }}}) {
    ProfileBlock kept = block(PROFILE_MODE_DIALOG);
    // Neither 0 nor 1, so the 0 checked below must have been written by the call.
    kept.usResult = 7;
    pm::driver::onDialog(DLG_PROFILE, [&](Window& dlg) {
      // Gives the dialog an edit to throw away; without it the author would stay Ann even if
      // leaving did store the texts.
      dlg.typeInto(IDE_PROFILE_AUTHOR, "xyz");
      c.leave(dlg);
    });
    ASSERT_EQ(ztGetProfileFunc(&kept), 0) << c.how;
    EXPECT_EQ(kept.usResult, 0) << c.how;
    EXPECT_STREQ(kept.szAuthor, "Ann") << c.how;
  }
}

TEST_F(ProfileTest, DialogHelpShowsItsPanelFromTheHelpButton) {
  ProfileBlock b = block(PROFILE_MODE_DIALOG);
  pm::driver::onDialog(DLG_PROFILE, [](Window& dlg) {
    dlg.click(IDB_PROFILE_HELP);
    // Help leaves the dialog open, so it still has to be ended by a button.
    dlg.click(IDB_PROFILE_CANCEL);
  });
  ASSERT_EQ(ztGetProfileFunc(&b), 0);
  auto help = pm::driver::helpRequests();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().panel, static_cast<ULONG>(HLP_PROFILE_DIALOG));
  EXPECT_EQ(b.hwndHelp, NULLHANDLE) << "the help instance ends with the dialog";
}

TEST_F(ProfileTest, WithoutAHelpLibraryTheDialogSaysSoAndStillRuns) {
  // With an empty search path the help library is not found, which brings up the message box
  // checked below.
  pm::win::setHelpPath("");
  ProfileBlock b = block(PROFILE_MODE_DIALOG);
  // Queued before the call, as the box comes up while ztGetProfileFunc is running.
  pm::driver::answerMessageBox(MBID_OK);
  pm::driver::onDialog(DLG_PROFILE, [](Window& dlg) { dlg.click(IDB_PROFILE_OK); });
  ASSERT_EQ(ztGetProfileFunc(&b), 0);
  EXPECT_EQ(b.usResult, 1);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "No help is available.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Profile Help");
}

}  // namespace
