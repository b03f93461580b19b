// tree: the generation tree of an object, built and dumped by ZTCOMMON.
#include <cstring>
#include <ostream>

#include "command_support.h"
#include "commands.h"
#include "object_paths.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "tree/zttree.h"

namespace wb {
namespace {

// Ordinals of ZTCOMMON's tree exports.
constexpr ULONG kOrdTreeObject = 244;
constexpr ULONG kOrdTreeCallChildren = 245;
constexpr ULONG kOrdTreeFreeAll = 248;
constexpr ULONG kOrdTreeDump = 249;

using PfnTreeObject = PGENTREENODE (*)(PCSZ, PGENTREENODE, PGENTREENODE, PCSZ, LONG);
using PfnTreeNode = LONG (*)(PGENTREENODE, LONG);
using PfnTreeFree = LONG (*)(PGENTREENODE);
using PfnTreeDump = LONG (*)(PGENTREENODE, PCSZ);

// The tree of an application: a node of the workbench's own that holds the
// object's node as its only child, so that ztTreeCallChildren builds the
// object's subtree as it builds every other.
class GenerationTree {
 public:
  // Each entry is looked up by ordinal and called through the type named here, so ordinal and type
  // must stay paired. The module must outlive this object, because the destructor still calls into
  // it.
  explicit GenerationTree(const Module& common)
      : treeObject_(common.entry<PfnTreeObject>(kOrdTreeObject)),
        callChildren_(common.entry<PfnTreeNode>(kOrdTreeCallChildren)),
        freeAll_(common.entry<PfnTreeFree>(kOrdTreeFreeAll)),
        dump_(common.entry<PfnTreeDump>(kOrdTreeDump)) {}
  ~GenerationTree() {
    // top_ is null if build() never got its memory. root_ gets no call of its own, as it hangs
    // below top_.
    if (top_ && freeAll_) freeAll_(top_);
  }
  GenerationTree(const GenerationTree&) = delete;
  GenerationTree& operator=(const GenerationTree&) = delete;

  // build() and dump() call these pointers without testing them, so this has to be checked first.
  bool usable() const { return treeObject_ && callChildren_ && freeAll_ && dump_; }

  bool build(const std::string& platformPath) {
    PVOID block = nullptr;
    if (DosAllocMem(&block, sizeof(GenTreeNode), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return false;
    // Fields not set below, links and status among them, start out as zero.
    std::memset(block, 0, sizeof(GenTreeNode));
    top_ = static_cast<PGENTREENODE>(block);
    top_->usNodeSize = GENTREE_NODE_SIZE;
    top_->lKind = 1;
    const std::string name = fileNameOf(platformPath);
    root_ = treeObject_(name.c_str(), nullptr, top_, "", 1);
    // Getting the parent back counts as failure too: linking top_ as its own child would make a
    // walk down the tree endless.
    if (!root_ || root_ == top_) return false;
    top_->pFirstChild.set(root_);
    // The object is the one named on the command line, wherever a search by
    // its name would have looked.
    ztSetField(root_->szPath, sizeof root_->szPath, platformPath.c_str());
    // Path, status and class name are settled before callChildren_ runs, so that it starts from
    // the named object and not from what the lookup by name left behind.
    root_->lStatus = 0;
    ztsClassNameOfExtension(extensionOf(platformPath).c_str(), root_->szClassName, sizeof root_->szClassName);
    // The result is not tested here; runTree() judges the build by the lStatus of the nodes.
    callChildren_(top_, 1);
    return true;
  }

  PGENTREENODE root() const { return root_; }
  // The dump starts at root_, which leaves the helper node top_ out of it.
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
    case GENTREE_NOT_FOUND:
      return "the object file was not found";
    case 1:
      return "the object file cannot be opened";
    case -8:
      return "the designer module cannot be loaded";
    case -10:
      return "the designer module has no child-tree builder";
    default:
      return "its designer failed";
  }
}

// Reports every node whose children could not be built; the count of them.
int reportBadNodes(const GenTreeNode* node, const std::string& trail, Streams io) {
  // The node passed in is not counted itself, so runTree() adds the root. Children are visited
  // even below a failed node, and the trail grows on the way down, as in "A > B > C".
  int bad = 0;
  for (const GenTreeNode* child = node->pFirstChild.get(); child; child = child->pNextSibling.get()) {
    const std::string place = trail + " > " + child->szName;
    if (child->lStatus != 0) {
      io.err << "workbench: " << place << (child->szLabel[0] ? " (" + std::string(child->szLabel) + ")" : "") << ": "
             << statusText(child->lStatus) << " (status " << child->lStatus << ")\n";
      ++bad;
    }
    bad += reportBadNodes(child, place, io);
  }
  return bad;
}

}  // namespace

int runTree(Host& host, const std::string& object, const std::string& dumpFile, Streams io) {
  std::string reason;
  auto path = existingObject(object, &reason);
  if (!path) return fail(io, reason);
  std::optional<std::string> dumpPath;
  // An empty dumpPath later selects standard output. The name is resolved before the tree is
  // built, so an unusable one ends the command early.
  if (!dumpFile.empty() && !(dumpPath = fileToWrite(dumpFile, &reason))) return fail(io, reason);
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  // Declared after common, the tree is destroyed before it, while the module's free function can
  // still be called.
  GenerationTree tree(*common);
  if (!tree.usable()) return fail(io, "ZTCOMMON lacks the generation tree entries");
  if (!tree.build(*path)) return fail(io, "no memory for the generation tree");

  if (dumpPath) {
    if (tree.dump(*dumpPath) != 0) return fail(io, *dumpPath + ": cannot create the dump file");
    io.out << "tree of " << *path << " written to " << *dumpPath << "\n";
  } else {
    // The dump entry takes a file name, so output for the stream makes a detour through a
    // temporary file. The conditions run in order: no dump without a path, no reading after a
    // failed dump.
    TempFile temp(host, ".TXT");
    std::string text;
    if (temp.path().empty() || tree.dump(temp.path()) != 0 || pm::dos::readTextFile(temp.path(), text) != NO_ERROR)
      return fail(io, "cannot write the tree dump");
    io.out << text;
  }
  // Counting comes after the output, so an incomplete tree is still dumped before the command ends
  // with kExitIncomplete. A failed root with two failed nodes below it gives 1 + 2 = 3.
  const int bad = (tree.root()->lStatus != 0 ? 1 : 0) + reportBadNodes(tree.root(), tree.root()->szName, io);
  if (tree.root()->lStatus != 0)
    io.err << "workbench: " << tree.root()->szName << ": " << statusText(tree.root()->lStatus) << " (status "
           << tree.root()->lStatus << ")\n";
  if (bad) return fail(io, std::to_string(bad) + " node(s) of the tree could not be built", kExitIncomplete);
  return kExitOk;
}

}  // namespace wb
