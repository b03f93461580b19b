// ZTPNL: the designer library of the panel class (stand-in).
//   4 ztBuildChildTree   a panel object's node gets the header fields of its
//                        file; its children are not known here
// ztBuildChildTree is published only through the export table (see ZTOBJ).
#include "objdesigner.h"
#include "pm/modules.h"

ZT_MODULE_EXPORTS(::pm::modules::ExportEntry{"ztBuildChildTree", 4, reinterpret_cast<void*>(&objdsn::buildChildTree)})
