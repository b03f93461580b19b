// The export table of ZTNBK, with the ordinals by which the workbench finds
// its entries.
#include "notebook/designer/nbk_window.h"
#include "notebook/tree/nbk_tree.h"
#include "pm/modules.h"

ZT_MODULE_EXPORTS(ZT_ENTRY(InvokeNBK, 1), ZT_ENTRY(ztBuildChildTree, 4), ZT_ENTRY(WndProc, 11))
