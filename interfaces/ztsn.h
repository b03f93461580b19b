// ZTSNAPON: starting designers and calling their child-tree builders.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "zts.h"

struct GenTreeNode;

extern "C" {

// Starts the designer of the class at index (ordinal 1 of its designer
// module, e.g. InvokeCNR) on a new thread with a private copy of the
// 291-byte launch block; a module handle left 0 in the block (offset 12) is
// filled with the designer module's. The module stays loaded until the entry
// returns. Nonzero = started; 0 = failed (no such class, no module, no
// entry, no thread).
LONG ztsnLaunchDesigner(LONG index, const void* pLaunchBlock, PZTSSYSINFO pSysInfo);

// Loads the designer module of the class whose extension is pszExtension and
// calls its ztBuildChildTree (ordinal 4) with the node and fRecurse. Returns
// its 16-bit result; 0 when the class has no designer module; -5 when no
// class has that extension, -8 when its module
// cannot be loaded, -10 when the module has no ztBuildChildTree.
SHORT ztsnBuildChildTree(GenTreeNode* pNode, LONG fRecurse, PCSZ pszExtension);

}  // extern "C"

// Runs pfn(pArg) on a new thread that holds a load of module pszModule from
// before the call returns until pfn has returned, so that a designer whose
// entry returns at once keeps its code loaded while its window runs. The
// module is freed from outside it. Nonzero = started; 0 = the module cannot
// be loaded or no thread can be started (pfn is not called then).
using PFN_ZTSNTHREAD = void (*)(void* pArg);
ZTEXPORT LONG ztsnStartModuleThread(PCSZ pszModule, PFN_ZTSNTHREAD pfn, void* pArg);

// The size of the designer launch block.
inline constexpr ULONG ZTSN_LAUNCH_BLOCK_SIZE = 291;

#pragma pack(push, 1)
// The designer launch block, filled by whoever starts a designer.
struct DesignerLaunch {
  HWND hwndNotify;       // 0   owner of the designer window; receives UM_DESIGNER_END
  ULONG ulCloseValue;    // 4   first field of the close-prompt block when started from another object
  HWND hwndWorkbench;    // 8   workbench main window: receives UM_FILE_SAVED
  HMODULE hmod;          // 12  the designer's module
  HAB hab;               // 16  anchor block for the designer's message queue
  char cLinkage;         // 20  'E' external, 'I' internal
  ULONG ulOpenMode;      // 21  1 = open szFileName; anything else = a new object
  char szFileName[256];  // 25  the object file, or the temporary file of an internal object
  SHORT sClassIndex;     // 281 class-table row marked in use while the designer runs
  BYTE abReserved[8];    // 283 not read
};
#pragma pack(pop)
ZT_LAYOUT(DesignerLaunch, 291);
ZT_OFFSET(DesignerLaunch, hwndWorkbench, 8);
ZT_OFFSET(DesignerLaunch, hmod, 12);
ZT_OFFSET(DesignerLaunch, cLinkage, 20);
ZT_OFFSET(DesignerLaunch, ulOpenMode, 21);
ZT_OFFSET(DesignerLaunch, szFileName, 25);
ZT_OFFSET(DesignerLaunch, sClassIndex, 281);

// Open modes and messages of the launch protocol.
inline constexpr ULONG ZTSN_OPEN_FILE = 1;
inline constexpr ULONG UM_DESIGNER_END = 4401;  // to hwndNotify: mp1 = completion atom or 0
inline constexpr ULONG UM_FILE_SAVED = 4405;    // to hwndWorkbench: mp1 = atom of the saved file's path
// The Notebook Designer tells the workbench window that its window was made
// (mp1: {designer window, window to notify, queue}) and that it ends (mp1: the window).
inline constexpr ULONG UM_DESIGNER_OPENED = 4410;
inline constexpr ULONG UM_DESIGNER_CLOSED = 4411;
// Ordinals of a designer module's entries.
inline constexpr ULONG ZTSN_ORD_INVOKE = 1;
inline constexpr ULONG ZTSN_ORD_BUILD_CHILD_TREE = 4;

using PFN_ZTINVOKE = void (*)(void* pLaunchBlock);
using PFN_ZTBUILDCHILDTREE = SHORT (*)(GenTreeNode* pNode, LONG fRecurse);

// Entry 2 of a designer module: the object display (animation) of the object
// a Step names. (owner window, the caller's number, the designer's module,
// reference of the Step) -> 0; runs modally on the calling thread and, when
// it closes, posts 4403 with the number.
inline constexpr ULONG ZTSN_ORD_ANIMATE = 2;
inline constexpr ULONG ZTSN_DISPLAY_CLOSED = 4403;
using PFN_ZTANIMATE = ULONG (*)(HWND hwndOwner, USHORT usNumber, HMODULE hmod, ULONG ulStepRef);
