// The export table of ZTCOMMON: the entries the designers reach by ordinal.
#include "pm/modules.h"
#include "generate/ztgenerate.h"
#include "tree/zttree.h"

ZT_MODULE_EXPORTS(ZT_ENTRY(ztGenerateApplication, 160), ZT_ENTRY(GENMSGMsgProc, 161),
                  ZT_ENTRY(ztRefreshUDCComponents, 162), ZT_ENTRY(ztRemoveKNBIndents, 163),
                  ZT_ENTRY(ztMakeTmpFileForInternal, 240), ZT_ENTRY(ztTreeObjPrcStepList, 241),
                  ZT_ENTRY(ztTreePrcStepList, 242), ZT_ENTRY(ztTreeObjectList, 243),
                  ZT_ENTRY(ztTreeObject, 244), ZT_ENTRY(ztTreeCallChildren, 245),
                  ZT_ENTRY(ztTreeDelTempSibFiles, 246), ZT_ENTRY(ztTreeObjStepList, 247),
                  ZT_ENTRY(ztTreeFreeAll, 248), ZT_ENTRY(ztTreeDump, 249))
