/*
 * Inserts dialog pages into a notebook and asks the notebook, by message, what arrived. pageModule
 * registers a dialog template built in memory, pageProc notes the data handed to a new page, and
 * bookText reads a page's texts back. The module is freed only after the notebook with its pages
 * is destroyed, and the message queue goes last.
 */
#include <gtest/gtest.h>

#include <string>

#include "pm/resource_codec.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "zts.h"

namespace {

// Overwritten by each page that gets WM_INITDLG, so it must be checked before the next page is
// inserted.
PVOID g_pageData = nullptr;

MRESULT pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) g_pageData = mp2;
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

HMODULE pageModule() {
  namespace codec = pm::res::codec;
  pm::res::DialogTemplate page;
  page.id = 950;
  page.frame.windowClass = "FRAME";
  page.frame.text = "Page";
  page.frame.id = 950;
  page.frame.cx = 200;
  page.frame.cy = 100;
  page.frame.styleNames = {"WS_VISIBLE"};
  return pm::modules::registerModule("ZTTPAGES", {}, codec::buildBlob({{RT_DIALOG, 950, codec::encodeDialog(page)}}));
}

std::string bookText(HWND book, ULONG msg, ULONG pageId) {
  char text[64] = {};
  // The zeroed buffer makes a query that writes nothing come back as an empty text.
  BOOKTEXT query{text, sizeof text};
  WinSendMsg(book, msg, MPFROMLONG(pageId), MPFROMP(&query));
  return text;
}

TEST(NotebookPages, InsertedPagesGetTheirWindowTextsAndData) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_NE(hmq, NULLHANDLE);
  HMODULE hmod = pageModule();
  ASSERT_NE(hmod, NULLHANDLE);
  HWND book = WinCreateWindow(HWND_DESKTOP, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 400, 300, NULLHANDLE, HWND_TOP, 1,
                              nullptr, nullptr);
  ASSERT_NE(book, NULLHANDLE);

  int data = 0;
  HWND last = NULLHANDLE;
  ULONG lastId =
      ztsInsertPage(book, book, book, pageProc, hmod, 950, &data, 0x141, ZTS_PAGE_LAST, "Status one", "Last", &last);
  ASSERT_NE(lastId, 0u);
  EXPECT_EQ(g_pageData, &data) << "the page data arrives at WM_INITDLG";
  HWND first = NULLHANDLE;
  ULONG firstId =
      ztsInsertPageEx(book, book, book, pageProc, hmod, 950, nullptr, 0x181, ZTS_PAGE_FIRST, nullptr, "First", &first);
  ASSERT_NE(firstId, 0u);
  EXPECT_NE(first, last);

  // The page inserted second must be in front, because it was added with ZTS_PAGE_FIRST.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(0), MPFROM2SHORT(BKA_FIRST, 0))), firstId);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(lastId), MPFROMLONG(0))), last);
  EXPECT_EQ(bookText(book, BKM_QUERYTABTEXT, lastId), "Last");
  EXPECT_EQ(bookText(book, BKM_QUERYSTATUSLINETEXT, lastId), "Status one");

  // Starts with a value that is no null handle, so the check below proves that the failing call
  // clears it. The module holds dialog 950 only, hence 999 cannot be loaded.
  HWND none = 1234;
  EXPECT_EQ(ztsInsertPage(book, book, book, pageProc, hmod, 999, nullptr, 0x141, ZTS_PAGE_LAST, "", "", &none), 0u);
  EXPECT_EQ(none, NULLHANDLE);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, MPFROMLONG(0), MPFROMLONG(0))), 2u)
      << "a page whose dialog cannot be loaded is removed again";

  WinDestroyWindow(book);
  DosFreeModule(hmod);
  WinDestroyMsgQueue(hmq);
}

}  // namespace
