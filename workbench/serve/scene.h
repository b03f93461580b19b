// The scene: what the window system shows, as a JSON document a page can
// draw. Every visible top-level window with its children: class, rectangle in
// pixels (the platform's bottom-left origin, relative to the parent), text
// and mnemonic, the style bits that change the look, enabled, focus, default
// button, presentation colours and font, and each control kind's state.
//
// Built on the thread that owns the windows (it sends the controls their own
// query messages); the document is plain data afterwards and may be handed to
// any thread.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pm/win.h"

namespace wb::scene {

using Json = nlohmann::ordered_json;

inline constexpr int kSceneVersion = 1;

// One window and everything inside it.
Json describeWindow(HWND hwnd);

// The visible top-level windows, bottom first, each with its change counter;
// `changed` the windows whose description differs from the last build.
struct Build {
  Json document;  // {"version", "focus", "modal", "windows": [...]}
  std::vector<HWND> changed;
};

// Keeps the last description of each window, so that every build tells which
// windows changed; the counter of a window grows by one with each change.
class Tracker {
 public:
  Build build();
  std::uint64_t counter(HWND hwnd) const;

 private:
  struct Seen {
    std::string text;
    std::uint64_t counter = 0;
  };
  std::map<HWND, Seen> seen_;
};

// The mnemonic of a text: the character behind the first "~", "" when none.
std::string mnemonic(const std::string& text);

}  // namespace wb::scene
