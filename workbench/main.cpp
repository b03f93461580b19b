// workbench: the host program of the workbench. It opens a workbench folder,
// creates the workbench main window and runs the system's functions on
// object files.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "dialogs/dialog_entry.h"
#include "host.h"
#include "pm/script.h"
#include "serve/serve.h"
#include "serve/snapshot.h"

#ifndef ZT_SAMPLE_WORKBENCH
// Used when the build defines no folder of its own. It is a relative path, so it is looked up from
// the current directory.
#define ZT_SAMPLE_WORKBENCH "sample"
#endif

namespace {

// The parser writes straight into these fields through references, so the object must outlive the
// parse. Several subcommands share a field such as `object`; this works because one command line
// names one subcommand.
struct Arguments {
  std::string workbench = ZT_SAMPLE_WORKBENCH;
  std::string object;
  std::string text;
  std::string dump;
  std::string output;
  // Has to be a name that --answer accepts: a default does not pass through the option's check,
  // and run() dereferences the result of looking it up.
  std::string answer = "generate";
  // Filled for generate and animate. The dialog and design commands carry script options inside
  // their own option blocks.
  wb::ScriptOptions script;
  wb::DialogOptions dialog;
  bool internal = false;
};

// --script and --journal, for every command that opens dialogs.
void addScriptOptions(CLI::App* command, wb::ScriptOptions& script) {
  command->add_option("--script", script.scriptFile, "play this person-action script on the dialogs (a host path)")
      ->check(CLI::ExistingFile);
  command->add_option("--journal", script.journalFile,
                      "write the journal as JSON lines to this file instead of a listing on standard output");
}

}  // namespace

