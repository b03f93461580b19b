// ZTSNAPON: starting designers and calling their child-tree builders.
#pragma once

#include "pm/base.h"
#include "zts.h"

struct GenTreeNode;

extern "C" {

// Starts the designer of the class at index (ordinal 1 of its designer
// module, e.g. InvokeCNR) on a new thread with a private copy of the
// 291-byte launch block. Nonzero = started; 0 = failed (no such class, no
// module, no entry, no thread).
LONG ztsnLaunchDesigner(LONG index, const void* pLaunchBlock, PZTSSYSINFO pSysInfo);

// Loads the designer module of the class whose extension is pszExtension and
// calls its ztBuildChildTree (ordinal 4) with the node and fRecurse. Returns
// its 16-bit result; 0 when the class has no designer module; -5 when no
// class has that extension, -8 when its module
// cannot be loaded, -10 when the module has no ztBuildChildTree.
SHORT ztsnBuildChildTree(GenTreeNode* pNode, LONG fRecurse, PCSZ pszExtension);

}  // extern "C"

// The size of the designer launch block.
inline constexpr ULONG ZTSN_LAUNCH_BLOCK_SIZE = 291;
// Ordinals of a designer module's entries.
inline constexpr ULONG ZTSN_ORD_INVOKE = 1;
inline constexpr ULONG ZTSN_ORD_BUILD_CHILD_TREE = 4;

using PFN_ZTINVOKE = void (*)(void* pLaunchBlock);
using PFN_ZTBUILDCHILDTREE = SHORT (*)(GenTreeNode* pNode, LONG fRecurse);

#include "pm/layout.h"

// The designer launch block (291 bytes) that a caller fills before
// ztsnLaunchDesigner; the designer takes a copy at once.
#pragma pack(push, 1)
typedef struct _DesignerLaunchBlock {
  HWND hwndNotify;          // 0   owner of the designer window; receives UM_DESIGNER_END
  ULONG ulCallerValue;      // 4   the caller's value for the designer's close prompt
  HWND hwndWorkbench;       // 8   workbench main window
  HMODULE hmod;             // 12  the designer's module
  HAB hab;                  // 16  anchor block
  CHAR cLinkage;            // 20  'E' external, 'I' internal
  LONG lOpenMode;           // 21  1 = open szFileName; any other value = a new object
  CHAR szFileName[256];     // 25  the object file, or an internal object's temporary file
  SHORT sClassIndex;        // 281 the class's index for the in-use mark
  ULONG aulReserved[2];     // 283 not read
} DesignerLaunchBlock;
#pragma pack(pop)
ZT_LAYOUT(DesignerLaunchBlock, ZTSN_LAUNCH_BLOCK_SIZE);
ZT_OFFSET(DesignerLaunchBlock, cLinkage, 20);
ZT_OFFSET(DesignerLaunchBlock, lOpenMode, 21);
ZT_OFFSET(DesignerLaunchBlock, szFileName, 25);
ZT_OFFSET(DesignerLaunchBlock, sClassIndex, 281);

// The message a designer sends to the window to notify when it ends:
// mp1 = the completion atom ("E#W:\OBJ\X.CNR", "I#T:\ZT12AB34.MNU") or 0.
#define UM_DESIGNER_END 4401
