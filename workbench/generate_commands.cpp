// generate and refresh: ZTCOMMON's generation launch, with its dialogs
// answered through the window system's user driver, and the user-code refresh.
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

#include "command_support.h"
#include "commands.h"
#include "generate/ztgenerate.h"
#include "object_paths.h"
#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/win.h"
#include "records/records.h"
#include "script_run.h"
#include "zts_start.h"

namespace wb {
namespace {

// Ordinals of ZTCOMMON's generation exports.
constexpr ULONG kOrdGenerateApplication = 160;
constexpr ULONG kOrdRefreshUDCComponentsEx = 164;

using PfnGenerate = LONG (*)(HWND, PCSZ, PCSZ, PVOID);
using PfnRefresh = LONG (*)(PCSZ, PSZ, ULONG);

// Shared by reference with the handlers that run during the generation call, so it has to outlive
// them.
struct DialogAnswers {
  Answer answer;
  std::vector<std::string> said;  // what was answered, for the report
};

// Turns the requested answer into clicks: cancel first, then a check that the wanted button
// exists, then the check box, and the closing button last. Each report line is stored before the
// closing click, while the dialog's title can still be read.
void answerGenerateDialog(pm::driver::Window& dialog, DialogAnswers& answers) {
  // The four generating answers are split into two independent choices: RegenerateRefresh sets
  // both flags, Generate neither.
  const bool refresh = answers.answer == Answer::GenerateRefresh || answers.answer == Answer::RegenerateRefresh;
  const bool regenerate = answers.answer == Answer::Regenerate || answers.answer == Answer::RegenerateRefresh;
  if (answers.answer == Answer::Cancel) {
    answers.said.push_back("dialog \"" + dialog.title() + "\": Cancel");
    dialog.click(IDB_GENERATE_CANCEL);
    return;
  }
  // Falling back to Generate would do something other than what was asked, so a missing Regenerate
  // button ends in Cancel.
  if (regenerate && !dialog.visible(IDB_GENERATE_REGENERATE)) {
    answers.said.push_back("dialog \"" + dialog.title() +
                           "\": Regenerate is not offered for this target; cancelled (use generate-refresh to keep "
                           "user code)");
    dialog.click(IDB_GENERATE_CANCEL);
    return;
  }
  // A click toggles the box, so it is sent only when the state differs from the wish. Checked with
  // refresh false compares true != false and clicks; checked with refresh true compares true !=
  // true and leaves it alone.
  if ((dialog.checked(IDC_GENERATE_REFRESH) != 0) != refresh) dialog.click(IDC_GENERATE_REFRESH);
  answers.said.push_back("dialog \"" + dialog.title() + "\": Re~fresh user code " +
                         (refresh ? "checked" : "not checked") + ", " + (regenerate ? "~Regenerate" : "~Generate"));
  dialog.click(regenerate ? IDB_GENERATE_REGENERATE : IDB_GENERATE_GENERATE);
}

// This dialog has no way to keep user code, so only the plain Generate answer goes ahead.
// Regenerate and both refresh answers cancel, just as Cancel does, but the report says why.
void answerKnowledgebaseDialog(pm::driver::Window& dialog, DialogAnswers& answers) {
  if (answers.answer == Answer::Generate) {
    answers.said.push_back("knowledgebase dialog \"" + dialog.title() + "\": ~Generate");
    dialog.click(IDB_GENERATE_KB_GENERATE);
    return;
  }
  answers.said.push_back("knowledgebase dialog \"" + dialog.title() +
                         "\": it offers only Generate (without user code) or Cancel; " +
                         (answers.answer == Answer::Cancel ? "Cancel" : "cancelled to keep the user code"));
  dialog.click(IDB_GENERATE_KB_CANCEL);
}

// The answer that changes least to a message box nobody asked about: Cancel
// or No where the box offers it, else its only way out.
ULONG cautiousAnswer(ULONG style) {
  // The mask drops the icon, default-button and other style bits, so a Yes/No box matches MB_YESNO
  // whatever its icon.
  switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
    case MB_CANCEL:
    case MB_ENTERCANCEL:
      return MBID_CANCEL;
    // This box has no Cancel button; Abort is the choice that neither repeats nor carries on.
    case MB_ABORTRETRYIGNORE:
      return MBID_ABORT;
    case MB_YESNO:
      return MBID_NO;
    case MB_ENTER:
      return MBID_ENTER;
    // Also takes MB_OK and button sets not listed above.
    default:
      return MBID_OK;
  }
}

// Watches the thread's modal windows while the generation runs, as a person
// at the screen would: answers the generation dialogs as asked and
// acknowledges every message box after reading it.
void watchModalWindows(DialogAnswers& answers) {
  // Without a modal window the pass does nothing but schedule the next one.
  if (HWND modal = pm::win::currentModal()) {
    char windowClass[64] = "";
    WinQueryClassName(modal, sizeof windowClass, windowClass);
    const ULONG templateId = pm::win::dialogTemplateId(modal);
    pm::driver::Window window(modal);
    // Message boxes are recognised by window class before the template ids are compared; the ids
    // only tell the two generation dialogs from the rest.
    if (std::strcmp(windowClass, WC_MSGBOX) == 0) {
      // This registers a handler instead of answering directly. It records caption and text and
      // returns the button to press.
      pm::driver::onMessageBox([&answers](const pm::driver::MessageBoxView& box) {
        answers.said.push_back("message box \"" + box.caption + "\": " + box.text);
        return cautiousAnswer(box.style);
      });
    } else if (templateId == DLG_GENERATE) {
      answerGenerateDialog(window, answers);
    } else if (templateId == DLG_GENERATE_KB) {
      answerKnowledgebaseDialog(window, answers);
    } else {
      // An unknown dialog would hold up the generation call, so it is closed and named in the
      // report.
      answers.said.push_back("dialog \"" + window.title() + "\" was not expected; closed");
      window.close();
    }
  }
  // Each pass registers the next, so that a later dialog is seen too. The handler holds answers by
  // reference.
  pm::driver::onIdle([&answers] { watchModalWindows(answers); });
}

// Returns the non-empty lines of the object's module file. If the file's name cannot be determined
// or it cannot be read, the list is empty; callers then print no file names and do not treat it as
// an error.
std::vector<std::string> moduleFileLines(const std::string& objectPath) {
  char moduleFile[CCHMAXPATH] = "";
  std::vector<std::string> lines;
  if (ztModuleFileName(moduleFile, sizeof moduleFile, objectPath.c_str()) != 0) return lines;
  std::string text;
  if (pm::dos::readTextFile(moduleFile, text) != NO_ERROR) return lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Where the generator runs and writes: the workbench's working directory for
// edition 2, the object's folder for every other edition.
std::string generationFolder(const Host& host, const std::string& objectPath) {
  constexpr USHORT kEditionWorkingDir = 2;
  // Without the host's record the test fails and the object's folder is used, as for any edition
  // other than 2.
  if (auto dll = host.dllInfo(); dll && dll->usEdition == kEditionWorkingDir)
    return std::string(ztFieldText(dll->szWorkingDir));
  return folderOf(objectPath);
}

// Meant for results other than REFRESH_DONE: that value is not listed and would read "failed" like
// any unknown code. The caller adds the number, so unknown codes can still be told apart.
std::string refreshResultText(LONG rc) {
  switch (rc) {
    case REFRESH_NO_MODULE_FILE:
      return "the module file cannot be opened: generate the object first";
    case REFRESH_NO_SIZE:
      return "the size of the module file cannot be queried";
    case REFRESH_READ_FAILED:
      return "the module file cannot be read";
    case REFRESH_BLOCKS_FAILED:
      return "blocks of user code could not be stored back; they are still in the generated files";
    case REFRESH_NO_STORE_ENTRY:
      return "the user-code designer's store entry is not available";
    default:
      return "failed";
  }
}

}  // namespace

// The match is exact and case-sensitive; an unknown or empty name gives nullopt and not a default
// answer.
std::optional<Answer> answerNamed(const std::string& name) {
  if (name == "generate") return Answer::Generate;
  if (name == "regenerate") return Answer::Regenerate;
  if (name == "generate-refresh") return Answer::GenerateRefresh;
  if (name == "regenerate-refresh") return Answer::RegenerateRefresh;
  if (name == "cancel") return Answer::Cancel;
  return std::nullopt;
}

// Checks everything the launch needs, calls the generation export with its dialogs driven by a
// script or by the watcher, then waits for the generator process and lists its files. Every
// failure leaves through fail or an exit status, and the script's status is reported ahead of the
// launch result.
int runGenerate(Host& host, const std::string& object, Answer answer, Streams io, const ScriptOptions& script,
                bool scripted) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  auto generate = common->entry<PfnGenerate>(kOrdGenerateApplication);
  if (!generate) return fail(io, "ZTCOMMON has no ztGenerateApplication");
  auto sysInfo = host.systemInfo();
  if (!sysInfo) return fail(io, "cannot read the class table");

