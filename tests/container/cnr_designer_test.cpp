// The Container Designer on threads of its own, as the workbench starts it:
// two designers at once, each with its own object, and a designer whose
// instance block cannot be allocated.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "container/model/cnr_model.h"
#include "container/model/cnr_messages.h"
#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/driver_controls.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "testsupport/container_files.h"
#include "testsupport/workbench_fixture.h"
#include "zts.h"
#include "ztsn.h"

namespace {

using pm::driver::Window;

// launch() looks its class up by the extension CNR, so the Class Container section must keep that
// entry. The drive letters must match the W: paths used in the test.
const char kIni[] =
    "[Workbench]\nDrive=W\nTempDrive=T\nWorkingDir=W:\\\nHelpPath=W:\\HELP\n"
    "\n[Class Container]\nModule=ZTCNR\nExtension=CNR\nDirectories=W:\\\n"
    "\n[Class Menu]\nExtension=MNU\n\n[Class Data Object]\nExtension=DOB\n\n[Class Process]\nExtension=PRC\n";

// receiverProc adds to `ends` and waitForEnds() reads its size, both under the mutex.
struct Received {
  std::mutex mutex;
  std::vector<std::string> ends;
};
// A window procedure is a plain function without access to the fixture, so this points to the
// running test's record. While it is null, the messages fall through to the default procedure.
Received* received = nullptr;

MRESULT receiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (received && (msg == UM_DESIGNER_END || msg == UM_FILE_SAVED)) {
    // The name arrives as an atom in the system table, and the receiver has to delete it or it
    // would stay there. This holds for both messages, though only an end is recorded. Atom 0 gives
    // an empty name but still counts as an end.
    ATOM atom = static_cast<ATOM>(LONGFROMMP(mp1));
    char name[300] = {};
    if (atom) {
      WinQueryAtomName(WinQuerySystemAtomTable(), atom, name, sizeof name);
      WinDeleteAtom(WinQuerySystemAtomTable(), atom);
    }
    if (msg == UM_DESIGNER_END) {
      std::lock_guard lock(received->mutex);
      received->ends.push_back(name);
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class CnrDesigner : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::dos::resetDrives();
    zttest::writeFile(folder_.path() / "VORN.INI", kIni);
    std::filesystem::create_directories(folder_.path() / "HELP");
    for (const char* lib : {"ZTCMN.HLP", "ZTCNR.HLP"}) zttest::writeFile(folder_.path() / "HELP" / lib, "help");
    // The files above must exist by now because opening the workbench reads them. A failure here
    // skips the test body, but TearDown still runs.
    ASSERT_EQ(ztsOpenWorkbench(folder_.path().c_str()), 0) << ztsLastConfigError();
    pm::win::setHelpPath("W:\\HELP");
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinRegisterClass(hab_, "CNRTESTRECEIVER", receiverProc, 0, 0);
    workbench_ = WinCreateWindow(HWND_DESKTOP, "CNRTESTRECEIVER", "Workbench", WS_VISIBLE, 0, 0, 640, 480, NULLHANDLE,
                                 HWND_TOP, 1, nullptr, nullptr);
    received = &received_;
    // A problem the driver session reports becomes a failure of the running test.
    session_ = std::make_unique<pm::driver::Session>([](const std::string& m) { ADD_FAILURE() << m; });
  }
  void TearDown() override {
    // The session goes first, then the record is unhooked, so messages sent while the window is
    // destroyed no longer reach it.
    session_.reset();
    received = nullptr;
    WinDestroyWindow(workbench_);
    WinDestroyMsgQueue(hmq_);
    ztsCloseWorkbench();
    pm::dos::resetDrives();
  }

  bool launch(const std::string& file) {
    DesignerLaunch b{};
    // Both handles name the receiver window, since waitForEnds() can only count ends that arrive
    // there.
    b.hwndNotify = workbench_;
    b.hwndWorkbench = workbench_;
    b.hab = hab_;
    b.cLinkage = 'E';
    b.ulOpenMode = ZTSN_OPEN_FILE;
    ztSetField(b.szFileName, std::string_view(file));
    b.sClassIndex = static_cast<SHORT>(ztsClassIndexByExtension("CNR"));
    return ztsnLaunchDesigner(b.sClassIndex, &b, nullptr) != 0;
  }

  // Waiting has to pump messages: the receiver window belongs to this thread, so its procedure
  // runs only while this thread fetches messages. Sleeping through the wait would leave the count
  // unchanged.
  void waitForEnds(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    QMSG qmsg{};
    auto done = [&] {
      std::lock_guard lock(received_.mutex);
      return received_.ends.size() >= count;
    };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab_, &qmsg);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed ASSERT leaves only this helper; the test goes on with its own checks. On success
    // the messages still queued are dispatched before returning.
    ASSERT_TRUE(done()) << "the designers never ended";
    while (WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &qmsg);
  }

