// Input from the page reaches a window of another thread (a designer's main
// window) on the thread that owns it, through the serve delivery and the user
// driver, whether or not that window runs a modal loop there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "pm/driver.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "serve/deliver.h"
#include "serve/desktop.h"
#include "serve/pump.h"

namespace {

using wb::serve::Json;

constexpr USHORT kField = 1;
constexpr USHORT kButton = 2;

std::atomic<int> commands{0};

MRESULT mainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == kButton) {
    ++commands;
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A thread of its own with a main window that is not modal: a frame whose
// client holds an entry field and a push button, served by a plain message
// loop (or, with `modal`, by the frame's modal loop as a designer's dialog).
class WindowThread {
 public:
  explicit WindowThread(bool modal) : modal_(modal) {
    std::promise<void> ready;
    auto shown = ready.get_future();
    thread_ = std::thread([this, modal, &ready] { run(modal, ready); });
    shown.wait();
  }
  ~WindowThread() {
    if (modal_)
      pm::driver::answerMessageBox(MBID_OK, thread_.get_id());
    else
      WinPostMsg(frame_, WM_QUIT, nullptr, nullptr);
    thread_.join();
  }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  HWND frame() const { return frame_; }
  HWND field() const { return WinWindowFromID(client_, kField); }
  HWND button() const { return WinWindowFromID(client_, kButton); }

 private:
  void run(bool modal, std::promise<void>& ready) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "ZTDeliverMain", mainProc, 0, 0);
    ULONG flCreate = FCF_TITLEBAR;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, "ZTDeliverMain", "Designer", 0, NULLHANDLE, 0, &client_);
    WinSetWindowPos(frame_, 0, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(client_, 0, 0, 0, 300, 180, SWP_MOVE | SWP_SIZE);
    WinShowWindow(client_, TRUE);
    WinCreateWindow(client_, WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP, 10, 100, 200, 20, client_, HWND_TOP, kField,
                    nullptr, nullptr);
    WinCreateWindow(client_, WC_BUTTON, "~Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 10, 80, 30, client_,
                    HWND_TOP, kButton, nullptr, nullptr);
    WinShowWindow(frame_, TRUE);
    ready.set_value();
    if (modal) {
      // A frame that is no dialog has no modal loop of its own: a message box
      // over it stands for the designer's nested dialog.
      WinMessageBox(HWND_DESKTOP, frame_, "Saved.", "Designer", 0, MB_OK);
    } else {
      QMSG qmsg{};
      while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    }
    WinDestroyWindow(frame_);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }

  bool modal_;
  std::thread thread_;
  HWND frame_ = NULLHANDLE;
  HWND client_ = NULLHANDLE;
};

const Json* findWindow(const Json& w, HWND hwnd) {
  if (w["hwnd"] == hwnd) return &w;
  for (const auto& child : w["children"])
    if (const Json* found = findWindow(child, hwnd)) return found;
  return nullptr;
}

class DeliverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!hab) {
      hab = WinInitialize(0);
      WinCreateMsgQueue(hab, 0);
    }
  }
  void SetUp() override {
    commands = 0;
    pump_.onScene([this](const Json& document, std::string journal, const std::map<HWND, std::thread::id>& threads) {
      desktop_.publish(document, std::move(journal), threads);
    });
  }

  // The scene as the page sees it now.
  Json scene() {
    pump_.refresh();
    return Json::parse(desktop_.sceneText());
  }
  const Json* shown(const Json& document, HWND hwnd) {
    for (const auto& w : document["windows"])
      if (const Json* found = findWindow(w, hwnd)) return found;
    return nullptr;
  }
  // Sends one request as the page does and waits (bounded) until the owning
  // thread did it: nothing, or why it was not done (the text of a 400 first).
  std::optional<std::string> send(const Json& request) {
    scene();
    wb::serve::InputEvent event;
    if (auto refused = desktop_.validate(request, event)) return "refused: " + *refused;
    auto done = std::make_shared<std::promise<std::optional<std::string>>>();
    auto result = done->get_future();
    wb::serve::queueInput(event, std::this_thread::get_id(),
                          [done](const std::optional<std::string>& outcome) { done->set_value(outcome); });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "never delivered";
    return result.get();
  }

  static inline HAB hab = 0;
  // The message box of a test waits for the person (the test) as long as it needs.
  pm::driver::Session session_{[](const std::string& failure) { ADD_FAILURE() << failure; },
                               pm::driver::Options{std::chrono::minutes(1), std::chrono::seconds(10)}};
  wb::serve::Desktop desktop_;
  wb::serve::Pump pump_{hab, {}};
};

TEST_F(DeliverTest, ClicksAndKeysReachAMainWindowThatIsNotModalOnItsOwnThread) {
  WindowThread designer(false);
  Json before = scene();
  ASSERT_NE(shown(before, designer.frame()), nullptr);
  EXPECT_FALSE((*shown(before, designer.frame()))["local"].get<bool>());

  EXPECT_EQ(send({{"kind", "click"}, {"window", designer.button()}, {"x", 5}, {"y", 5}}), std::nullopt);
  EXPECT_EQ(commands, 1) << "the button's command reached the window's procedure";

  EXPECT_EQ(send({{"kind", "click"}, {"window", designer.field()}, {"x", 5}, {"y", 5}}), std::nullopt);
  const Json focused = scene();
  EXPECT_EQ(focused["focus"], designer.field()) << "keys go to the focus of the thread showing the top window";
  EXPECT_TRUE((*shown(focused, designer.field()))["focus"].get<bool>());

  EXPECT_EQ(send({{"kind", "type"}, {"window", designer.field()}, {"text", "ABC"}}), std::nullopt);
  EXPECT_EQ(send({{"kind", "key"}, {"window", designer.field()}, {"key", "Backspace"}}), std::nullopt);
  EXPECT_EQ((*shown(scene(), designer.field()))["text"], "AB");

  EXPECT_EQ(send({{"kind", "close"}, {"window", designer.field()}}),
            "refused: only a top-level frame window is closed");
}

TEST_F(DeliverTest, AMainWindowUnderAModalWindowOfItsThreadTakesNoClick) {
  WindowThread designer(true);
  // The message box's loop waits for the person; the frame below it takes no input.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (WinIsWindowEnabled(designer.frame()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(WinIsWindowEnabled(designer.frame()));
  EXPECT_EQ(send({{"kind", "click"}, {"window", designer.button()}, {"x", 5}, {"y", 5}}),
            "the window is hidden or disabled");
  EXPECT_EQ(commands, 0);
}

// The page aimed at a designer's window whose thread then ended: the input
// is answered at once and nothing stays queued for the thread.
TEST_F(DeliverTest, InputForAWindowWhoseThreadHasEndedIsNotLeftQueued) {
  wb::serve::InputEvent event;
  {
    WindowThread designer(false);
    scene();
    const Json click = {{"kind", "click"}, {"window", designer.button()}, {"x", 5}, {"y", 5}};
    ASSERT_FALSE(desktop_.validate(click, event).has_value());
  }
  ASSERT_FALSE(event.local);
  std::optional<std::string> outcome;
  bool answered = false;
  wb::serve::queueInput(event, std::this_thread::get_id(), [&](const std::optional<std::string>& o) {
    answered = true;
    outcome = o;
  });
  EXPECT_TRUE(answered);
  EXPECT_EQ(outcome, "the window is gone");
  EXPECT_EQ(pm::driver::pendingScripts(event.thread), 0u);
  EXPECT_EQ(commands, 0);
}

}  // namespace