  // Loaded before anything is launched, so an unusable script stops the command while nothing has
  // been generated.
  std::optional<ScriptRun> run;
  if (scripted) {
    run = ScriptRun::load(script, &reason);
    if (!run) return fail(io, reason);
  }
  // Declared outside the driver session, like the failure list and the flag, because callbacks
  // refer to them. In a scripted run no watcher is installed and the answer is not consulted.
  DialogAnswers answers{answer, {}};
  std::vector<std::string> driverFailures;
  bool callEnded = false;
  LONG result = GENERATE_FAILED;
  io.out << "generating " << *path << "\n";
  if (scripted) {
    run->start();
    // The string from extensionOf is a temporary that lives until this statement ends, so its
    // pointer is valid during the call but must not be kept after it.
    result = generate(host.mainWindow(), path->c_str(), extensionOf(*path).c_str(), sysInfo.get());
    run->ended();
  } else {
    pm::driver::Session session([&](const std::string& message) {
      if (!callEnded) driverFailures.push_back(message);  // scripts left unused at the end are expected
    });
    // The first pass has to be registered before the call, since the call does not return while
    // its modal dialogs are open.
    pm::driver::onIdle([&answers] { watchModalWindows(answers); });
    result = generate(host.mainWindow(), path->c_str(), extensionOf(*path).c_str(), sysInfo.get());
    // Must be set before session goes out of scope at the closing brace: the watcher always leaves
    // one more pass registered, and complaints about it are to be ignored.
    callEnded = true;
  }
  for (const auto& said : answers.said) io.out << "  " << said << "\n";
  for (const auto& f : driverFailures) io.err << "workbench: the dialogs could not be answered: " << f << "\n";
  // The script's findings and the journal come first: a dialog the script
  // left unanswered ends the generation as cancelled.
  int scriptStatus = kExitOk;
  if (run) scriptStatus = run->finish(io);
  // A script problem outranks the launch result, which it may well have caused.
  if (scriptStatus != kExitOk) return scriptStatus;
  if (result == GENERATE_CANCELLED) return fail(io, "generation cancelled");
  if (result != GENERATE_STARTED) return fail(io, "the generator did not start");