  // The information block is the caller's to free, which is done once the path has been turned
  // into a host path. A temporary directory that does not exist counts as zero files.
  static std::size_t temporaryFiles() {
    PZTSDLLINFO dll = nullptr;
    if (ztsGetDllInfo(1, &dll) != 0) return 0;
    auto host = pm::dos::hostPath(dll->szTempDir);
    DosFreeMem(dll);
    std::size_t count = 0;
    if (host && std::filesystem::exists(*host))
      for (const auto& entry : std::filesystem::directory_iterator(*host)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }

  // "?" stands for a file that could not be opened or read, so the comparison fails with a value
  // that shows why.
  static std::string frameTitle(const std::string& path) {
    DBLHANDLE hdbl = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
    ObjHead head{};
    Container cnr{};
    std::string title = hdbl && CnrReadObject(hdbl, &head, &cnr) == CNR_READ_OK ? cnr.szFrameWindowTitle : "?";
    if (hdbl) dblClose(hdbl);
    return title;
  }

  zttest::TempFolder folder_;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  HWND workbench_ = NULLHANDLE;
  Received received_;
  std::unique_ptr<pm::driver::Session> session_;
};

// Each designer types its own file's name as the frame title and saves:
// neither object takes the other's edit.
TEST_F(CnrDesigner, TwoDesignersAtOnceKeepTheirOwnObjects) {
  for (const char* name : {"ONE", "TWO"}) cnrfixture::writeContainerFile(std::string("W:\\") + name + ".CNR", {});
  auto edit = [](Window& dlg) {
    // The name is cut from between the bracket and the first dot: a title ending in "(ONE.CNR)"
    // gives ONE. One handler can thus serve either designer without being told which it got.
    std::string title = dlg.title();
    std::string name = title.substr(title.find('(') + 1);
    name = name.substr(0, name.find('.'));
    HWND book = WinWindowFromID(dlg.hwnd(), CNR_ID_NOTEBOOK);
    pm::driver::turnPageByTab(book, "General");
    // The controls sit on the page's own window, not on the dialog, so the top page's id is
    // fetched first and then the window behind it.
    ULONG top = LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0)));
    Window page(static_cast<HWND>(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(top), nullptr))));
    page.focus(CNR_ID_GEN_TITLE);
    page.type(name + " title");
    // Saved before closing, because the checks read the title back from the file.
    pm::driver::pickMenuItem(dlg.hwnd(), CNR_MID_SAVE);
    dlg.close();
  };
  // Registered once for each designer and before either launch, so a handler is waiting when a
  // dialog opens. kAnyThread is needed because the designers do not run on the test's thread.
  pm::driver::onDialog(CNR_DLG_DESIGNER, edit, pm::driver::kAnyThread);
  pm::driver::onDialog(CNR_DLG_DESIGNER, edit, pm::driver::kAnyThread);
  ASSERT_TRUE(launch("W:\\ONE.CNR"));
  // Started without waiting for the first to end, so that both can be open at the same time.
  ASSERT_TRUE(launch("W:\\TWO.CNR"));
  waitForEnds(2);
  EXPECT_EQ(frameTitle("W:\\ONE.CNR"), "ONE title");
  EXPECT_EQ(frameTitle("W:\\TWO.CNR"), "TWO title");
  EXPECT_EQ(temporaryFiles(), 0u) << "no temporary file is left";
}

}  // namespace
