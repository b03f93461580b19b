// The subcommands of the workbench host program. Each takes the running
// workbench and its arguments, writes what it did to `out` and every failure
// to `err`, and returns the program's exit status (0 = success).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "host.h"
#include "schema_layouts.h"

namespace wb {

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;     // the command could not do its work
inline constexpr int kExitUsage = 2;       // no subcommand to run
inline constexpr int kExitIncomplete = 3;  // done, but with problems (tree nodes not built, check findings)

// A person-action script for the dialogs a command opens, and its journal.
struct ScriptOptions {
  std::string scriptFile;   // host path; "" = no script: every dialog stays unanswered
  std::string journalFile;  // host path of the JSON-lines journal; "" = a listing on standard output
  // No script at all: a person works the dialogs (the served page) in the
  // caller's own driver session, and the caller shows the journal.
  bool person = false;
};

// How the generation dialogs are answered.
enum class Answer { Generate, Regenerate, GenerateRefresh, RegenerateRefresh, Cancel };
std::optional<Answer> answerNamed(const std::string& name);

// The layouts of an object file: the shared records and the record schema
// resource of the designer module of the file's class (when it has one).
std::optional<Layouts> layoutsForObject(const std::string& platformPath, std::string* reason);

int runTree(Host& host, const std::string& object, const std::string& dumpFile, Streams io);
// With a script the generation dialogs are worked by it instead of by the answer.
int runGenerate(Host& host, const std::string& object, Answer answer, Streams io, const ScriptOptions& script = {},
                bool scripted = false);
int runRefresh(Host& host, const std::string& object, Streams io);
int runExport(Host& host, const std::string& object, const std::string& outputFile, Streams io);
int runImport(Host& host, const std::string& textFile, const std::string& object, Streams io);
int runCheck(Host& host, const std::string& object, Streams io);

struct DialogOptions {
  std::string name;       // an entry of the dialog registry
  std::string object;     // --object, "" when none
  std::string blockFile;  // --block: a JSON text of the block's fields by name
  bool page = false;      // --page: as a page of a host notebook
  ScriptOptions script;
  std::string variant;     // VARIANT: the entry's variant ("pre", "post"), "" when none
  unsigned failAlloc = 0;  // --fail-alloc N: the Nth allocation of the dialog fails (0 = none)
};
int runDialog(Host& host, const DialogOptions& options, Streams io);

// Entry 2 of the designer of the object's class, on a Step naming the object.
int runAnimate(Host& host, const std::string& object, bool internal, const ScriptOptions& script, Streams io);

struct DesignOptions {
  std::string object;       // the object to open, "" with newClass
  std::string newClass;     // --new: a new object of this class (extension, class name or display text)
  char linkage = 'E';       // --linkage: 'I' hands the object over as an internal object
  bool fromParent = false;  // --from-parent: started from a parent object, not stand-alone
  bool exportText = false;  // --export: print the saved object as text
  ScriptOptions script;
};
// Entry 1 of the class's designer through ztsnLaunchDesigner, until it ends.
int runDesign(Host& host, const DesignOptions& options, Streams io);

}  // namespace wb
