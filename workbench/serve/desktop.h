// What the served page sees and sends, between the thread that owns the
// windows and the web server's threads. The window thread publishes the scene
// and the journal; the web threads read them and queue input, and never call
// the window system: every input event and command is handed to the user
// driver and runs on the window thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve/scene.h"

namespace wb::serve {

using Json = scene::Json;

// What input validation needs to know of a window shown, taken from the scene.
struct ShownWindow {
  HWND top = 0;  // its top-level window
  std::string cls;
  long cx = 0;
  long cy = 0;
  long items = 0;  // list items, container records
  std::vector<ULONG> pages;
  std::vector<USHORT> menuItems;
  std::vector<ULONG> answers;  // a message box's buttons
  bool local = true;           // owned by the thread that serves the page
  std::thread::id thread;      // the thread that owns it (a designer's own thread, say)
};

// One input event from the page, checked against the scene it was aimed at.
struct InputEvent {
  // click, double-click, context-menu, key, type, choose, enter, page, menu, popup, box, close, thumb, wheel
  std::string kind;
  HWND window = 0;  // the control (or window) acted on
  HWND top = 0;
  bool local = true;       // the window belongs to the thread that serves the page
  std::thread::id thread;  // the thread that owns the window, where the input is done
  long x = 0;
  long y = 0;
  long index = 0;        // choose/enter/record: item; page: page id; menu/popup: item id; thumb: offset; wheel: notches
  bool vertical = true;  // thumb: the vertical bar
  std::string key;       // key: Enter, Tab, ... or one character
  std::string text;      // type
  USHORT modifiers = 0;  // KC_SHIFT | KC_CTRL | KC_ALT
};

inline constexpr std::size_t kMaxTypedText = 256;
inline constexpr long kMaxWheelNotches = 32;

class Desktop {
 public:
  // --- the window thread
  // `threads`: the thread that owns each top-level window of the document.
  void publish(const Json& document, std::string journal, const std::map<HWND, std::thread::id>& threads = {});
  void setCommandOutput(const std::string& command, const std::string& output, int status);
  void setBusy(const std::string& command);
  // The dialogs the page offers for the dialog command.
  void setDialogNames(std::vector<std::string> names);

  // --- the web threads
  // The whole scene; a page loads it first.
  std::string sceneText() const;
  // The scene as an event for a page that has already seen `sent` (window ->
  // change counter): the windows shown in order, and in full only those that
  // changed. Updates `sent`.
  std::string sceneUpdate(std::map<HWND, std::uint64_t>& sent) const;
  std::string statusText() const;  // journal, the command running and the last command's output
  std::uint64_t version() const;
  // Waits until the version passes `seen` or the time is up; false when it did not.
  bool waitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const;
  // Checks an input event against the scene: the error text (for a 400) or nothing.
  std::optional<std::string> validate(const Json& request, InputEvent& event) const;
  void stop();
  bool stopped() const;

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  Json scene_ = Json::object();
  std::map<HWND, ShownWindow> shown_;
  std::string journal_;
  std::vector<std::string> dialogs_;
  std::string busy_;
  std::string lastCommand_;
  std::string lastOutput_;
  int lastStatus_ = 0;
  std::uint64_t version_ = 0;
  bool stopped_ = false;
};

}  // namespace wb::serve
