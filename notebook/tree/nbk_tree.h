// The notebook's generation children (ZTNBK ordinal 4).
#pragma once

#include "pm/base.h"
#include "tree/zttree.h"

// Adds a node for every object the notebook object at pNode->szPath uses
// (the panels of its pages, its message links, its data object) and, when
// fRecurse is 1, builds their children too. Always 0: a file that cannot be
// opened, or holds no Notebook, leaves the node without children.
ZTEXPORT SHORT ztBuildChildTree(PGENTREENODE pNode, LONG fRecurse);
