// pmgendy: the generator stand-in that the workbench starts as PMGENDY.EXE.
//
//   PMGENDY.EXE [/R] /E /W <window> [/O<folder>] <knowledgebase> <object file>
//
// It opens the workbench named by ZT_WORKBENCH, builds the object's
// generation tree through the designers' child-tree builders, and writes in
// the working directory one source file per object (NAME.CPP) with a
// "//$$UDC:" block for every user-code object the object uses. Without /R a
// block holds the user-code object's stored code; with /R the body of the
// same block in the previous NAME.CPP is kept, and only new blocks take the
// stored code. Beside the object it writes the ".MOD" list of the sources
// and appends the knowledgebase set used to GENERATE.LOG. An object whose
// root node cannot be built ends it with exit code 9 before anything is
// written. Its command line, working directory and outcome go to PMGENDY.LOG
// in the working directory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zt_generated.h"
#include "generated_source.h"
#include "pm/dos.h"
#include "pm/text.h"
#include "records/records.h"
#include "tree/zttree.h"
#include "udc.h"
#include "zte.h"
#include "zts.h"
#include "zts_start.h"
#include "ztsn.h"

namespace {

const std::string kIndent = "    ";

using pm::text::equalsNoCase;

struct Options {
  bool regenerate = false;
  std::string window;
  std::string outputFolder;
  std::string knowledgeBase;
  std::string objectFile;
};

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "/R" || a == "/r") {
      options.regenerate = true;
    } else if (a == "/E" || a == "/e") {
    } else if (a == "/W" || a == "/w") {
      if (i + 1 >= args.size()) {
        error = "/W without a window handle";
        return false;
      }
      options.window = args[++i];
    } else if (a.size() > 2 && (a.compare(0, 2, "/O") == 0 || a.compare(0, 2, "/o") == 0)) {
      options.outputFolder = a.substr(2);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() < 2) {
    error = "expected a knowledgebase name and an object file";
    return false;
  }
  // The command line does not quote: an object path with blanks arrives in
  // pieces, and everything behind the knowledgebase name is the path.
  options.knowledgeBase = positional[0];
  options.objectFile = positional[1];
  for (std::size_t i = 2; i < positional.size(); ++i) options.objectFile += " " + positional[i];
  return true;
}

