// The host's main window reads and deletes the atoms the designers send it
// with UM_DESIGNER_END and post with UM_FILE_SAVED, and journals them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/cli_runner.h"
#include "host.h"
#include "pm/driver.h"
#include "pm/win.h"
#include "ztsn.h"

namespace {

TEST(HostAtoms, TheMainWindowJournalsAndDeletesTheAtomsItReceives) {
  wbtest::SampleWorkbench sample(false);
  std::string reason;
  auto host = wb::Host::open(sample.folder().string(), &reason);
  ASSERT_TRUE(host) << reason;
  // Emptied after the host has opened, so that the three notes counted at the end can come only
  // from the messages below.
  pm::driver::clearJournal();
  const HATOMTBL table = WinQuerySystemAtomTable();
  // Both atoms go into the system atom table, and each add counts as one use.
  const ATOM ended = WinAddAtom(table, "E#W:\\OBJECTS\\MAIN.CNR");
  const ATOM saved = WinAddAtom(table, "W:\\OBJECTS\\ORDERS.CNR");
  ASSERT_NE(ended, 0u);
  ASSERT_NE(saved, 0u);

  // Posted first but received last: a posted message waits in the queue, while WinSendMsg calls
  // the window procedure at once. The expected order is therefore ended, ended without an atom,
  // saved.
  WinPostMsg(host->mainWindow(), UM_FILE_SAVED, MPFROMLONG(saved), nullptr);
  WinSendMsg(host->mainWindow(), UM_DESIGNER_END, MPFROMLONG(ended), nullptr);
  WinSendMsg(host->mainWindow(), UM_DESIGNER_END, nullptr, nullptr);  // ended without saving
  QMSG qmsg{};
  // WinPeekMsg returns FALSE once the queue is empty, so the loop ends where WinGetMsg would wait.
  while (WinPeekMsg(host->anchorBlock(), &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
    WinDispatchMsg(host->anchorBlock(), &qmsg);

  const auto& got = host->atomMessages();
  // The message with atom 0 is recorded too, with no text to look up.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].msg, UM_DESIGNER_END);
  EXPECT_EQ(got[0].text, "E#W:\\OBJECTS\\MAIN.CNR");
  EXPECT_EQ(got[1].atom, 0u);
  EXPECT_EQ(got[2].msg, UM_FILE_SAVED);
  EXPECT_EQ(got[2].text, "W:\\OBJECTS\\ORDERS.CNR");
  // The atom table is back where it was.
  EXPECT_EQ(WinQueryAtomUsage(table, ended), 0u);
  // One add and one delete by the receiver bring the use count back to zero.
  EXPECT_EQ(WinQueryAtomUsage(table, saved), 0u);
  EXPECT_EQ(WinFindAtom(table, "E#W:\\OBJECTS\\MAIN.CNR"), 0u);

  const auto notes = pm::driver::notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].kind, "atom");
  EXPECT_EQ(std::get<long long>(notes[0].fields[0].value), UM_DESIGNER_END);
  EXPECT_EQ(std::get<std::string>(notes[0].fields[2].value), "E#W:\\OBJECTS\\MAIN.CNR");
}

}  // namespace
