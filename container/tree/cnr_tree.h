// The container's generation children (ZTCNR ordinal 4).
#pragma once

#include "pm/base.h"
#include "tree/zttree.h"

// Adds a node for every object the container object at pNode->szPath uses
// and, when fRecurse is 1, builds their children too. 0 = done; 1 = the file
// cannot be opened or holds no Container (the node is left unexpanded).
ZTEXPORT SHORT ztBuildChildTree(PGENTREENODE pNode, LONG fRecurse);
