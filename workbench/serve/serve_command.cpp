// serve: the windows of the workbench drawn in a browser page, worked from
// there through the user driver, with the host's commands run from the page.
#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>
#include <sstream>

#include "command_support.h"
#include "commands.h"
#include "dialogs/dialog_entry.h"
#include "pm/driver.h"
#include "pm/script.h"
#include "serve/deliver.h"
#include "serve/page_server.h"
#include "serve/pump.h"
#include "serve/serve.h"

namespace wb {
namespace {

using serve::Json;

std::atomic<bool> stopRequested{false};  // set by SIGINT and SIGTERM

// Only sets the flag, since little else is allowed inside a signal handler; the pump's stop test
// reads it on its next tick.
extern "C" void onStopSignal(int) { stopRequested = true; }

constexpr std::size_t kMaxObjectName = 260;

// The names a page may send. runPageCommand treats a name it has no branch for as "dialog", so a
// name added here needs a branch there too.
const std::vector<std::string>& commandNames() {
  static const std::vector<std::string> names = {"tree",   "generate", "refresh", "export",
                                                 "dialog", "animate",  "design"};
  return names;
}

// Returns the complaint, or nothing when the member is fine. An optional member that is absent
// leaves `out` as it was.
std::optional<std::string> textMember(const Json& request, const char* name, std::string& out, bool required) {
  if (!request.contains(name)) {
    if (required) return std::string("the command needs ") + name;
    return std::nullopt;
  }
  if (!request[name].is_string()) return std::string(name) + " must be a text";
  out = request[name].get<std::string>();
  // 260 bytes still pass and 261 do not; after that only printable ASCII, 0x20 to 0x7E, is let
  // through.
  if (out.size() > kMaxObjectName) return std::string(name) + " is too long";
  for (unsigned char c : out)
    if (c < 0x20 || c >= 0x7F) return std::string(name) + " holds a character that is not allowed";
  return std::nullopt;
}

// Runs one command of the page on the window thread; the dialogs it opens
// wait for the person at the page.
int runPageCommand(Host& host, const Json& request, Streams io) {
  // Expects the request rebuilt by onCommand, with "command" present and a string; get would throw
  // otherwise.
  const auto command = request["command"].get<std::string>();
  std::string object = request.value("object", "");
  ScriptOptions person;
  person.person = true;
  if (command == "tree") return runTree(host, object, "", io);
  if (command == "generate") return runGenerate(host, object, Answer::Generate, io, person, true);
  if (command == "refresh") return runRefresh(host, object, io);
  if (command == "export") return runExport(host, object, "", io);
  if (command == "animate") return runAnimate(host, object, false, person, io);
  if (command == "design") {
    DesignOptions design;
    design.object = object;
    design.script = person;
    return runDesign(host, design, io);
  }
  DialogOptions dialog;
  dialog.name = request.value("name", "");
  dialog.object = object;
  dialog.script = person;
  return runDialog(host, dialog, io);
}

}  // namespace

int runServe(Host& host, const ServeOptions& options, Streams io) {
  // Declared before the server, the pump and the callbacks that refer to it, so it is destroyed
  // after them.
  serve::Desktop desktop;
  desktop.setDialogNames(dialogNames());
  const auto windowThread = std::this_thread::get_id();
  // The person at the page may take as long as they like; a failure of the
  // driver is shown on the page and on standard error.
  pm::driver::Options driverOptions;
  // A year, 8760 hours, stands in for no limit; a single send still gives up after a minute.
  driverOptions.idleTimeout = std::chrono::hours(24 * 365);
  driverOptions.sendTimeout = std::chrono::seconds(60);
  pm::driver::Session session([&io](const std::string& message) { io.err << "workbench: " << message << "\n"; },
                              driverOptions);

  // Lets one page command run at a time: onCommand sets it and the queued work clears it when the
  // command has ended.
  std::atomic<bool> busy{false};
  // Input the window system can no longer take (the window went, say) is
  // told on standard error; the page goes on with the next scene.
  // (Told from the window's thread, a designer's own among them.)
  std::mutex errLock;
  auto onInput = [windowThread, &io, &errLock](const serve::InputEvent& event) {
    serve::queueInput(
        event, windowThread, [&io, &errLock, kind = event.kind](const std::optional<std::string>& refused) {
          if (!refused) return;
          std::lock_guard lock(errLock);
          io.err << "workbench: the page's " << kind << " was not done: " << *refused << "\n" << std::flush;
        });
  };
  // Returns the reason for a refusal, or nothing once the command is queued. Its result comes
  // later through setCommandOutput.
  auto onCommand = [&](const Json& request) -> std::optional<std::string> {
    if (!request.is_object()) return "the command must be a JSON object";
    std::string command;
    std::string object;
    std::string name;
    if (auto e = textMember(request, "command", command, true)) return e;
    if (std::find(commandNames().begin(), commandNames().end(), command) == commandNames().end())
      return "unknown command " + command;
    if (auto e = textMember(request, "object", object, command != "dialog")) return e;
    if (command != "dialog" && object.empty()) return "the command needs an object";
    if (command == "dialog") {
      if (auto e = textMember(request, "name", name, true)) return e;
      const auto names = dialogNames();
      if (std::find(names.begin(), names.end(), name) == names.end()) return "there is no dialog named " + name;
    }
    // Comes after all the checks, so a refused request never leaves the flag set.
    if (busy.exchange(true)) return std::string("busy");
    // Carries over just the three checked members; anything else in the page's request goes no
    // further.
    Json checked = {{"command", command}, {"object", object}, {"name", name}};
    const std::string title = command + (name.empty() ? "" : " " + name) + (object.empty() ? "" : " " + object);
    desktop.setBusy(title);
    // The command has to run on the window thread, so it is queued for that thread to pick up when
    // idle. The request and title are captured by value because they end with this call, while
    // host, desktop and busy belong to runServe or its caller.
    pm::driver::onIdle(
        [&host, &desktop, &busy, checked, title] {
          std::ostringstream out;
          std::ostringstream err;
          const int status = runPageCommand(host, checked, Streams{out, err});
          // The result is stored before the flag is cleared, so a following command cannot set its
          // own title first. Standard output comes before standard error, not interleaved.
          desktop.setCommandOutput(title, out.str() + err.str(), status);
          busy = false;
        },
        windowThread);
    return std::nullopt;
  };

  serve::ServerOptions serverOptions{options.listen, options.port, serve::randomToken()};
  serve::PageServer server(desktop, serverOptions, onInput, onCommand);
  std::string reason;
  if (!server.start(&reason)) return fail(io, reason);

  // Cleared before the handlers are installed, so a stop left from an earlier run does not end
  // this one at once.
  stopRequested = false;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  // The steady clock keeps the limit unaffected by changes of the system time. Zero or less means
  // no deadline.
  const auto deadline = options.seconds > 0
                            ? std::optional(std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds))
                            : std::nullopt;
  serve::Pump pump(host.anchorBlock(),
                   [&] { return stopRequested || (deadline && std::chrono::steady_clock::now() >= *deadline); });
  if (!pump.hwnd()) return fail(io, "cannot create the scene's pump window");
  // Ticks arrive as messages, so setting the handler before the loop below is early enough for the
  // first scene.
  pump.onScene([&desktop](const Json& document, std::string journal, const std::map<HWND, std::thread::id>& threads) {
    desktop.publish(document, std::move(journal), threads);
  });

  // Flushed because the loop that follows may run for long, and whoever reads the output needs the
  // address now.
  io.out << "serving the workbench at " << server.startUrl() << "\n" << std::flush;
  // WinGetMsg returns false on the WM_QUIT that the pump posts, which leads to the orderly stop
  // below.
  QMSG qmsg{};
  while (WinGetMsg(host.anchorBlock(), &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(host.anchorBlock(), &qmsg);
  server.stop();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  io.out << "stopped\n";
  return kExitOk;
}

}  // namespace wb
