// What the web threads see of the scene: only the windows that changed are
// sent again, and input is checked against what is shown.
#include <gtest/gtest.h>

#include "serve/desktop.h"

namespace {

using wb::serve::Json;

// Builds a window description of fixed size, 100 by 50 pixels, so the click cases below have known
// limits: x from 0 to 99 and y from 0 to 49. The class is FRAME until a caller overwrites it.
Json window(HWND hwnd, std::uint64_t changes, Json children = Json::array()) {
  return {{"hwnd", hwnd},
          {"class", "FRAME"},
          {"rect", {{"x", 0}, {"y", 0}, {"cx", 100}, {"cy", 50}}},
          {"changes", changes},
          {"children", std::move(children)}};
}

// Turns a window with counter 1 into a list box, so that items sets the valid choices: indexes 0
// to items - 1.
Json list(HWND hwnd, int items) {
  Json w = window(hwnd, 1);
  w["class"] = "LISTBOX";
  w["items"] = Json::array();
  for (int i = 0; i < items; ++i) w["items"].push_back("item");
  return w;
}

TEST(Desktop, AnUpdateCarriesOnlyTheWindowsWhoseCounterMoved) {
  wb::serve::Desktop desktop;
  desktop.publish({{"version", 1}, {"windows", {window(10, 1), window(20, 1)}}}, "");
  // Stands for what one reader already has. It is empty before the first call, so both windows are
  // sent; that call fills it in, which is why the second one, with no publish between, sends none.
  std::map<HWND, std::uint64_t> sent;
  auto first = Json::parse(desktop.sceneUpdate(sent));
  EXPECT_EQ(first["order"], Json({10, 20}));
  EXPECT_EQ(first["windows"].size(), 2u);
  EXPECT_EQ(Json::parse(desktop.sceneUpdate(sent))["windows"].size(), 0u);
  // Window 20 moves from 1 to 2 and window 10 is missing, so the new order must drop 10 and 20 is
  // the one window sent.
  desktop.publish({{"version", 1}, {"windows", {window(20, 2)}}}, "");
  auto next = Json::parse(desktop.sceneUpdate(sent));
  EXPECT_EQ(next["order"], Json({20}));
  ASSERT_EQ(next["windows"].size(), 1u);
  EXPECT_EQ(next["windows"][0]["changes"], 2);
}

TEST(Desktop, InputIsCheckedAgainstWhatIsShown) {
  wb::serve::Desktop desktop;
  Json cnr = window(13, 1);
  cnr["class"] = "CONTAINER";
  // Frame 10 holds list box 11, with items 0 to 2, and container 13. There is no window 12, which
  // one case relies on.
  desktop.publish({{"version", 1}, {"windows", {window(10, 1, {list(11, 3), cnr})}}}, "");
  // The second member says whether the request must be accepted. Wrong JSON types must be refused
  // as well as bad numbers: a window given as the text "11", 1.5 notches, or an array in place of
  // an object.
  const std::pair<Json, bool> cases[] = {
      {{{"kind", "click"}, {"window", 11}, {"x", 99}, {"y", 49}}, true},
      {{{"kind", "click"}, {"window", 11}, {"x", 100}, {"y", 0}}, false},
      {{{"kind", "click"}, {"window", 11}, {"x", -1}, {"y", 0}}, false},
      {{{"kind", "click"}, {"window", 12}, {"x", 1}, {"y", 1}}, false},
      {{{"kind", "click"}, {"window", "11"}, {"x", 1}, {"y", 1}}, false},
      {{{"kind", "choose"}, {"window", 11}, {"index", 2}}, true},
      {{{"kind", "choose"}, {"window", 11}, {"index", 3}}, false},
      {{{"kind", "key"}, {"window", 10}, {"key", "Shift+Tab"}}, true},
      {{{"kind", "key"}, {"window", 10}, {"key", "Enter\nclick 1"}}, false},
      {{{"kind", "key"}, {"window", 10}, {"key", "Hyper+A"}}, false},
      {{{"kind", "type"}, {"window", 10}, {"text", "MAIN.ICO"}}, true},
      {{{"kind", "type"}, {"window", 10}, {"text", std::string(257, 'x')}}, false},
      {{{"kind", "type"}, {"window", 10}, {"text", "\xE2\x82\xAC"}}, false},
      {{{"kind", "box"}, {"window", 10}, {"index", 1}}, false},
      {{{"kind", "popup"}, {"index", 1}}, false},
      {{{"kind", "close"}, {"window", 10}}, true},
      {{{"kind", "close"}, {"window", 11}}, false},  // a control is no top-level frame
      {{{"kind", "thumb"}, {"window", 13}, {"vertical", true}, {"offset", 49}}, true},
      {{{"kind", "thumb"}, {"window", 13}, {"vertical", true}, {"offset", 50}}, false},  // beyond the 50 pixels
      {{{"kind", "thumb"}, {"window", 13}, {"vertical", false}, {"offset", -1}}, false},
      {{{"kind", "thumb"}, {"window", 13}, {"offset", 1}}, false},
      {{{"kind", "thumb"}, {"window", 11}, {"vertical", true}, {"offset", 1}}, false},  // a list box
      {{{"kind", "wheel"}, {"window", 13}, {"notches", -3}}, true},
      {{{"kind", "wheel"}, {"window", 13}, {"notches", 0}}, false},
      {{{"kind", "wheel"}, {"window", 13}, {"notches", 1000000}}, false},
      {{{"kind", "wheel"}, {"window", 13}, {"notches", 1.5}}, false},
      {{{"kind", "explode"}, {"window", 10}}, false},
      {Json::array(), false},
  };
  for (const auto& [request, accepted] : cases) {
    wb::serve::InputEvent event;
    // validate returns an empty optional for an accepted request, hence the negation.
    EXPECT_EQ(!desktop.validate(request, event).has_value(), accepted) << request.dump();
  }
}

}  // namespace
