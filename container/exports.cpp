// The export table of ZTCNR, with the ordinals by which the workbench finds
// its entries.
#include "container/designer/cnr_pages.h"
#include "container/tree/cnr_tree.h"
#include "pm/modules.h"

ZT_MODULE_EXPORTS(ZT_ENTRY(InvokeCNR, 1), ZT_ENTRY(ztBuildChildTree, 4), ZT_ENTRY(CnrDesignNbkMsgProc, 12),
                  ZT_ENTRY(CnrGenInfoPagMsgProc, 22))
