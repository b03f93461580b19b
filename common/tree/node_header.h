// The header fields that every designer's ztBuildChildTree copies from an
// object's ObjHead into the object's tree node.
#pragma once

#include "records/records.h"
#include "tree/zttree.h"

inline void CopyHeaderIntoNode(PGENTREENODE pNode, const ObjHead& head) {
  ztSetField(pNode->szDescription, ztFieldText(head.szDescription));
  ztSetField(pNode->szAuthor, ztFieldText(head.szAuthor));
  ztSetField(pNode->szCreationTime, ztFieldText(head.szCreationTime));
  ztSetField(pNode->szModificationTime, ztFieldText(head.szModificationTime));
  ztSetField(pNode->szUserVersionID, ztFieldText(head.szUserVersionID));
  pNode->fIncomplete = head.fIncomplete;
}
