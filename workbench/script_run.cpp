/*
 * Loads a person-action script, plays it alongside a command's dialogs and reports the outcome.
 * Calls run in the order load, start, ended, finish; the last stops the player, writes the journal
 * and turns script failures into an exit status. When a person works the dialogs no player exists,
 * so ended does nothing and finish returns kExitOk.
 */
#include "script_run.h"

#include <fstream>
#include <ostream>

#include "command_support.h"

namespace wb {

std::optional<ScriptRun> ScriptRun::load(const ScriptOptions& options, std::string* reason) {
  ScriptRun run;
  run.options_ = options;
  if (!options.scriptFile.empty()) {
    auto parsed = pm::script::load(options.scriptFile);
    if (auto* error = std::get_if<pm::script::ParseError>(&parsed)) {
      *reason = error->describe(options.scriptFile);
      return std::nullopt;
    }
    run.script_ = std::get<pm::script::Script>(std::move(parsed));
  } else {
    run.script_.name = "without a script";
  }
  if (!options.journalFile.empty()) {
    // Refused before anything runs, so that nothing is lost at the end.
    std::ofstream probe(options.journalFile, std::ios::app);
    // Append mode creates a missing file but keeps an existing journal's content until
    // writeJournalFile truncates it.
    if (!probe) {
      *reason = "cannot write the journal " + options.journalFile;
      return std::nullopt;
    }
  }
  return run;
}

ScriptRun::~ScriptRun() {
  // Covers early exits that skip finish(); a moved-from run holds a null player_ and does nothing
  // here.
  if (player_ && !finished_) player_->finish();
}

void ScriptRun::start(HWND context, std::thread::id thread) {
  if (options_.person) return;
  pm::script::Player::Options options;
  options.context = context;
  options.thread = thread;
  player_ = std::make_unique<pm::script::Player>(script_, options);
  player_->start();
}

void ScriptRun::ended() {
  if (player_) player_->ended();
}

int ScriptRun::finish(Streams io) {
  finished_ = true;
  if (!player_) return kExitOk;
  player_->finish();
  int status = kExitOk;
  if (options_.journalFile.empty()) {
    io.out << "journal:\n";
    pm::script::writeJournal(io.out, pm::script::JournalFormat::Listing);
  } else {
    status = writeJournalFile(options_.journalFile, io);
  }
  const auto failures = player_->failureTexts();
  for (const auto& f : failures) io.err << "workbench: " << f << "\n";
  // A failed journal write keeps its own status; script failures replace only kExitOk.
  if (!failures.empty() && status == kExitOk) status = kExitIncomplete;
  return status;
}

int writeJournalFile(const std::string& hostPath, Streams io) {
  std::ofstream out(hostPath, std::ios::trunc);
  pm::script::writeJournal(out, pm::script::JournalFormat::JsonLines);
  // Flushing first lets buffered write errors reach the stream state tested below.
  out.flush();
  return out ? kExitOk : fail(io, "cannot write the journal " + hostPath);
}

}  // namespace wb
