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

// Entry 2 of a designer module: the object display (animation) of the object
// a Step names. (owner window, the caller's number, the designer's module,
// reference of the Step) -> 0; runs modally on the calling thread and, when
// it closes, posts 4403 with the number.
inline constexpr ULONG ZTSN_ORD_ANIMATE = 2;
inline constexpr ULONG ZTSN_DISPLAY_CLOSED = 4403;
using PFN_ZTANIMATE = ULONG (*)(HWND hwndOwner, USHORT usNumber, HMODULE hmod, ULONG ulStepRef);
