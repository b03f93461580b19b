// A window of the serving thread that looks at the window system a few times
// a second, in every loop of that thread (modal ones too): builds the scene
// and the journal and hands them on, and ends the thread's loop when asked to.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <thread>

#include "serve/scene.h"

namespace wb::serve {

class Pump {
 public:
  using StopTest = std::function<bool()>;
  // The scene, the journal and the thread that owns each top-level window.
  using SceneHandler = std::function<void(const scene::Json& document, std::string journal,
                                          const std::map<HWND, std::thread::id>& threads)>;

  Pump(HAB hab, StopTest stop);
  ~Pump();
  Pump(const Pump&) = delete;
  Pump& operator=(const Pump&) = delete;

  HWND hwnd() const { return hwnd_; }
  void onScene(SceneHandler handler) { handler_ = std::move(handler); }
  // Builds the scene now and hands it on.
  void refresh();

 private:
  static MRESULT procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

  HAB hab_;
  HWND hwnd_ = NULLHANDLE;
  StopTest stop_;
  SceneHandler handler_;
  scene::Tracker tracker_;
  bool quitPosted_ = false;
};

}  // namespace wb::serve
