// ztBuildChildTree of ZTNBK: the objects a notebook object uses, as children
// of its generation tree node.
#include <cstddef>
#include <cstring>

#include "notebook/model/nbk_model.h"
#include "notebook/tree/nbk_tree.h"
#include "tree/node_header.h"

namespace {

// The sibling chain every builder appends to; its first node becomes the
// parent's pFirstChild.
struct ChildChain {
  PGENTREENODE pParent;
  PGENTREENODE pLast = nullptr;
  PGENTREENODE pFirst = nullptr;

  void add(PGENTREENODE pResult) {
    if (pResult == nullptr) return;
    if (pFirst == nullptr) pFirst = pResult;
    pLast = pResult;
  }
};

void addNotebookChildren(ChildChain& chain, Notebook* pNbk) {
  Page page;
  memset(&page, 0, sizeof page);
  chain.add(ztTreeObjectList(pNbk, offsetof(Notebook, lPagesList), &page, page.szPnlName, sizeof page, chain.pLast,
                             chain.pParent, "Notebook Page", 1));

  Browser browser;
  memset(&browser, 0, sizeof browser);
  chain.add(ztTreeObjPrcStepList(pNbk, offsetof(Notebook, lMessageList), &browser, offsetof(Browser, lChildList),
                                 sizeof browser, chain.pLast, chain.pParent, "Notebook Message Definition", 1));

  chain.add(ztTreePrcStepList(pNbk, offsetof(Notebook, lReservedList), chain.pLast, chain.pParent,
                              "Notebook Instance Data Object", 1));
}

}  // namespace

ZTEXPORT SHORT ztBuildChildTree(PGENTREENODE pNode, LONG fRecurse) try {
  if (pNode == nullptr) return 0;
  ztTerminateField(pNode->szPath);

  DBLHANDLE hdbl = dblOpen(pNode->szPath, DBL_MODE_READONLY, 0);
  if (hdbl == 0) return 0;

  ObjHead head;
  Notebook nbk;
  LONG lRead = NbkReadObject(hdbl, &head, &nbk);
  if (lRead != NBK_READ_NOHEADER) CopyHeaderIntoNode(pNode, head);
  if (lRead == NBK_READ_OK) {
    ChildChain chain{pNode};
    addNotebookChildren(chain, &nbk);
    if (chain.pFirst != nullptr) pNode->pFirstChild.set(chain.pFirst);
  }
  // Every record the children need has been read: the file is closed before
  // the descent, so a deep tree holds no chain of open ancestors (nor their
  // read locks) while its subtrees are built.
  dblClose(hdbl);
  if (lRead == NBK_READ_OK) {
    if (fRecurse == 1) ztTreeCallChildren(pNode, 1);
    ztTreeDelTempSibFiles(pNode);
  }
  return 0;
} catch (...) {
  return 0;
}