std::string extensionOf(const std::string& name) {
  auto dot = name.find_last_of('.');
  auto slash = name.find_last_of("\\:");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

std::string stemOf(const std::string& name) {
  auto slash = name.find_last_of("\\:");
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  auto dot = file.find_last_of('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of("\\:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isUserCode(const GenTreeNode* node) {
  return equalsNoCase(extensionOf(node->szName), "UDC") || equalsNoCase(node->szClassName, "User Code");
}

class Generator {
 public:
  Generator(Options options, std::string kbSet) : options_(std::move(options)), kbSet_(std::move(kbSet)) {}

  // Writes the sources of the node and of everything below it.
  void generate(const GenTreeNode* node) {
    if (node->cContainment == 'E' && node->lKind == 1 && node->lStatus == 0 && !isUserCode(node) && !node->fRecursive &&
        done_.insert(pm::text::upper(node->szName)).second)
      writeSource(node);
    for (const GenTreeNode* c = node->pFirstChild.get(); c; c = c->pNextSibling.get()) generate(c);
  }

  const std::vector<std::string>& written() const { return written_; }
  const std::string& error() const { return error_; }

 private:
  void writeSource(const GenTreeNode* node) {
    std::string fileName = pm::text::upper(stemOf(node->szName)) + ".CPP";
    std::map<std::string, std::string> previous;
    if (options_.regenerate) {
      std::string old;
      if (pm::dos::readTextFile(fileName, old) == NO_ERROR) previous = gen::readBlocks(old);
    }
    std::string text = "// " + fileName + ": generated from " + node->szName + " with " + options_.knowledgeBase +
                       " (" + kbSet_ + ").\n";
    text += "// " + std::string(node->szDescription) + "\n";
    text += "void " + pm::text::upper(stemOf(node->szName)) + "_Main()\n{\n";
    int internals = 0;
    for (const GenTreeNode* c = node->pFirstChild.get(); c; c = c->pNextSibling.get()) {
      if (!isUserCode(c)) continue;
      if (c->cContainment == 'I') {
        std::string name = "INTERNAL " + std::to_string(++internals);
        text += gen::beginLine(kIndent, name) + kIndent + "// internal user code\n" + gen::endLine(kIndent, name);
        continue;
      }
      std::string name = c->szName;
      std::string body;
      if (auto kept = previous.find(name); kept != previous.end()) {
        body = kept->second;
      } else if (auto code = udc::readCode(c->szPath)) {
        body = gen::indentCode(*code, kIndent);
      }
      text += gen::beginLine(kIndent, name) + body + gen::endLine(kIndent, name);
    }
    text += "}\n";
    if (pm::dos::writeTextFile(fileName, text) != NO_ERROR) {
      error_ = "cannot write " + fileName;
      return;
    }
    written_.push_back(fileName);
  }

  Options options_;
  std::string kbSet_;
  std::set<std::string> done_;
  std::vector<std::string> written_;
  std::string error_;
};

std::string currentDirectory() {
  auto here = pm::dos::qualify(".");
  return here ? *here : std::string();
}

void restoreDirectory(const std::string& dir) {
  if (dir.size() < 2 || dir[1] != ':') return;
  DosSetDefaultDisk(static_cast<ULONG>(std::toupper(static_cast<unsigned char>(dir[0])) - 'A' + 1));
  DosSetCurrentDir(dir.size() > 2 ? dir.c_str() + 2 : "\\");
}

// Appends one line to the generation record under an exclusive lock, so that
// generations running at once each keep their line. The file is opened
// without following a symbolic link and is used only when it is a regular
// file.
bool appendRecordLine(const std::string& platformPath, const std::string& line) {
  const auto host = pm::dos::hostPath(platformPath);
  if (!host) return false;
  const int fd = ::open(host->c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX) == 0;
  std::string text = line + "\r\n";
  if (ok && ::fstat(fd, &st) == 0 && st.st_size > 0) {
    char last = '\n';
    // A last line without its end gets one first.
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text = "\r\n" + text;
  }
  ok = ok && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);  // releases the lock
  return ok;
}

class Log {
 public:
  void line(const std::string& text) {
    text_ += text + "\n";
    pm::dos::writeTextFile(path_, text_);
  }
  void setPath(std::string path) { path_ = std::move(path); }

 private:
  std::string path_ = "PMGENDY.LOG";
  std::string text_;
};

void logTree(Log& log, const GenTreeNode* node, int depth) {
  log.line("object: " + std::string(2 * depth, ' ') + node->szName + " (" + node->szClassName + ") status " +
           std::to_string(node->lStatus));
  for (const GenTreeNode* c = node->pFirstChild.get(); c; c = c->pNextSibling.get()) logTree(log, c, depth + 1);
}

int run(const std::vector<std::string>& args) {
  Log log;
  std::string cwd = currentDirectory();
  log.setPath(cwd.empty() ? "PMGENDY.LOG" : (cwd.back() == '\\' ? cwd : cwd + "\\") + "PMGENDY.LOG");
  std::string joined;
  for (const auto& a : args) joined += a + " ";
  log.line("command line: " + joined);
  log.line("working directory: " + cwd);

  Options options;
  std::string error;
  if (!parseOptions(args, options, error)) {
    log.line("error: " + error);
    return 2;
  }
  const char* workbench = std::getenv(ZTS_WORKBENCH_VARIABLE);
  if (!workbench || ztsOpenWorkbench(workbench) != 0) {
    log.line("error: no workbench");
    return 3;
  }
  // Opening the workbench maps its drives afresh; the generator keeps
  // working where it was started.
  restoreDirectory(cwd);

  PZTSDLLINFO dllInfo = nullptr;
  std::string kbSet;
  if (ztsGetDllInfo(1, &dllInfo) == 0) {
    kbSet = ztFieldText(dllInfo->szKbSet);
    DosFreeMem(dllInfo);
  }

  auto object = pm::dos::qualify(options.objectFile);
  if (!object || !pm::dos::fileExists(*object)) {
    log.line("error: object file not found: " + options.objectFile);
    ztsCloseWorkbench();
    return 4;
  }
  GenTreeNode* root = ztTreeNewNode();
  if (!root) {
    log.line("error: no memory");
    ztsCloseWorkbench();
    return 5;
  }
  std::string name = object->substr(object->find_last_of('\\') + 1);
  ztSetField(root->szName, name.c_str());
  ztSetField(root->szPath, object->c_str());
  root->lKind = 1;
  root->cContainment = 'E';
  ztsClassNameOfExtension(extensionOf(name).c_str(), root->szClassName, sizeof root->szClassName);
  root->lStatus = ztsnBuildChildTree(root, 1, extensionOf(name).c_str());

  logTree(log, root, 0);
  // Without its root there is nothing to generate from: the sources and the
  // module list of the last generation stay, so the next refresh still finds
  // the user's blocks.
  if (root->lStatus != 0) {
    log.line("error: the object cannot be read: " + *object + " (status " + std::to_string(root->lStatus) + ")");
    log.line("result: failed");
    ztTreeFreeAll(root);
    ztsCloseWorkbench();
    return 9;
  }

  Generator generator(options, kbSet);
  generator.generate(root);
  ztTreeFreeAll(root);

  std::string list;
  for (const auto& file : generator.written()) list += file + "\n";
  char moduleFile[CCHMAXPATH];
  int rc = 0;
  if (ztModuleFileName(moduleFile, sizeof moduleFile, object->c_str()) != 0 ||
      pm::dos::writeTextFile(moduleFile, list) != NO_ERROR) {
    log.line("error: cannot write the module file");
    rc = 6;
  }
  std::string record = folderOf(*object) + zte::kGenerationRecordName;
  if (rc == 0 && !appendRecordLine(record, name + "=" + kbSet)) {
    log.line("error: cannot write " + record);
    rc = 7;
  }
  if (!generator.error().empty()) {
    log.line("error: " + generator.error());
    rc = 8;
  }
  for (const auto& file : generator.written()) log.line("wrote: " + file);
  log.line(rc == 0 ? "result: done" : "result: failed");
  ztsCloseWorkbench();
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
