// Plays script lines on a form (a window that is not modal, as a page is):
// the player acts on the form, the message loop runs until it is done, and
// the failure texts come back.
#pragma once

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "pm/script.h"
#include "pm/win.h"

namespace zttest {

// How the player is closed once its lines are played: finished at once, or
// first told that the loop it ran in has ended.
enum class PlayEnd { Finish, EndedThenFinish };

inline std::vector<std::string> playOnForm(HWND form, const std::string& text, PlayEnd end = PlayEnd::Finish) {
  auto parsed = pm::script::parse(text, "V.TXT");
  if (auto* e = std::get_if<pm::script::ParseError>(&parsed)) return {e->describe("V.TXT")};
  pm::script::Player::Options options;
  options.context = form;
  options.idleTimeout = std::chrono::milliseconds(300);
  pm::script::Player player(std::get<pm::script::Script>(parsed), options);
  player.onDone([form] { WinPostMsg(form, WM_QUIT, nullptr, nullptr); });
  player.start();
  QMSG qmsg{};
  if (!player.done())
    while (WinGetMsg(0, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(0, &qmsg);
  if (end == PlayEnd::EndedThenFinish) player.ended();
  player.finish();
  return player.failureTexts();
}

}  // namespace zttest