  // GENERATE_STARTED only says that the process was launched; success is known after waiting for
  // it and reading its exit code.
  const int pid = zts::lastStartedProcess();
  int exitCode = -1;
  // The pid is tested first, so a zero or negative one is never waited for.
  if (pid <= 0 || pm::dos::waitProgram(pid, &exitCode) != NO_ERROR)
    return fail(io, "the generator started but cannot be waited for");
  const std::string folder = generationFolder(host, *path);
  if (exitCode != 0)
    return fail(io,
                "the generator failed with exit code " + std::to_string(exitCode) + " (see " + folder + "PMGENDY.LOG)");
  io.out << "generator finished (its log: " << folder << "PMGENDY.LOG); generated files:\n";
  // Folder and name are joined as they are, so the folder must bring its own trailing separator.
  for (const auto& file : moduleFileLines(*path)) io.out << "  " << folder << file << "\n";
  // Reached only after the generator ended with 0; the earlier returns write no journal here. In a
  // scripted run this step is skipped, as run->finish has already been called.
  if (!scripted && !script.journalFile.empty() && writeJournalFile(script.journalFile, io) != kExitOk)
    return kExitFailure;
  // If the driver could not answer a dialog, the command reports failure even though files were
  // generated.
  return driverFailures.empty() ? kExitOk : kExitFailure;
}

// Calls the refresh export in the object's folder and reports what it did. The host parameter is
// unnamed because nothing here needs it.
int runRefresh(Host&, const std::string& object, Streams io) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  auto refresh = common->entry<PfnRefresh>(kOrdRefreshUDCComponentsEx);
  if (!refresh) return fail(io, "ZTCOMMON has no ztRefreshUDCComponentsEx");
  LONG rc = 0;
  // The vector starts zero-filled, so the report reads as an empty string if the export writes
  // nothing into it.
  std::vector<char> report(UDC_REPORT_SIZE);
  {
    // The module file names the generated sources relative to the object's folder.
    CurrentDirectory here(folderOf(*path));
    // Must run while here is in scope, as the relative source names depend on that directory.
    rc = refresh(path->c_str(), report.data(), static_cast<ULONG>(report.size()));
  }
  if (rc != REFRESH_DONE) {
    const int status = fail(io, *path + ": " + refreshResultText(rc) + " (result " + std::to_string(rc) + ")");
    // The export's report is split into lines and printed beneath the main error; the status
    // obtained from fail is still what the command returns.
    std::istringstream failures(report.data());
    for (std::string line; std::getline(failures, line);) io.err << "  " << line << "\n";
    return status;
  }
  io.out << "user code of " << *path << " refreshed from:\n";
  // The list is read anew from the module file after the refresh, so it shows the files named
  // there, not a count of blocks stored.
  for (const auto& file : moduleFileLines(*path)) io.out << "  " << folderOf(*path) << file << "\n";
  return kExitOk;
}

}  // namespace wb
