/*
 * Carries out the workbench's subcommands on one object file: showing its generation tree,
 * generating, refreshing user code, export to text, import from text and checking. A command
 * resolves its paths and loads what it needs first, and ends at the first failure with a message
 * and an exit status. Tree, generate and refresh call ZTCOMMON by ordinal, while export, import
 * and check work on the records themselves. Those records can be read only with the layouts of the
 * object's class, which come from the class's designer module. Generation opens modal dialogs,
 * which are answered from an idle callback while the call is still running.
 */
#include "commands.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <ostream>
#include <sstream>
#include <vector>

#include "dbl.h"
#include "generate/ztgenerate.h"
#include "object_paths.h"
#include "object_text.h"
#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/memory.h"
#include "pm/resources.h"
#include "pm/win.h"
#include "records/objfile.h"
#include "tree/zttree.h"
#include "zts_start.h"

namespace wb {
namespace {

namespace fs = std::filesystem;

// Ordinals of ZTCOMMON's exports the workbench calls.
constexpr ULONG kOrdGenerateApplication = 160;
constexpr ULONG kOrdRefreshUDCComponents = 162;
constexpr ULONG kOrdTreeObject = 244;
constexpr ULONG kOrdTreeCallChildren = 245;
constexpr ULONG kOrdTreeFreeAll = 248;
constexpr ULONG kOrdTreeDump = 249;
constexpr const char* kCommonModule = "ZTCOMMON";

using PfnTreeObject = PGENTREENODE (*)(PCSZ, PGENTREENODE, PGENTREENODE, PCSZ, LONG);
using PfnTreeNode = LONG (*)(PGENTREENODE, LONG);
using PfnTreeFree = LONG (*)(PGENTREENODE);
using PfnTreeDump = LONG (*)(PGENTREENODE, PCSZ);
using PfnGenerate = LONG (*)(HWND, PCSZ, PCSZ, PVOID);
using PfnRefresh = LONG (*)(PCSZ);

int fail(Streams io, const std::string& message, int status = kExitFailure) {
  io.err << "workbench: " << message << "\n";
  return status;
}

// A fixed-width field that is completely filled has no terminator, so the length is bounded by the
// field's size.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// ---- files as text --------------------------------------------------------------

std::optional<std::string> readText(const std::string& argument, std::string* reason) {
  std::string text;
  // A dash reads standard input to its end. Other names are tried as platform paths first and
  // otherwise taken as files of the host.
  if (argument == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    return s.str();
  }
  if (looksLikePlatformPath(argument)) {
    if (pm::dos::readTextFile(argument, text) != NO_ERROR) {
      *reason = argument + ": cannot read the file";
      return std::nullopt;
    }
    return text;
  }
  // Binary mode keeps line ends as they are in the file.
  std::ifstream in(argument, std::ios::binary);
  if (!in) {
    *reason = argument + ": cannot read the file";
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the same choice between platform and host paths as readText, but gives a dash no special
// meaning; runExport deals with that before it calls. The reason is set only on failure.
bool writeText(const std::string& argument, const std::string& text, std::string* reason) {
  if (looksLikePlatformPath(argument)) {
    if (pm::dos::writeFileBytes(argument, text) == NO_ERROR) return true;
  } else if (pm::dos::writeHostFileAtomically(argument, text) == NO_ERROR) {
    return true;
  }
  *reason = argument + ": cannot write the file";
  return false;
}

// A temporary file of the workbench, removed when it goes out of scope.
class TempFile {
 public:
  TempFile(const Host& host, const std::string& dotExtension) {
    auto dll = host.dllInfo();
    char path[CCHMAXPATH] = "";
    // Without the workbench's settings, or when no name can be made, path_ stays empty. Callers
    // must test for that before using the file.
    if (dll && ztsMakeTempFileName(path, dotExtension.c_str(), 0, dll.get()) == 0) path_ = path;
  }
  ~TempFile() {
    if (path_.empty()) return;
    if (auto host = pm::dos::hostPath(path_)) {
      std::error_code ec;
      fs::remove(*host, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ---- schemas of a class --------------------------------------------------------

}  // namespace

// Only the extension of the path is used, so the object need not exist yet, which runImport
// depends on. An unknown class, a class without a designer and a designer without a schema all
// give the layouts as constructed. An empty optional is kept for real failures, and the reason is
// then filled in.
std::optional<Layouts> layoutsForObject(const std::string& platformPath, std::string* reason) {
  Layouts layouts;
  const std::string extension = extensionOf(platformPath);
  const LONG index = extension.empty() ? -1 : ztsClassIndexByExtension(extension.c_str());
  if (index < 0) return layouts;
  PZTSSYSINFO pSysInfo = nullptr;
  // The pointer is passed on only when the call returned 0. Otherwise the copy is empty and the
  // next test reports it.
  ArenaCopy<ZtsSystemInfo> sysInfo(ztsGetSystemInfo(1, &pSysInfo) == 0 ? pSysInfo : nullptr);
  if (!sysInfo) {
    *reason = "cannot read the class table";
    return std::nullopt;
  }
  const ZtsClassEntry& entry = sysInfo->pClassTable.get()[index];
  const std::string moduleName = fieldText(entry.szModuleName, sizeof entry.szModuleName);
  if (moduleName.empty()) return layouts;
  auto module = Module::load(moduleName, reason);
  if (!module) return std::nullopt;
  ULONG cb = 0;
  PVOID pb = nullptr;
  // The schema is the RT_RCDATA resource with the number 1. Its size is needed for the span, as
  // the address alone does not tell where the bytes end.
  if (DosQueryResourceSize(module->handle(), RT_RCDATA, 1, &cb) != NO_ERROR ||
      DosGetResource(module->handle(), RT_RCDATA, 1, &pb) != NO_ERROR)
    return layouts;  // a designer without a record schema of its own
  std::string why;
  const bool added = layouts.addSchema(std::span(static_cast<const std::byte*>(pb), cb), &why);
  // Freed before the outcome is looked at, so that success and failure both release it. The error
  // text is held in why, not in the resource.
  DosFreeResource(pb);
  if (!added) {
    *reason = "the record schema of " + moduleName + " is malformed: " + why;
    return std::nullopt;
  }
  return layouts;
}

namespace {

// The spans own nothing, so the layouts must outlive them and stay unchanged while they are in
// use.
std::vector<std::span<const std::byte>> schemaSpans(const Layouts& layouts) {
  std::vector<std::span<const std::byte>> spans;
  for (const auto& blob : layouts.schemas()) spans.emplace_back(blob);
  return spans;
}

// An existing object file that the record store accepts, with its layouts
// and its records.
struct LoadedObject {
  std::string path;
  Layouts layouts;
  ztrec::ObjFile records;
};

std::string checkResultText(LONG rc) {
  if (rc == DBL_CHECK_NOT_DBL) return "not an object file";
  return "cannot be read (error " + std::to_string(rc) + ")";
}

std::optional<LoadedObject> loadObject(const std::string& argument, std::string* reason) {
  auto path = existingObject(argument, reason);
  if (!path) return std::nullopt;
  // The cheaper question comes first: a file that the store rejects is reported as such before a
  // designer module is loaded for it.
  const LONG rc = dblCheckFile(path->c_str());
  if (rc != DBL_CHECK_VALID) {
    *reason = *path + ": " + checkResultText(rc);
    return std::nullopt;
  }
  auto layouts = layoutsForObject(*path, reason);
  if (!layouts) return std::nullopt;
  auto spans = schemaSpans(*layouts);
  std::string why;
  auto records = ztrec::readObjectFile(*path, spans, &why);
  if (!records) {
    *reason = *path + ": cannot read the records: " + why;
    return std::nullopt;
  }
  // The layouts are moved only now, because the spans used for reading refer to them.
  return LoadedObject{*path, std::move(*layouts), std::move(*records)};
}

// ---- the generation tree ----------------------------------------------------------

// The tree of an application: a node of the workbench's own that holds the
// object's node as its only child, so that ztTreeCallChildren builds the
// object's subtree as it builds every other.
class GenerationTree {
 public:
  // An entry that the module lacks is kept as null, so usable must be asked before build or dump
  // is called. The tree also has to be destroyed before the module is released, since the
  // destructor calls into it.
  explicit GenerationTree(const Module& common)
      : treeObject_(common.entry<PfnTreeObject>(kOrdTreeObject)),
        callChildren_(common.entry<PfnTreeNode>(kOrdTreeCallChildren)),
        freeAll_(common.entry<PfnTreeFree>(kOrdTreeFreeAll)),
        dump_(common.entry<PfnTreeDump>(kOrdTreeDump)) {}
  ~GenerationTree() {
    // Freeing starts at the workbench's own node and so takes in the object's node linked below
    // it. top_ is null until build has allocated it.
    if (top_ && freeAll_) freeAll_(top_);
  }
  GenerationTree(const GenerationTree&) = delete;
  GenerationTree& operator=(const GenerationTree&) = delete;

  bool usable() const { return treeObject_ && callChildren_ && freeAll_ && dump_; }

  bool build(const std::string& platformPath) {
    PVOID block = nullptr;
    // Allocated with DosAllocMem and not with new, because the node is later handed to ZTCOMMON's
    // free function together with the nodes that ZTCOMMON made.
    if (DosAllocMem(&block, sizeof(GenTreeNode), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return false;
    std::memset(block, 0, sizeof(GenTreeNode));
    top_ = static_cast<PGENTREENODE>(block);
    top_->usNodeSize = GENTREE_NODE_SIZE;
    top_->lKind = 1;
    const std::string name = fileNameOf(platformPath);
    root_ = treeObject_(name.c_str(), nullptr, top_, "", 1);
    // Getting the parent back counts as failure too. Linking it as its own child would make a tree
    // without an end.
    if (!root_ || root_ == top_) return false;
    // callChildren_ is given top_ and finds the object through this link, so it must be set before
    // that call.
    top_->pFirstChild.set(root_);
    // The object is the one named on the command line, wherever a search by
    // its name would have looked.
    ztSetField(root_->szPath, sizeof root_->szPath, platformPath.c_str());
    // The node was made from the bare file name, so its status may tell of a search that no longer
    // matters once the path is replaced.
    root_->lStatus = 0;
    ztsClassNameOfExtension(extensionOf(platformPath).c_str(), root_->szClassName, sizeof root_->szClassName);
    // Failures further down are picked up later from the lStatus of the nodes, by reportBadNodes.
    callChildren_(top_, 1);
    return true;
  }

  PGENTREENODE root() const { return root_; }
  // Starts at the object's node, which keeps the workbench's helper node out of the dump.
  LONG dump(const std::string& platformFile) const { return dump_(root_, platformFile.c_str()); }

 private:
  PfnTreeObject treeObject_;
  PfnTreeNode callChildren_;
  PfnTreeFree freeAll_;
  PfnTreeDump dump_;
  PGENTREENODE top_ = nullptr;
  PGENTREENODE root_ = nullptr;
};

std::string statusText(LONG status) {
  switch (status) {
    case GENTREE_NOT_FOUND: return "the object file was not found";
    case 1: return "the object file cannot be opened";
    case -8: return "the designer module cannot be loaded";
    case -10: return "the designer module has no child-tree builder";
    default: return "its designer failed";
  }
}

// Reports every node whose children could not be built; the count of them.
int reportBadNodes(const GenTreeNode* node, const std::string& trail, Streams io) {
  int bad = 0;
  // Only the nodes below are looked at, not the one passed in, so the caller has to count the root
  // itself.
  for (const GenTreeNode* child = node->pFirstChild.get(); child; child = child->pNextSibling.get()) {
    // The trail grows by one name per level. With a root A, a bad node C under B is reported as "A
    // > B > C".
    const std::string place = trail + " > " + child->szName;
    if (child->lStatus != 0) {
      io.err << "workbench: " << place << (child->szLabel[0] ? " (" + std::string(child->szLabel) + ")" : "") << ": "
             << statusText(child->lStatus) << " (status " << child->lStatus << ")\n";
      ++bad;
    }
    // Goes on below a bad node as well, so that one run reports as many problems as the tree
    // holds.
    bad += reportBadNodes(child, place, io);
  }
  return bad;
}

// ---- the generation dialogs, answered through the user driver ------------------

struct DialogAnswers {
  Answer answer;
  std::vector<std::string> said;  // what was answered, for the report
};

void answerGenerateDialog(pm::driver::Window& dialog, DialogAnswers& answers) {
  // The answer is split into two independent choices, the check box and the button.
  // RegenerateRefresh sets both, Generate neither.
  const bool refresh = answers.answer == Answer::GenerateRefresh || answers.answer == Answer::RegenerateRefresh;
  const bool regenerate = answers.answer == Answer::Regenerate || answers.answer == Answer::RegenerateRefresh;
  if (answers.answer == Answer::Cancel) {
    answers.said.push_back("dialog \"" + dialog.title() + "\": Cancel");
    dialog.click(IDB_GENERATE_CANCEL);
    return;
  }
  // When Regenerate is hidden the dialog is cancelled instead of falling back to Generate, which
  // would do something other than what was asked.
  if (regenerate && !dialog.visible(IDB_GENERATE_REGENERATE)) {
    answers.said.push_back("dialog \"" + dialog.title() +
                           "\": Regenerate is not offered for this target; cancelled (use generate-refresh to keep "
                           "user code)");
    dialog.click(IDB_GENERATE_CANCEL);
    return;
  }
  // A click toggles the box, so it is clicked only when its state differs from the wanted one. If
  // it is checked and no refresh is wanted, one click clears it. This has to come before the
  // button, which ends the dialog.
  if ((dialog.checked(IDC_GENERATE_REFRESH) != 0) != refresh) dialog.click(IDC_GENERATE_REFRESH);
  answers.said.push_back("dialog \"" + dialog.title() + "\": Re~fresh user code " +
                         (refresh ? "checked" : "not checked") + ", " + (regenerate ? "~Regenerate" : "~Generate"));
  dialog.click(regenerate ? IDB_GENERATE_REGENERATE : IDB_GENERATE_GENERATE);
}

// This dialog cannot keep user code, so only a plain Generate is carried out. The regenerate and
// refresh answers end in Cancel just as Cancel itself does, with a different remark in the report.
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

// Watches the thread's modal windows while the generation runs, as a person
// at the screen would: answers the generation dialogs as asked and
// acknowledges every message box after reading it.
void watchModalWindows(DialogAnswers& answers) {
  // With no modal window open, the pass does nothing but arm the next one.
  if (HWND modal = pm::win::currentModal()) {
    char windowClass[64] = "";
    WinQueryClassName(modal, sizeof windowClass, windowClass);
    const ULONG templateId = pm::win::dialogTemplateId(modal);
    pm::driver::Window window(modal);
    if (std::strcmp(windowClass, WC_MSGBOX) == 0) {
      // The box is not clicked here: the callback supplies OK as its answer and records the text
      // for the report.
      pm::driver::onMessageBox([&answers](const pm::driver::MessageBoxView& box) {
        answers.said.push_back("message box \"" + box.caption + "\": " + box.text);
        return MBID_OK;
      });
    } else if (templateId == DLG_GENERATE) {
      answerGenerateDialog(window, answers);
    } else if (templateId == DLG_GENERATE_KB) {
      answerKnowledgebaseDialog(window, answers);
    } else {
      // A dialog that nobody answers would hold up the generation for good, so an unknown one is
      // noted and closed.
      answers.said.push_back("dialog \"" + window.title() + "\" was not expected; closed");
      window.close();
    }
  }
  // The watch arms itself again at the end of a pass, since several dialogs may follow one
  // another. It holds answers by reference, so that object must outlive the driver session.
  pm::driver::onIdle([&answers] { watchModalWindows(answers); });
}

// Changes to a folder for the life of the object and back.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& folder) {
    // If the current directory cannot be found out, saved_ stays empty and the destructor changes
    // nothing.
    if (auto here = pm::dos::qualify(".")) saved_ = *here;
    change(folder);
  }
  ~CurrentDirectory() { change(saved_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  static void change(const std::string& dir) {
    // Only a path with a drive is acted on; an empty or relative one is ignored.
    if (dir.size() < 2 || dir[1] != ':') return;
    // The drive letter becomes a number counted from 1, so "D:\APP\" selects disk 4 and, with its
    // last backslash removed below, the directory "\APP".
    DosSetDefaultDisk(static_cast<ULONG>(std::toupper(static_cast<unsigned char>(dir[0])) - 'A' + 1));
    // A bare drive such as "C:" means its root. The size test below keeps the single backslash of
    // "C:\" from being removed as well.
    std::string rest = dir.size() > 2 ? dir.substr(2) : "\\";
    if (rest.size() > 1 && rest.back() == '\\') rest.pop_back();
    DosSetCurrentDir(rest.c_str());
  }
  std::string saved_;
};

// The file names listed in the object's module file. A missing or unreadable file gives an empty
// list, not an error, because the list only adds detail to a report.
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
  // Callers append file names directly to the result, so the folder must end in a backslash
  // whichever way it is obtained.
  if (auto dll = host.dllInfo(); dll && dll->usEdition == kEditionWorkingDir)
    return fieldText(dll->szWorkingDir, sizeof dll->szWorkingDir);
  return folderOf(objectPath);
}

std::string refreshResultText(LONG rc) {
  switch (rc) {
    case REFRESH_NO_MODULE_FILE: return "the module file cannot be opened: generate the object first";
    case REFRESH_NO_SIZE: return "the size of the module file cannot be queried";
    case REFRESH_READ_FAILED: return "the module file cannot be read";
    case REFRESH_NO_STORE_ENTRY: return "the user-code designer's store entry is not available";
    default: return "failed";
  }
}

}  // namespace

std::optional<Answer> answerNamed(const std::string& name) {
  // The names must match exactly, in lower case; anything else gives an empty optional for the
  // caller to report.
  if (name == "generate") return Answer::Generate;
  if (name == "regenerate") return Answer::Regenerate;
  if (name == "generate-refresh") return Answer::GenerateRefresh;
  if (name == "regenerate-refresh") return Answer::RegenerateRefresh;
  if (name == "cancel") return Answer::Cancel;
  return std::nullopt;
}

int runTree(Host& host, const std::string& object, const std::string& dumpFile, Streams io) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  std::optional<std::string> dumpPath;
  // The path is worked out, and can fail, only when a dump file was asked for. An empty dumpPath
  // later means that the tree goes to the output stream.
  if (!dumpFile.empty() && !(dumpPath = fileToWrite(dumpFile, &reason))) return fail(io, reason);
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  // Declared after the module, so the tree is destroyed first, while the free function it calls is
  // still loaded.
  GenerationTree tree(*common);
  if (!tree.usable()) return fail(io, "ZTCOMMON lacks the generation tree entries");
  if (!tree.build(*path)) return fail(io, "no memory for the generation tree");

  if (dumpPath) {
    if (tree.dump(*dumpPath) != 0) return fail(io, *dumpPath + ": cannot create the dump file");
    io.out << "tree of " << *path << " written to " << *dumpPath << "\n";
  } else {
    // The dump entry can write only to a named file, so output for the stream takes a detour
    // through a temporary one.
    TempFile temp(host, ".TXT");
    std::string text;
    if (temp.path().empty() || tree.dump(temp.path()) != 0 || pm::dos::readTextFile(temp.path(), text) != NO_ERROR)
      return fail(io, "cannot write the tree dump");
    io.out << text;
  }
  // reportBadNodes leaves out the node it is given, so the root is added here: a bad root with two
  // bad nodes below it makes 3.
  const int bad = (tree.root()->lStatus != 0 ? 1 : 0) + reportBadNodes(tree.root(), tree.root()->szName, io);
  if (tree.root()->lStatus != 0)
    io.err << "workbench: " << tree.root()->szName << ": " << statusText(tree.root()->lStatus) << " (status "
           << tree.root()->lStatus << ")\n";
  // The dump has been written by now even if nodes failed. The separate status tells an incomplete
  // tree from one that could not be made at all.
  if (bad) return fail(io, std::to_string(bad) + " node(s) of the tree could not be built", kExitIncomplete);
  return kExitOk;
}

int runGenerate(Host& host, const std::string& object, Answer answer, Streams io) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  auto generate = common->entry<PfnGenerate>(kOrdGenerateApplication);
  if (!generate) return fail(io, "ZTCOMMON has no ztGenerateApplication");
  auto sysInfo = host.systemInfo();
  if (!sysInfo) return fail(io, "cannot read the class table");

  // Declared outside the session's block because the idle callback refers to it and the report is
  // printed after the session has ended.
  DialogAnswers answers{answer, {}};
  std::vector<std::string> driverFailures;
  bool callEnded = false;
  LONG result = GENERATE_FAILED;
  {
    pm::driver::Session session([&](const std::string& message) {
      if (!callEnded) driverFailures.push_back(message);  // scripts left unused at the end are expected
    });
    // Must be armed before the call below: generate does not return while a dialog is open, so
    // nothing after it could give the answer.
    pm::driver::onIdle([&answers] { watchModalWindows(answers); });
    io.out << "generating " << *path << "\n";
    result = generate(host.mainWindow(), path->c_str(), extensionOf(*path).c_str(), sysInfo.get());
    // Set before the session ends at the closing brace, so that its complaint about the watch
    // still being armed is dropped. Messages during the call are kept as real failures.
    callEnded = true;
  }
  // Printed ahead of the result tests, so that a cancelled or failed run also shows which dialogs
  // appeared and how they were answered.
  for (const auto& said : answers.said) io.out << "  " << said << "\n";
  for (const auto& f : driverFailures) io.err << "workbench: the dialogs could not be answered: " << f << "\n";
  if (result == GENERATE_CANCELLED) return fail(io, "generation cancelled");
  if (result != GENERATE_STARTED) return fail(io, "the generator did not start");

  // The generator runs as a process of its own: GENERATE_STARTED says only that it was launched,
  // and success is known from its exit code after the wait.
  const int pid = zts::lastStartedProcess();
  int exitCode = -1;
  if (pid <= 0 || pm::dos::waitProgram(pid, &exitCode) != NO_ERROR)
    return fail(io, "the generator started but cannot be waited for");
  const std::string folder = generationFolder(host, *path);
  if (exitCode != 0)
    return fail(io, "the generator failed with exit code " + std::to_string(exitCode) + " (see " + folder +
                        "PMGENDY.LOG)");
  io.out << "generator finished (its log: " << folder << "PMGENDY.LOG); generated files:\n";
  for (const auto& file : moduleFileLines(*path)) io.out << "  " << folder << file << "\n";
  // A dialog that could not be answered makes the command fail even though the generator ended
  // with 0, since the run may not have followed the requested answer.
  return driverFailures.empty() ? kExitOk : kExitFailure;
}

int runRefresh(Host&, const std::string& object, Streams io) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  auto refresh = common->entry<PfnRefresh>(kOrdRefreshUDCComponents);
  if (!refresh) return fail(io, "ZTCOMMON has no ztRefreshUDCComponents");
  LONG rc = 0;
  {
    // The module file names the generated sources relative to the object's folder.
    CurrentDirectory here(folderOf(*path));
    // The block around this call ends right after it, which restores the old directory before the
    // result is reported.
    rc = refresh(path->c_str());
  }
  if (rc != REFRESH_DONE) return fail(io, *path + ": " + refreshResultText(rc) + " (result " + std::to_string(rc) + ")");
  io.out << "user code of " << *path << " refreshed from:\n";
  for (const auto& file : moduleFileLines(*path)) io.out << "  " << folderOf(*path) << file << "\n";
  return kExitOk;
}

int runExport(Host&, const std::string& object, const std::string& outputFile, Streams io) {
  std::string reason;
  // Reading goes through the store's check and the class's layouts, so a damaged file is refused
  // before any text is written.
  auto loaded = loadObject(object, &reason);
  if (!loaded) return fail(io, reason);
  auto text = objectToText(loaded->records, loaded->layouts, &reason);
  if (!text) return fail(io, loaded->path + ": " + reason);
  // No output name and a dash both mean the output stream. Then only the object's text goes there,
  // with no remark added, so it can be piped into import.
  if (outputFile.empty() || outputFile == "-") {
    io.out << *text;
    return kExitOk;
  }
  if (!writeText(outputFile, *text, &reason)) return fail(io, reason);
  return kExitOk;
}

int runImport(Host& host, const std::string& textFile, const std::string& object, Streams io) {
  std::string reason;
  auto text = readText(textFile, &reason);
  if (!text) return fail(io, reason);
  auto path = fileToWrite(object, &reason);
  if (!path) return fail(io, reason);
  // The target's extension decides the class, and with it how the text is understood. The same
  // text imported under another extension is read with other layouts.
  auto layouts = layoutsForObject(*path, &reason);
  if (!layouts) return fail(io, reason);
  auto records = objectFromText(*text, *layouts, &reason);
  if (!records) return fail(io, textFile + ": " + reason);

  // The records go to a temporary file first, which replaces the object
  // file only when it is complete.
  TempFile temp(host, "." + (extensionOf(*path).empty() ? std::string("OBJ") : extensionOf(*path)));
  // When it is created, the temporary file gets the target's extension, or OBJ if the target has
  // none.
  if (temp.path().empty()) return fail(io, "cannot create a temporary file");
  // These point into layouts, which stays in place until the function returns.
  auto spans = schemaSpans(*layouts);
  if (!ztrec::writeObjectFile(temp.path(), *records, spans, &reason))
    return fail(io, *path + ": cannot write the records: " + reason);
  if (dblCopyFile(path->c_str(), temp.path().c_str()) != 0)
    return fail(io, *path + ": cannot write the file (store error " + std::to_string(dblLastError()) + ")");
  const size_t count = recordCount(*records);
  io.out << "imported " << textFile << " into " << *path << " (" << count << (count == 1 ? " record" : " records")
         << ")\n";
  return kExitOk;
}

int runCheck(Host&, const std::string& object, Streams io) {
  std::string reason;
  auto loaded = loadObject(object, &reason);
  if (!loaded) return fail(io, reason);
  // The records could be read at this point; what is looked for now are faults in their content
  // under the class's layouts.
  const auto problems = checkRecords(loaded->records, loaded->layouts);
  for (const auto& p : problems) io.err << "workbench: " << loaded->path << ": " << p << "\n";
  // Problems in a readable file end with kExitIncomplete, while a file that cannot be loaded ended
  // above with kExitFailure, so a script can tell the two apart.
  if (!problems.empty())
    return fail(io, loaded->path + ": " + std::to_string(problems.size()) + " problem(s) found", kExitIncomplete);
  io.out << loaded->path << ": a valid object file, " << recordCount(loaded->records) << " records\n";
  return kExitOk;
}

}  // namespace wb
