// Links the installed script player and answers a message box by a script,
// as a program's own tests would.
#include <cstdio>

#include "pm/script.h"
#include "pm/win.h"

int main() {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  auto parsed = pm::script::parse("box no\n", "consumer");
  if (!std::holds_alternative<pm::script::Script>(parsed)) {
    std::puts("the script did not parse");
    return 1;
  }
  pm::script::Player player(std::get<pm::script::Script>(parsed));
  player.start();
  const ULONG answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Save the changes?", "Consumer", 1, MB_YESNO);
  player.ended();
  player.finish();
  WinDestroyMsgQueue(hmq);
  if (answer != MBID_NO || !player.succeeded()) {
    std::puts("the script did not answer the box");
    return 1;
  }
  std::puts("installed script player answered the box");
  return 0;
}