namespace {

// Declared ahead because runSnapshot calls run() again for the command it wraps, and run() calls
// runSnapshot.
int run(int argc, char** argv);

// snapshot: runs the command after it as its --script would, with a picture
// of the screen at each `snapshot "NAME"` line.
int runSnapshot(const char* program, const std::string& workbench, const std::string& png,
                std::vector<std::string> command) {
  namespace fs = std::filesystem;
  // The path is made absolute before its parent is taken: a bare "last.png" has an empty parent,
  // while its absolute form gives the current directory. For "out/last.png" the folder is the full
  // path of "out".
  const std::string folder = png.empty() ? std::string(".") : fs::absolute(png).parent_path().string();
  wb::serve::Snapshots snapshots(folder, png);
  // The handler refers to a local object, so it must be removed again before this function
  // returns.
  pm::script::setSnapshotHandler([&snapshots](const std::string& name) { snapshots.take(name); });
  // Rebuilds a command line for the inner run: "snapshot --png a.png tree X" becomes the program
  // name, --workbench with its folder, then "tree X". The folder is passed on explicitly because
  // the inner run starts with fresh arguments.
  std::vector<std::string> words = {program, "--workbench", workbench};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must not be changed or resized until
  // run() is done.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The count comes from `words` and not from `argv`, which is one longer because of its closing
  // null pointer.
  int status = run(static_cast<int>(words.size()), argv.data());
  pm::script::setSnapshotHandler(nullptr);
  snapshots.finish();
  for (const auto& file : snapshots.written()) std::cout << "snapshot " << file << "\n";
  for (const auto& failure : snapshots.failures()) std::cerr << "workbench: " << failure << "\n";
  // A failed picture turns a success into a failure, but a command that already failed keeps its
  // own status.
  if (!snapshots.failures().empty() && status == wb::kExitOk) status = wb::kExitFailure;
  return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }

namespace {

// Parses one command line, opens the host and hands over to the chosen command, whose exit status
// it returns. It serves both main() and the command inside a snapshot. Checks that need no
// workbench come before Host::open, so a usage mistake is reported without starting anything.
int run(int argc, char** argv) {
  Arguments args;
  CLI::App app{
      "The workbench host program: builds generation trees, generates code, refreshes user code, and "
      "turns object files into text and back, and opens the system's dialogs for person-action scripts.\nOBJECT is a "
      "platform path (W:\\OBJECTS\\MAIN.CNR), a host "
      "path, or a bare name found through the workbench's object search.",
      "workbench"};
  // Exactly one subcommand is demanded, so at most one branch of the dispatch below applies.
  app.require_subcommand(1);
  app.add_option("--workbench", args.workbench, "the workbench folder (a host path)")
      ->capture_default_str()
      ->check(CLI::ExistingDirectory);

  auto* tree = app.add_subcommand("tree", "build the generation tree of an object and dump it");
  tree->add_option("OBJECT", args.object, "the object file")->required();
  tree->add_option("--dump", args.dump, "write the dump to this file instead of standard output");

  auto* generate = app.add_subcommand("generate", "generate code from an object");
  generate->add_option("OBJECT", args.object, "the object file")->required();
  auto* answerOption =
      generate->add_option("--answer", args.answer, "how the generation dialogs are answered")
          ->capture_default_str()
          ->check(CLI::IsMember({"generate", "regenerate", "generate-refresh", "regenerate-refresh", "cancel"}));
  addScriptOptions(generate, args.script);
  // Giving both --script and --answer is a usage error. Only options present on the command line
  // count, so the default answer "generate" does not clash with a script.
  generate->get_option("--script")->excludes(answerOption);

  auto* refresh = app.add_subcommand("refresh", "copy edited user code from the generated files back");
  refresh->add_option("OBJECT", args.object, "the object file")->required();

  auto* exportCmd = app.add_subcommand("export", "write an object file as text");
  exportCmd->add_option("OBJECT", args.object, "the object file")->required();
  exportCmd->add_option("-o,--output", args.output, "write the text to this file instead of standard output");

  auto* importCmd = app.add_subcommand("import", "make an object file from its text");
  importCmd->add_option("TEXT", args.text, "the text file (- for standard input)")->required();
  importCmd->add_option("OBJECT", args.object, "the object file to write")->required();

  auto* check = app.add_subcommand("check", "check an object file and its records");
  check->add_option("OBJECT", args.object, "the object file")->required();

  auto* dialog = app.add_subcommand("dialog",
                                    "open one of the system's dialogs or pages on its own and print the "
                                    "block it returns as JSON");
  dialog->add_option("NAME", args.dialog.name, "the dialog")->required()->check(CLI::IsMember(wb::dialogNames()));
  dialog->add_option("--object", args.dialog.object, "the object file the dialog is opened on");
  dialog->add_option("--block", args.dialog.blockFile, "a JSON text of the input block's fields by name")
      ->check(CLI::ExistingFile);
  dialog->add_flag("--page", args.dialog.page, "run it as a page in a host notebook that queries it at the end");
  dialog->add_option("VARIANT", args.dialog.variant,
                     "the dialog's variant, for those that have one (logic-page pre|post)");
  dialog->add_option("--fail-alloc", args.dialog.failAlloc, "make the Nth memory allocation of the dialog fail")
      ->check(CLI::PositiveNumber);
  addScriptOptions(dialog, args.dialog.script);

  auto* animate = app.add_subcommand("animate", "show an object through its designer's object display");
  animate->add_option("OBJECT", args.object, "the object file")->required();
  animate->add_flag("--internal", args.internal, "carry the object inside the Step, as an internal object");
  addScriptOptions(animate, args.script);

  wb::DesignOptions design;
  // Kept as a text because the membership check compares texts; its letter is copied into `design`
  // after the parse.
  std::string linkage = "E";
  auto* designCmd = app.add_subcommand("design",
                                       "open an object, or a new one, in its class's designer and print "
                                       "what it saved");
  auto* designObject = designCmd->add_option("OBJECT", design.object, "the object file");
  auto* designNew =
      designCmd->add_option("--new", design.newClass, "a new object of this class (its extension or name)");
  // This bars giving both an object and a class. The case of neither is caught after the parse.
  designObject->excludes(designNew);
  designCmd->add_option("--linkage", linkage, "E: an external object; I: handed over as an internal object")
      ->capture_default_str()
      ->check(CLI::IsMember({"E", "I"}));
  designCmd->add_flag("--from-parent", design.fromParent, "start it from a parent object instead of stand-alone");
  designCmd->add_flag("--export", design.exportText, "print the saved object as text");
  addScriptOptions(designCmd, design.script);

  wb::ServeOptions serve;
  auto* serveCmd =
      app.add_subcommand("serve", "show the workbench's windows in a browser page and work them from there");
  serveCmd->add_option("--port", serve.port, "the port to listen on (0: any free port)")->check(CLI::Range(0, 65535));
  serveCmd->add_option("--listen", serve.listen, "the address to listen on")->capture_default_str();
  // The option is accepted after "serve" as well as before it, and both places write the same
  // field.
  serveCmd->add_option("--workbench", args.workbench, "the workbench folder (a host path)")
      ->check(CLI::ExistingDirectory);
  serveCmd->add_option("--for", serve.seconds, "stop after this many seconds (0: at SIGINT or SIGTERM)")
      ->check(CLI::NonNegativeNumber);

  std::string snapshotPng;
  auto* snapshotCmd = app.add_subcommand("snapshot",
                                         "run a command as its --script would, and at each snapshot "
                                         "\"NAME\" line of the script write the screen to NAME.png");
  snapshotCmd->add_option("--png", snapshotPng, "also write the last snapshot to this file (and the others beside it)");
  // Parsing stops at the first word that is not an option of snapshot, and the rest is left
  // untouched for remaining(). In "snapshot --png a.png dialog NAME --script S" that is everything
  // from "dialog" on, so --png has to stand before the command.
  snapshotCmd->prefix_command();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives here as an exception; exit() prints the help or the error
    // and gives the matching status.
    return app.exit(e);
  }

