// The export table of ZTCNR, with the ordinals by which the workbench finds
// its entries.
#include "container/tree/cnr_tree.h"
#include "pm/modules.h"

ZT_MODULE_EXPORTS(ZT_ENTRY(ztBuildChildTree, 4))
