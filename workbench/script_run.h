// A person-action script played while a command runs its dialogs, and the
// journal of what a person would have seen, for every command that opens
// dialogs (`dialog`, `animate`, `generate --script`).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "commands.h"
#include "pm/script.h"

namespace wb {

class ScriptRun {
 public:
  // Reads and parses the script. Nothing, and the failure text (the line and
  // what is wrong), when it cannot be read or is malformed.
  static std::optional<ScriptRun> load(const ScriptOptions& options, std::string* reason);
  ScriptRun(ScriptRun&&) noexcept = default;
  ScriptRun& operator=(ScriptRun&&) noexcept = default;
  ~ScriptRun();

  // Arms the driver and queues the first line (nothing when a person works
  // the dialogs); `context` is the window the
  // lines act on before their first `dialog` line (a page), 0 for a dialog;
  // `thread` is the thread whose loops play those first lines
  // (pm::driver::kAnyThread when the dialog runs on a thread the command does
  // not start). A `dialog` line binds the lines after it to its dialog on the
  // thread that shows it (pm/script.h).
  void start(HWND context = 0, std::thread::id thread = std::this_thread::get_id());
  pm::script::Player& player() { return *player_; }
  // What the command started has ended (the dialog returned).
  void ended();
  // False when a person works the dialogs (no player).
  bool playing() const { return player_ != nullptr; }
  // Ends the play, writes the journal and every failure (with its line);
  // kExitOk, kExitIncomplete when the script found problems, kExitFailure
  // when the journal cannot be written.
  int finish(Streams io);

 private:
  ScriptRun() = default;
  ScriptOptions options_;
  pm::script::Script script_;
  std::unique_ptr<pm::script::Player> player_;
  bool finished_ = false;
};

// Writes the journal as JSON lines into a host file; kExitFailure (with a
// message) when it cannot.
int writeJournalFile(const std::string& hostPath, Streams io);

}  // namespace wb
