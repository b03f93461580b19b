// ZTOBJ: the designer of the process, menu and data-object classes.
//   1 invokeObjectDesigner   opens the designer window on a launch block
//   4 ztBuildChildTree       the objects use no other objects: the node gets the header fields
#include <vector>

#include "dbl.h"
#include "pm/resource_codec.h"
#include "objdesigner.h"
#include "pm/modules.h"
#include "tree/node_header.h"
#include "tree/zttree.h"

namespace {

const std::vector<std::byte>& schemaBlob() {
  static const std::vector<std::byte> blob = [] {
    const ztrec::RecordDesc* records[] = {&ztrec::kObjHeadDesc,      &ztrec::kStepDesc,
                                          &ztrec::kProcessDesc,      &ztrec::kBrowserDesc,
                                          &objdsn::kObjTextDesc,     &objdsn::kDobStructureDesc,
                                          &objdsn::kDobMemberDesc};
    return ztrec::buildSchemaBlob(records);
  }();
  return blob;
}

void invokeObjectDesigner(void* pLaunchBlock) { objdsn::invokeDesigner(pLaunchBlock, {"ZTOBJ", ZT_TYPE_OBJTEXT}); }

// Published only through the export table: a global symbol of this name
// would stand in for the entry of every designer library loaded later.
SHORT buildChildTree(PGENTREENODE pNode, LONG) {
  if (!pNode) return 1;
  DBLHANDLE file = dblOpen(pNode->szPath, DBL_MODE_READONLY, 0);
  if (!file) return 1;
  ObjHead head{};
  bool read = dblReadHeader(&head, sizeof head, file) != 0;
  dblClose(file);
  if (!read) return 1;
  CopyHeaderIntoNode(pNode, head);
  return 0;
}

}  // namespace

ZT_MODULE_EXPORTS(::pm::modules::ExportEntry{"invokeObjectDesigner", 1, reinterpret_cast<void*>(&invokeObjectDesigner)},
                  ::pm::modules::ExportEntry{"ztBuildChildTree", 4, reinterpret_cast<void*>(&buildChildTree)})

// The window's resources and RCDATA 1, the record schema of the objects.
extern "C" __attribute__((visibility("default"))) const pm::modules::ResourceData* ztModuleResourceData_v1() {
  static const std::vector<std::byte> blob = objdsn::moduleResources(schemaBlob());
  static const pm::modules::ResourceData data{pm::modules::kAbiVersion,
                                              reinterpret_cast<const unsigned char*>(blob.data()), blob.size()};
  return &data;
}
