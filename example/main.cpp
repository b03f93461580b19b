// ztclass-example: a customer panel as a generated program builds it on the
// runtime class library (panel/customer_panel.h: entry fields with a numeric
// and a mask validator, a value set, a standard handler that moves a data
// object between the controls and the data object managers, directory and
// file list boxes, a pointer handler), and a program started in a session of
// its own. Headless, it prints what it did.
//
//   ztclass-example [--folder DIR] [--script FILE]
//
// --folder DIR makes the host folder DIR drive W:, the current one.
// --script FILE plays the person-actions of FILE on the panel (the controls
// by their ids) and prints the journal: alarms, pointer changes and the
// programs started.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <iostream>

#include "customer_panel.h"
#include "pm/dos.h"
#include "pm/script.h"
#include "pm/win.h"
#include "uiclass/iexception.h"
#include "uiclass/iwindow.h"
#include "ztclass/zdobmanager.h"
#include "ztclass/zlistboxes.h"
#include "ztclass/zprogram.h"
#include "ztclass/zvalset.h"

namespace {

using namespace customer;

std::string joined(const IListBox& list) {
  std::string text;
  for (unsigned long i = 0; i < list.count(); ++i) text += (i ? " " : "") + list.itemText(i).str();
  return text;
}

int child(int argc, char** argv) {
  std::printf("child: started with %d argument(s):", argc - 2);
  for (int i = 2; i < argc; ++i) std::printf(" [%s]", argv[i]);
  std::printf("\n");
  return 0;
}

// Plays the script on the panel with the thread's message loop, until every
// line is done or the panel is closed; true when every line did what it says.
// The journal follows on standard output.
bool playScript(HAB hab, const Panel& panel, pm::script::Player& player) {
  const HWND client = panel.client();
  player.onDone([client] { WinPostMsg(client, WM_NULL, nullptr, nullptr); });
  QMSG qmsg{};
  while (!player.done() && !panel.closeRequested() && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
    WinDispatchMsg(hab, &qmsg);
  player.ended();
  player.finish();
  std::printf("journal:\n");
  std::fflush(stdout);
  pm::script::writeJournal(std::cout, pm::script::JournalFormat::Listing);
  std::cout.flush();
  for (const std::string& failure : player.failureTexts())
    std::fprintf(stderr, "ztclass-example: %s\n", failure.c_str());
  return player.succeeded();
}

// What the panel shows and does, printed.
int showPanel(Panel& panel) {
  int rc = 0;
  ZEntryField& number = panel.number();
  std::printf("entry field %lu: \"%s\", valid number: %s\n", ID_NUMBER, number.text().c_str(),
              number.validate() ? "yes" : "no");
  std::printf("entry field %lu: mask %s, template \"%s\"\n", ID_PHONE, kPhoneMask, panel.phone().text().c_str());

  ZValueSet& colors = panel.colors();
  std::printf("value set %lu: %dx%d, item (2,1) selected, index %lu\n", ID_COLORS, colors.rowCount(),
              colors.columnCount(), colors.selectedIndex());
  try {
    colors.setItem(IPair(4, 1), "Purple");
  } catch (const IInvalidParameter& e) {
    std::printf("value set %lu: (4,1) refused: %s at %s line %lu\n", ID_COLORS, e.text(), e.location().fileName.c_str(),
                e.location().lineNumber);
  }

  IWindow& window = panel.window();
  window.sendEvent(EV_QUERY_CONTROLS);
  window.sendEvent(EV_SET_DATA);
  number.setText("");
  window.sendEvent(EV_GET_DATA);
  window.sendEvent(EV_SET_CONTROLS);
  std::printf("data object: moved to the managers and back, the field shows \"%s\"\n", number.text().c_str());
  std::printf("data object: global and window managers differ: %s\n",
              ZDobManager::managerFor(&window) != &ZDobManager::globalManager() ? "yes" : "no");

  if (!panel.fillLists()) {
    std::printf("list boxes: the current directory cannot be listed\n");
    rc = 1;
  }
  std::printf("directory %s: %s\n", panel.directory().text().c_str(), joined(panel.directories()).c_str());
  std::printf("files: %s\n", joined(panel.files()).c_str());
  std::printf("pointer handler: the wait pointer over the panel\n");
  return rc;
}

int runPrograms() {
  int rc = 0;
  const std::string self = pm::dos::programPath();
  ZProgram again(self.c_str(), "Customer child", "--child \"two words\" plain", "");
  std::fflush(stdout);  // what was printed so far comes before the child's lines
  const unsigned long started = again.run();
  std::printf("program: started %s: code %lu\n", self.empty() ? "(no path)" : "itself", started);
  std::fflush(stdout);
  if (started == NO_ERROR) {
    int exitCode = -1;
    pm::dos::waitProgram(static_cast<int>(again.processId()), &exitCode);
    std::printf("program: the child ended with %d\n", exitCode);
  } else {
    rc = 1;
  }
  ZProgram missing("MISSING.EXE", "Missing", "", "");
  std::printf("program: a missing program gives code %lu\n", missing.run());
  std::fflush(stdout);
  return rc;
}

int runPanel(const char* folder, const pm::script::Script* script) {
  if (folder) {
    if (pm::dos::mapDrive('W', folder) != NO_ERROR || DosSetDefaultDisk('W' - 'A' + 1) != NO_ERROR) {
      std::fprintf(stderr, "ztclass-example: cannot use %s as drive W:\n", folder);
      return 1;
    }
  }
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  int rc = 0;
  try {
    Panel panel(hab);
    std::unique_ptr<pm::script::Player> player;
    if (script) {
      pm::script::Player::Options options;
      options.context = panel.client();
      player = std::make_unique<pm::script::Player>(*script, options);
      player->start();
    }
    rc = showPanel(panel);
    if (runPrograms() != 0) rc = 1;
    if (player) {
      if (!playScript(hab, panel, *player)) rc = 1;
      std::printf(
          "after the script: field %lu \"%s\", field %lu \"%s\", value set item (%ld,%ld), directory %s, "
          "file \"%s\"\n",
          ID_NUMBER, panel.number().text().c_str(), ID_PHONE, panel.phone().text().c_str(),
          panel.colors().selectedItem().first, panel.colors().selectedItem().second, panel.directory().text().c_str(),
          panel.fileName().text().c_str());
    }
  } catch (const IException& e) {
    std::fprintf(stderr, "ztclass-example: %s (%s)\n", e.text(), e.name());
    rc = 1;
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  if (rc == 0) std::printf("done\n");
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv);
  const char* folder = nullptr;
  const char* scriptFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
      scriptFile = argv[++i];
    } else {
      std::fprintf(stderr, "usage: ztclass-example [--folder DIR] [--script FILE]\n");
      return 2;
    }
  }
  std::optional<pm::script::Script> script;
  if (scriptFile) {
    auto parsed = pm::script::load(scriptFile);
    if (auto* error = std::get_if<pm::script::ParseError>(&parsed)) {
      std::fprintf(stderr, "ztclass-example: %s\n", error->describe(scriptFile).c_str());
      return 2;
    }
    script = std::get<pm::script::Script>(std::move(parsed));
  }
  return runPanel(folder, script ? &*script : nullptr);
}
