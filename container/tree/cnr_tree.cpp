// ztBuildChildTree of ZTCNR: the objects a container object uses, as
// children of its generation tree node.
#include <cstddef>
#include <cstring>

#include "container/model/cnr_model.h"
#include "container/tree/cnr_tree.h"
#include "tree/node_header.h"

namespace {

// Keeps the sibling chain that every builder appends to and remembers its
// first node for the parent's pFirstChild.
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

// The drop or drag actions of one DragDropInfo list (the first element's
// rendering pairs, each with its action link).
void addDropActions(ChildChain& chain, PVOID pOwner, ULONG ulDdiList, PCSZ pszLabel) {
  DragDropInfo ddi;
  if (!ztReadFirstElement(pOwner, ulDdiList, &ddi, sizeof ddi)) return;
  RMFData rmf;
  memset(&rmf, 0, sizeof rmf);
  chain.add(ztTreeObjPrcStepList(&ddi, offsetof(DragDropInfo, lRmfList), &rmf, offsetof(RMFData, lActionObj),
                                 sizeof rmf, chain.pLast, chain.pParent, pszLabel, 1));
}

void addMessageLinks(ChildChain& chain, PVOID pOwner, ULONG ulMessageList, PCSZ pszLabel) {
  Browser browser;
  memset(&browser, 0, sizeof browser);
  chain.add(ztTreeObjPrcStepList(pOwner, ulMessageList, &browser, offsetof(Browser, lChildList), sizeof browser,
                                 chain.pLast, chain.pParent, pszLabel, 1));
}

void addItemChildren(ChildChain& chain, ContainerItem* pItem) {
  // The text fields come from the file: make sure they end within their width.
  ztTerminateField(pItem->szIconName);
  ztTerminateField(pItem->szBitmapName);

  if (pItem->nHasIcon == 1)
    chain.add(ztTreeObject(pItem->szIconName, chain.pLast, chain.pParent, "Container Item Icon", 0));
  if (pItem->nHasBitmap == 1)
    chain.add(ztTreeObject(pItem->szBitmapName, chain.pLast, chain.pParent, "Container Item Bitmap", 0));

  if (pItem->nClassCode == CNR_CLASS_PROGRAM || pItem->nClassCode == CNR_CLASS_CONTAINER ||
      pItem->nClassCode == CNR_CLASS_OBJECT) {
    LONG lKind = pItem->nClassCode == CNR_CLASS_PROGRAM ? 0 : 1;
    chain.add(ztTreePrcStepList(pItem, offsetof(ContainerItem, lOpnActObj), chain.pLast, chain.pParent,
                                "Container Item Open Action Definition", lKind));
  }
  if (pItem->nDOBSource == CNR_DOB_DATAFILE || pItem->nDOBSource == CNR_DOB_OBJECT) {
    LONG lKind = pItem->nDOBSource == CNR_DOB_DATAFILE ? 0 : 1;
    chain.add(ztTreePrcStepList(pItem, offsetof(ContainerItem, lDatSrcObj), chain.pLast, chain.pParent,
                                "Container Item Data Source Definition", lKind));
  }
  chain.add(ztTreePrcStepList(pItem, offsetof(ContainerItem, lMenuObj), chain.pLast, chain.pParent,
                              "Container Item Popup Menu Definition", 1));
  addMessageLinks(chain, pItem, offsetof(ContainerItem, lMessageList), "Container Item Message Definition");
  addDropActions(chain, pItem, offsetof(ContainerItem, lDropList), "Container Item Drop Action Definition");
  addDropActions(chain, pItem, offsetof(ContainerItem, lDragList), "Container Item Drag Action Definition");
}

void addContainerChildren(ChildChain& chain, Container* pCnr) {
  addDropActions(chain, pCnr, offsetof(Container, lDropList), "Container Drop Action Definition");

  ViewInfo view;
  if (ztReadFirstElement(pCnr, offsetof(Container, lDetailViewList), &view, sizeof view)) {
    DetailColumn col;
    memset(&col, 0, sizeof col);
    chain.add(ztTreeObjectList(&view, offsetof(ViewInfo, lDetailViewColumnList), &col, col.szDOBFileName, sizeof col,
                               chain.pLast, chain.pParent, "Container Detail View Column Data Link", 1));
  }

  chain.add(ztTreePrcStepList(pCnr, offsetof(Container, lMenuObj), chain.pLast, chain.pParent,
                              "Container Menu Definition", 1));

  // Every item of the list, whatever nContainerItemCount claims.
  ContainerItem item;
  DBLCURSOR cur = dblFirst(pCnr, offsetof(Container, lContainerItemList));
  while (cur != 0) {
    memset(&item, 0, sizeof item);
    cur = dblNext(&item, sizeof item, cur);
    if (cur == 0) break;
    addItemChildren(chain, &item);
  }

  addMessageLinks(chain, pCnr, offsetof(Container, lMessageList), "Container Message Definition");
  ztTerminateField(pCnr->szDefaultIconName);
  chain.add(ztTreeObject(pCnr->szDefaultIconName, chain.pLast, chain.pParent, "Default Container Icon", 0));
  chain.add(ztTreePrcStepList(pCnr, offsetof(Container, lReservedList1), chain.pLast, chain.pParent,
                              "Container Data Object Definition", 1));
}

}  // namespace

ZTEXPORT SHORT ztBuildChildTree(PGENTREENODE pNode, LONG fRecurse) try {
  if (pNode == nullptr) return 1;
  ztTerminateField(pNode->szPath);

  DBLHANDLE hdbl = dblOpen(pNode->szPath, DBL_MODE_READONLY, 0);
  if (hdbl == 0) return 1;

  ObjHead head;
  Container cnr;
  if (CnrReadObject(hdbl, &head, &cnr) != CNR_READ_OK) {
    // A file without a Container cannot be used: the node is not expanded.
    dblClose(hdbl);
    return 1;
  }

  CopyHeaderIntoNode(pNode, head);

  ChildChain chain{pNode};
  addContainerChildren(chain, &cnr);
  if (chain.pFirst != nullptr) pNode->pFirstChild.set(chain.pFirst);
  // Every record the children need has been read: the file is closed before
  // the descent, so a deep tree holds no chain of open ancestors (nor their
  // read locks) while its subtrees are built.
  dblClose(hdbl);

  if (fRecurse == 1) ztTreeCallChildren(pNode, 1);
  ztTreeDelTempSibFiles(pNode);
  return 0;
} catch (...) {
  return 1;
}
