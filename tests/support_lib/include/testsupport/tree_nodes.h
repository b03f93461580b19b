// Generation tree nodes for the tests: a node for an existing object file as
// the workbench makes one, the owner that frees a tree, and the text
// ztTreeDump writes for a tree.
#pragma once

#include <cstddef>
#include <string>

#include "pm/dos.h"
#include "records/records.h"
#include "tree/zttree.h"

namespace zttest {

// Owns a tree and frees it.
struct TreeOwner {
  PGENTREENODE root;
  ~TreeOwner() { ztTreeFreeAll(root); }
};

// A node for an existing object file, as the workbench makes one.
inline PGENTREENODE nodeFor(const std::string& platformPath, const std::string& name) {
  PGENTREENODE node = ztTreeNewNode();
  if (!node) return nullptr;
  ztSetField(node->szPath, platformPath.c_str());
  ztSetField(node->szName, name.c_str());
  node->cContainment = 'E';
  node->lKind = 1;
  return node;
}

// How the dump's lines come back: as the file holds them, or without their
// carriage returns.
enum class DumpLines { AsWritten, WithoutCarriageReturns };

// The text ztTreeDump writes for the tree under root, through W:\TREE.TXT.
inline std::string dumpOf(PGENTREENODE root, DumpLines lines = DumpLines::AsWritten) {
  const std::string dumpFile = "W:\\TREE.TXT";
  if (ztTreeDump(root, dumpFile.c_str()) != 0) return "<no dump>";
  std::string text;
  if (pm::dos::readTextFile(dumpFile, text) != NO_ERROR) return "<unreadable dump>";
  if (lines == DumpLines::WithoutCarriageReturns)
    for (std::size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace zttest