  if (*designCmd) {
    if (design.object.empty() && design.newClass.empty()) {
      std::cerr << "workbench: design needs an OBJECT or --new CLASS\n";
      return wb::kExitUsage;
    }
    // The membership check lets through only "E" or "I", so there is a first character to take.
    design.linkage = linkage[0];
  }

  // Handled before Host::open because the inner run opens a host of its own; opening one here too
  // would start the workbench twice in one process.
  if (*snapshotCmd) {
    if (snapshotCmd->remaining().empty()) {
      std::cerr << "workbench: snapshot needs the command to run\n";
      return wb::kExitUsage;
    }
    return runSnapshot(argv[0], args.workbench, snapshotPng, snapshotCmd->remaining());
  }

  std::string reason;
  // The host lives until run() returns, so its windows and the workbench are closed after the
  // command is done. In a snapshot run that happens before the snapshot handler is removed.
  auto host = wb::Host::open(args.workbench, &reason);
  if (!host) {
    std::cerr << "workbench: " << reason << "\n";
    return wb::kExitFailure;
  }
  const wb::Streams io{std::cout, std::cerr};
  if (*tree) return wb::runTree(*host, args.object, args.dump, io);
  // The lookup is dereferenced unchecked, which relies on the list of names given to --answer: a
  // name added there must also be known to answerNamed. The last argument tells whether a script
  // was given.
  if (*generate)
    return wb::runGenerate(*host, args.object, *wb::answerNamed(args.answer), io, args.script,
                           !args.script.scriptFile.empty());
  if (*refresh) return wb::runRefresh(*host, args.object, io);
  if (*exportCmd) return wb::runExport(*host, args.object, args.output, io);
  if (*importCmd) return wb::runImport(*host, args.text, args.object, io);
  if (*check) return wb::runCheck(*host, args.object, io);
  if (*dialog) return wb::runDialog(*host, args.dialog, io);
  if (*serveCmd) return wb::runServe(*host, serve, io);
  if (*animate) return wb::runAnimate(*host, args.object, args.internal, args.script, io);
  if (*designCmd) return wb::runDesign(*host, design, io);
  // Each subcommand has a branch above; this gives a defined status should one be added without
  // its branch.
  return wb::kExitUsage;
}

}  // namespace
