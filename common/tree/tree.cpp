// The generation tree: node builders, descent, temporary files, dump, release.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbl.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/text.h"
#include "records/records.h"
#include "tree/zttree.h"
#include "zts.h"
#include "ztsn.h"

namespace {

inline GenTreeNode* next(const GenTreeNode* node) { return node->pNextSibling.get(); }

GenTreeNode* lastOfChain(GenTreeNode* chain) {
  if (!chain) return nullptr;
  while (next(chain)) chain = next(chain);
  return chain;
}

GenTreeNode* allocNode() {
  void* block = nullptr;
  if (DosAllocMem(&block, sizeof(GenTreeNode), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return nullptr;
  std::memset(block, 0, sizeof(GenTreeNode));
  auto* node = static_cast<GenTreeNode*>(block);
  node->usNodeSize = GENTREE_NODE_SIZE;
  return node;
}

// The end of a sibling chain that builders append to.
struct ChainEnd {
  GenTreeNode* head;  // what the builder returns
  GenTreeNode* last;

  explicit ChainEnd(GenTreeNode* chain) : head(chain), last(lastOfChain(chain)) {}

  GenTreeNode* append(GenTreeNode* parent, PCSZ pszLabel, LONG lKind) {
    GenTreeNode* node = allocNode();
    if (!node) return nullptr;
    node->pParent.set(parent);
    node->lKind = lKind;
    if (pszLabel) ztSetField(node->szLabel, pszLabel);
    if (last) {
      last->pNextSibling.set(node);
      node->pPrevSibling.set(last);
    }
    last = node;
    if (!head) head = node;
    return node;
  }
};

// The file-name part of a path: the text behind its last backslash or colon.
std::string_view fileNamePart(std::string_view path) {
  const auto sep = path.find_last_of("\\:");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// The text behind the last "." of a name's file-name part, "" when it has
// none: a folder with a "." in its name changes no class.
std::string extensionOf(std::string_view name) {
  name = fileNamePart(name);
  auto dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

void resolveExternal(GenTreeNode* node, std::string_view name) {
  ztSetField(node->szName, name);
  std::string wanted(name);
  if (ztsFindTypedFile(wanted.c_str(), nullptr, node->szPath, sizeof node->szPath) != 0) {
    node->szPath[0] = '\0';
    node->lStatus = GENTREE_NOT_FOUND;
  }
}

// A node whose temporary file could not be made is not expanded from what
// the file holds: it carries the failure as its status.
void resolveInternal(GenTreeNode* node, const Step& step) {
  const LONG rc = ztMakeTmpFileForInternal(&step, node->szPath, sizeof node->szPath);
  ztsFileNamePart(node->szName, node->szPath);
  if (rc < 0) node->lStatus = rc;
}

// Names a node after a Step: internal through a temporary file, external by
// its file name; class and containment from the Step.
void nameAfterStep(GenTreeNode* node, Step& step) {
  ztTerminateField(step.szRequirementsFile);
  ztTerminateField(step.szClassName);
  if (step.cContainment == ZT_CONTAINMENT_INTERNAL)
    resolveInternal(node, step);
  else
    resolveExternal(node, step.szRequirementsFile);
  ztSetField(node->szClassName, step.szClassName);
  node->cContainment = step.cContainment;
}

// Reads the first element of a list into buffer; false when the list is empty.
bool readFirst(const void* owner, ULONG offset, void* buffer, ULONG size) {
  DBLCURSOR cursor = dblFirst(owner, static_cast<USHORT>(offset));
  return cursor != 0 && dblNext(buffer, size, cursor) != 0;
}

// Names a node after an object link's Process: the process object itself, or
// the first Step of a pseudo process; with neither the node keeps only its
// label and kind.
void nameAfterLink(GenTreeNode* node, Process& process, bool processObjects) {
  ztTerminateField(process.szRequirementsFile);
  ztTerminateField(process.szClassName);
  if (processObjects && process.szRequirementsFile[0] != '\0') {
    resolveExternal(node, process.szRequirementsFile);
    ztSetField(node->szClassName, process.szClassName);
    node->cContainment = process.cContainment;
    return;
  }
  Step step{};
  if (readFirst(&process, offsetof(Process, lChildList), &step, sizeof step)) nameAfterStep(node, step);
}

// Node names compare without regard to case.
std::string nameKey(const char* name, std::size_t width) { return pm::text::upper(ztFieldText(name, width)); }

// The descent of ztTreeCallChildren on this thread: the nodes from the top
// of the descent down to the node whose children are being built, with
// their names (so that a child's ancestors are one look-up, not a walk up
// the tree), and the copies of the workbench's blocks that the temporary
// files of internal objects need, taken once per descent.
struct DESCENT {
  std::vector<const GenTreeNode*> path;
  std::unordered_map<std::string, int> names;  // name keys on the path, counted
  PZTSSYSINFO pSysInfo = nullptr;
  PZTSDLLINFO pDllInfo = nullptr;

  void push(const GenTreeNode* node) {
    path.push_back(node);
    ++names[nameKey(node->szName, sizeof node->szName)];
  }
  void pop() {
    const GenTreeNode* node = path.back();
    path.pop_back();
    auto it = names.find(nameKey(node->szName, sizeof node->szName));
    if (it != names.end() && --it->second == 0) names.erase(it);
  }
  bool onPath(const GenTreeNode* node) const { return names.contains(nameKey(node->szName, sizeof node->szName)); }
};

thread_local DESCENT tDescent;

// One level of the descent: the node joins the path for as long as its
// children are being built. A node that does not continue the path (a
// descent started below the root, or from a node of another tree) starts
// a path of its own from its ancestors, and the one before comes back at
// the end. The outermost level releases the blocks the descent copied.
class DescentLevel {
 public:
  explicit DescentLevel(GenTreeNode* node) {
    DESCENT& d = tDescent;
    outermost_ = d.path.empty();
    if (!d.path.empty() && d.path.back() == node) return;  // the same node again
    if (d.path.empty() || d.path.back() != node->pParent.get()) {
      saved_ = std::move(d);
      d = DESCENT{};
      restore_ = !outermost_;
      std::vector<const GenTreeNode*> chain;
      for (const GenTreeNode* up = node; up; up = up->pParent.get()) chain.push_back(up);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) d.push(*it);
      pushed_ = chain.size();
    } else {
      d.push(node);
      pushed_ = 1;
    }
  }
  ~DescentLevel() {
    DESCENT& d = tDescent;
    for (std::size_t i = 0; i < pushed_ && !d.path.empty(); ++i) d.pop();
    if (outermost_ || restore_) {
      if (d.pSysInfo) DosFreeMem(d.pSysInfo);
      if (d.pDllInfo) DosFreeMem(d.pDllInfo);
      d = std::move(saved_);
    }
  }
  DescentLevel(const DescentLevel&) = delete;
  DescentLevel& operator=(const DescentLevel&) = delete;

 private:
  DESCENT saved_;
  std::size_t pushed_ = 0;
  bool outermost_ = false;
  bool restore_ = false;
};

// The copies of the system and DLL information blocks for a temporary file:
// the descent's when one runs (taken at its first need), else the caller's
// own, released by BLOCKCOPIES.
struct BLOCKCOPIES {
  PZTSSYSINFO pSysInfo = nullptr;
  PZTSDLLINFO pDllInfo = nullptr;
  bool fOwned = false;

  BOOL take() {
    DESCENT& d = tDescent;
    if (d.path.empty()) {
      fOwned = true;
      return ztsGetDllInfo(1, &pDllInfo) == 0 && ztsGetSystemInfo(1, &pSysInfo) == 0;
    }
    if (!d.pDllInfo && ztsGetDllInfo(1, &d.pDllInfo) != 0) d.pDllInfo = nullptr;
    if (!d.pSysInfo && ztsGetSystemInfo(1, &d.pSysInfo) != 0) d.pSysInfo = nullptr;
    pDllInfo = d.pDllInfo;
    pSysInfo = d.pSysInfo;
    return pDllInfo && pSysInfo;
  }
  ~BLOCKCOPIES() {
    if (!fOwned) return;
    if (pSysInfo) DosFreeMem(pSysInfo);
    if (pDllInfo) DosFreeMem(pDllInfo);
  }
};

// Every node of the subtree, parents before children, with its depth.
template <typename Visit>
void walkSubtree(GenTreeNode* root, Visit visit) {
  std::vector<std::pair<GenTreeNode*, int>> pending{{root, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    visit(node, depth);
    std::vector<GenTreeNode*> children;
    for (GenTreeNode* child = node->pFirstChild.get(); child; child = next(child)) children.push_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, depth + 1);
  }
}

// Releases what ztMakeTmpFileForInternal took on every way out.
struct TempFileResources {
  BLOCKCOPIES blocks;
  DBLHANDLE file = 0;
  HMODULE loadedModule = 0;

  ~TempFileResources() {
    if (file) dblClose(file);
    if (loadedModule) DosFreeModule(loadedModule);
  }
};

}  // namespace

ZTEXPORT PGENTREENODE ztTreeNewNode() { return allocNode(); }

ZTEXPORT PGENTREENODE ztTreeObject(PCSZ pszFileName, PGENTREENODE pChain, PGENTREENODE pParent, PCSZ pszLabel,
                                   LONG lKind) try {
  if (!pszFileName || !*pszFileName) return pChain;
  ChainEnd chain(pChain);
  GenTreeNode* node = chain.append(pParent, pszLabel, lKind);
  if (!node) return chain.last;
  node->cContainment = ZT_CONTAINMENT_EXTERNAL;
  resolveExternal(node, pszFileName);
  return node;
} catch (...) {
  return pChain;
}

ZTEXPORT PGENTREENODE ztTreeObjectList(PVOID pOwner, ULONG ulListOffset, PVOID pElement, PCSZ pszNameField,
                                       ULONG cbElement, PGENTREENODE pChain, PGENTREENODE pParent, PCSZ pszLabel,
                                       LONG lKind) try {
  ChainEnd chain(pChain);
  if (!pOwner || !pElement || !pszNameField) return chain.head;
  auto* element = static_cast<char*>(pElement);
  if (pszNameField < element || pszNameField >= element + cbElement) return chain.head;
  std::size_t nameWidth = static_cast<std::size_t>(element + cbElement - pszNameField);
  DBLCURSOR cursor = dblFirst(pOwner, static_cast<USHORT>(ulListOffset));
  while (cursor && (cursor = dblNext(pElement, cbElement, cursor)) != 0) {
    GenTreeNode* node = chain.append(pParent, pszLabel, lKind);
    if (!node) break;
    std::string name(ztFieldText(pszNameField, nameWidth));
    node->cContainment = ZT_CONTAINMENT_EXTERNAL;
    std::string extension = extensionOf(name);
    ztsClassNameOfExtension(extension.c_str(), node->szClassName, sizeof node->szClassName);
    resolveExternal(node, name);
  }
  return chain.head;
} catch (...) {
  return pChain;
}

ZTEXPORT PGENTREENODE ztTreeObjStepList(PVOID pOwner, ULONG ulListOffset, PGENTREENODE pChain, PGENTREENODE pParent,
                                        PCSZ pszLabel, LONG lKind) try {
  ChainEnd chain(pChain);
  if (!pOwner) return chain.head;
  Step step{};
  DBLCURSOR cursor = dblFirst(pOwner, static_cast<USHORT>(ulListOffset));
  while (cursor && (cursor = dblNext(&step, sizeof step, cursor)) != 0) {
    GenTreeNode* node = chain.append(pParent, pszLabel, lKind);
    if (!node) break;
    nameAfterStep(node, step);
  }
  return chain.head;
} catch (...) {
  return pChain;
}

ZTEXPORT PGENTREENODE ztTreePrcStepList(PVOID pOwner, ULONG ulListOffset, PGENTREENODE pChain, PGENTREENODE pParent,
                                        PCSZ pszLabel, LONG lKind) try {
  ChainEnd chain(pChain);
  if (!pOwner) return chain.head;
  Process process{};
  if (!readFirst(pOwner, ulListOffset, &process, sizeof process)) return chain.head;
  GenTreeNode* node = chain.append(pParent, pszLabel, lKind);
  if (!node) return chain.head;
  nameAfterLink(node, process, false);
  return chain.head;
} catch (...) {
  return pChain;
}

ZTEXPORT PGENTREENODE ztTreeObjPrcStepList(PVOID pOwner, ULONG ulListOffset, PVOID pElement, ULONG ulLinkOffset,
                                           ULONG cbElement, PGENTREENODE pChain, PGENTREENODE pParent, PCSZ pszLabel,
                                           LONG lKind) try {
  ChainEnd chain(pChain);
  if (!pOwner || !pElement || ulLinkOffset + DBL_LISTHEAD_SIZE > cbElement) return chain.head;
  DBLCURSOR cursor = dblFirst(pOwner, static_cast<USHORT>(ulListOffset));
  while (cursor && (cursor = dblNext(pElement, cbElement, cursor)) != 0) {
    Process process{};
    if (!readFirst(pElement, ulLinkOffset, &process, sizeof process)) continue;
    GenTreeNode* node = chain.append(pParent, pszLabel, lKind);
    if (!node) break;
    nameAfterLink(node, process, true);
  }
  return chain.head;
} catch (...) {
  return pChain;
}

ZTEXPORT LONG ztTreeCallChildren(PGENTREENODE pNode, LONG) try {
  if (!pNode) return 0;
  DescentLevel level(pNode);
  for (GenTreeNode* child = pNode->pFirstChild.get(); child; child = next(child)) {
    if (child->lKind != 1 || child->lStatus != 0) continue;
    ztTerminateField(child->szName);
    if (tDescent.onPath(child)) {
      child->fRecursive = 1;
      continue;
    }
    std::string extension = extensionOf(child->szName);
    child->lStatus = ztsnBuildChildTree(child, 1, extension.c_str());
  }
  return 0;
} catch (...) {
  return 0;
}

// Deletes the temporary files of the node's internal children that were to
// be expanded. Those of leaves stay (and keep their names) until the tree is
// freed.
ZTEXPORT LONG ztTreeDelTempSibFiles(PGENTREENODE pNode) try {
  if (!pNode) return 0;
  for (GenTreeNode* child = pNode->pFirstChild.get(); child; child = next(child)) {
    if (child->lKind != 1 || child->cContainment != ZT_CONTAINMENT_INTERNAL) continue;
    ztTerminateField(child->szPath);
    if (child->szPath[0] == '\0') continue;
    DosDelete(child->szPath);
    // The label's text comes from the file-name part, so that a temporary
    // folder with a "." in its name does not change it.
    std::string_view name = fileNamePart(child->szPath);
    auto dot = name.find('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    std::snprintf(child->szName, sizeof child->szName, "Internal (%s)", extension.c_str());
  }
  return 0;
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztTreeFreeAll(PGENTREENODE pNode) try {
  if (!pNode) return 0;
  std::vector<GenTreeNode*> nodes;
  walkSubtree(pNode, [&](GenTreeNode* node, int) { nodes.push_back(node); });
  // The temporary files of internal leaves go with their nodes.
  for (GenTreeNode* node : nodes) {
    if (node->lKind != 0 || node->cContainment != ZT_CONTAINMENT_INTERNAL) continue;
    ztTerminateField(node->szPath);
    if (node->szPath[0] != '\0') DosDelete(node->szPath);
  }
  // Children before their parents, so no freed node is read.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) DosFreeMem(*it);
  return 0;
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztTreeDump(PGENTREENODE pRoot, PCSZ pszFileName) try {
  if (!pszFileName) return -1;
  std::FILE* file = pm::dos::openFile(pszFileName, "w");
  if (!file) return -1;
  bool written = true;
  if (pRoot) {
    walkSubtree(pRoot, [&](GenTreeNode* node, int depth) {
      ztTerminateField(node->szName);
      std::string line(static_cast<std::size_t>(2 * depth), ' ');
      line += node->szName;
      line += '\n';
      written = written && std::fputs(line.c_str(), file) >= 0;
    });
  }
  written = std::fclose(file) == 0 && written;
  return written ? 0 : -1;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztMakeTmpFileForInternal(const void* pStep, PSZ pszPath, ULONG cbPath) try {
  if (pszPath && cbPath) pszPath[0] = '\0';
  if (!pStep) return TMPINT_NO_STEP;
  Step step;
  std::memcpy(&step, pStep, sizeof step);
  ztTerminateField(step.szClassName);
  ztTerminateField(step.szDescription);
  LONG index = ztsClassIndexByName(step.szClassName);
  if (index < 0) return TMPINT_NO_CLASS;

  TempFileResources held;
  if (!held.blocks.take()) return held.blocks.pDllInfo ? TMPINT_NO_CLASS : TMPINT_OPEN_FAILED;
  if (index >= held.blocks.pSysInfo->cClasses) return TMPINT_NO_CLASS;
  const ZtsClassEntry& entry = held.blocks.pSysInfo->pClassTable.get()[index];

  char path[CCHMAXPATH] = {};
  std::string dotExtension = std::string(".") + entry.szExtension;
  ztsMakeTempFileName(path, dotExtension.c_str(), 0, held.blocks.pDllInfo);
  if (pszPath && cbPath) ztSetField(pszPath, cbPath, path);
  if (!pszPath || std::strlen(path) >= cbPath) return TMPINT_OPEN_FAILED;

  held.file = dblOpen(path, DBL_MODE_UPDATE, 0);
  if (!held.file) return TMPINT_OPEN_FAILED;

  ObjHead header;
  ztInitTempHeader(&header, static_cast<LONG>(ztsNewRecordId()), step.szDescription);
  if (!dblWriteHeader(held.file, &header, sizeof header)) return TMPINT_HEADER_FAILED;

  HMODULE module = entry.hmod;
  if (!module) {
    char failName[CCHMAXPATH] = {};
    if (DosLoadModule(failName, sizeof failName, entry.szModuleName, &module) != NO_ERROR) return TMPINT_MODULE_FAILED;
    held.loadedModule = module;
  }
  if (dblAttachSchema(module, held.file) != 0) return TMPINT_SCHEMA_FAILED;

  // The internal object's records become the temporary file's own.
  if (DBLLIST list = dblGetList(&step, offsetof(Step, lChildList)); list != 0) {
    if (!dblPutList(list, &header, offsetof(ObjHead, lChildList))) return TMPINT_HEADER_FAILED;
  }
  return TMPINT_DONE;
} catch (...) {
  return TMPINT_OPEN_FAILED;
}
