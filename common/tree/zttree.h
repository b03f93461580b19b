// The generation tree: one node per object that an application uses.
//
// Nodes are 1087-byte blocks of the shared arena (DosAllocMem); their
// pointer slots are 32-bit arena references. The workbench creates the root
// node (ztTreeNewNode), the designers' ztBuildChildTree functions add children
// with the builders below, and ztTreeFreeAll releases a node with its subtree.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"

#pragma pack(push, 1)
struct GenTreeNode {
  USHORT usNodeSize;                    // 0    always 1087
  LONG lStatus;                         // 2    0 ok; -5 file not found; else the designer's result
  LONG lKind;                           // 6    1 expand; 0 leaf
  char szName[260];                     // 10   file name as shown
  char szPath[260];                     // 270  full path, or the temporary file of an internal object
  char szLabel[150];                    // 530  relation to the parent
  char szDescription[64];               // 680
  char szAuthor[64];                    // 744
  char szCreationTime[64];              // 808
  char szModificationTime[64];          // 872
  char szUserVersionID[64];             // 936
  char cContainment;                    // 1000 'E' or 'I'
  char szClassName[64];                 // 1001
  SHORT fIncomplete;                    // 1065
  LONG fRecursive;                      // 1067 1 = occurs among its ancestors; not expanded
  pm::Ptr32<GenTreeNode> pParent;       // 1071
  pm::Ptr32<GenTreeNode> pFirstChild;   // 1075
  pm::Ptr32<GenTreeNode> pPrevSibling;  // 1079
  pm::Ptr32<GenTreeNode> pNextSibling;  // 1083
};
#pragma pack(pop)
ZT_LAYOUT(GenTreeNode, 1087);
ZT_OFFSET(GenTreeNode, lStatus, 2);
ZT_OFFSET(GenTreeNode, lKind, 6);
ZT_OFFSET(GenTreeNode, szName, 10);
ZT_OFFSET(GenTreeNode, szPath, 270);
ZT_OFFSET(GenTreeNode, szLabel, 530);
ZT_OFFSET(GenTreeNode, szDescription, 680);
ZT_OFFSET(GenTreeNode, szUserVersionID, 936);
ZT_OFFSET(GenTreeNode, cContainment, 1000);
ZT_OFFSET(GenTreeNode, szClassName, 1001);
ZT_OFFSET(GenTreeNode, fIncomplete, 1065);
ZT_OFFSET(GenTreeNode, fRecursive, 1067);
ZT_OFFSET(GenTreeNode, pParent, 1071);
ZT_OFFSET(GenTreeNode, pFirstChild, 1075);
ZT_OFFSET(GenTreeNode, pPrevSibling, 1079);
ZT_OFFSET(GenTreeNode, pNextSibling, 1083);

using PGENTREENODE = GenTreeNode*;

inline constexpr USHORT GENTREE_NODE_SIZE = 1087;
inline constexpr LONG GENTREE_NOT_FOUND = -5;

// Results of ztMakeTmpFileForInternal.
inline constexpr LONG TMPINT_DONE = 1;
inline constexpr LONG TMPINT_NO_STEP = -1;
inline constexpr LONG TMPINT_NO_CLASS = -5;
inline constexpr LONG TMPINT_OPEN_FAILED = -6;
inline constexpr LONG TMPINT_HEADER_FAILED = -7;
inline constexpr LONG TMPINT_MODULE_FAILED = -8;
inline constexpr LONG TMPINT_SCHEMA_FAILED = -9;

// Every builder appends behind the last node of chain (any node of the
// chain built so far, or null) and sets pParent, lKind and, when given,
// szLabel of each new node. The caller sets the parent's pFirstChild from
// the first non-null result.
ZTEXPORT PGENTREENODE ztTreeObject(PCSZ pszFileName, PGENTREENODE pChain, PGENTREENODE pParent, PCSZ pszLabel,
                                   LONG lKind);
// One 'E' node per element of the owner's list; pszNameField points into
// pElement (a buffer of cbElement bytes that receives each element).
ZTEXPORT PGENTREENODE ztTreeObjectList(PVOID pOwner, ULONG ulListOffset, PVOID pElement, PCSZ pszNameField,
                                       ULONG cbElement, PGENTREENODE pChain, PGENTREENODE pParent, PCSZ pszLabel,
                                       LONG lKind);
// One node per Step of the list at ulListOffset of the owner.
ZTEXPORT PGENTREENODE ztTreeObjStepList(PVOID pOwner, ULONG ulListOffset, PGENTREENODE pChain, PGENTREENODE pParent,
                                        PCSZ pszLabel, LONG lKind);
// One node for the object link (a list holding one Process) at ulListOffset.
ZTEXPORT PGENTREENODE ztTreePrcStepList(PVOID pOwner, ULONG ulListOffset, PGENTREENODE pChain, PGENTREENODE pParent,
                                        PCSZ pszLabel, LONG lKind);
// One node per element of the owner's list whose object link (the list at
// ulLinkOffset inside the element) is not empty.
ZTEXPORT PGENTREENODE ztTreeObjPrcStepList(PVOID pOwner, ULONG ulListOffset, PVOID pElement, ULONG ulLinkOffset,
                                           ULONG cbElement, PGENTREENODE pChain, PGENTREENODE pParent, PCSZ pszLabel,
                                           LONG lKind);

ZTEXPORT LONG ztTreeCallChildren(PGENTREENODE pNode, LONG fFlag);
// Deletes the temporary files of the node's internal children of kind 1 and
// names them "Internal (<extension>)".
ZTEXPORT LONG ztTreeDelTempSibFiles(PGENTREENODE pNode);
// Frees the node with its subtree; the temporary files of internal leaves
// (kind 0) are deleted with them.
ZTEXPORT LONG ztTreeFreeAll(PGENTREENODE pNode);
// Writes the root's name, then every node below it, parents first, indented by
// two blanks per level, one per line, as a platform text file (CR LF on the
// host). 0, or -1 when the file (platform path) cannot be created or written.
ZTEXPORT LONG ztTreeDump(PGENTREENODE pRoot, PCSZ pszFileName);
// pStep: a 669-byte Step record. 1 done; -1, -5 .. -9 as the TMPINT_ values.
ZTEXPORT LONG ztMakeTmpFileForInternal(const void* pStep, PSZ pszPath, ULONG cbPath);
// The other way, for the designers' links: carries the record tree under the
// header of an internal object's file (platform path) into the lChildList of
// pStep (a 669-byte Step record); the file stays. 0 done; -1 the file cannot
// be read ("dblOpen error" shown); -2 the records cannot be carried ("dblWrite
// error" shown).
ZTEXPORT LONG ztCarryInternalObject(PCSZ pszPath, PVOID pStep);
// Class name and knowledgebase (64-byte fields) of the class with an
// extension; both empty when the class table has no such class.
ZTEXPORT void ztClassOfExtension(PCSZ pszExtension, PSZ pszClassName, PSZ pszKnowledgeBase);
// Reads the first element of the list at ulOffset of the owner into the
// buffer (zero-filled first); FALSE when the list is empty or cannot be read.
ZTEXPORT BOOL ztReadFirstElement(const void* pOwner, ULONG ulOffset, PVOID pBuffer, ULONG cbBuffer);

// A new zero-filled node (usNodeSize set) in the shared arena, or null. The
// workbench makes its root node with it.
ZTEXPORT PGENTREENODE ztTreeNewNode();
