// ZTOBJ: the designer of the process, menu and data-object classes.
//   1 invokeObjectDesigner   opens the designer window on a launch block
//   4 ztBuildChildTree       the objects use no other objects: the node gets the header fields
// ztBuildChildTree is published only through the export table: a global
// symbol of that name would stand in for the entry of every designer library
// loaded later.
#include <vector>

#include "objdesigner.h"
#include "pm/modules.h"

namespace {

const std::vector<std::byte>& schemaBlob() {
  static const std::vector<std::byte> blob = [] {
    const ztrec::RecordDesc* records[] = {&ztrec::kObjHeadDesc,   &ztrec::kStepDesc,     &ztrec::kProcessDesc,
                                          &ztrec::kBrowserDesc,   &objdsn::kObjTextDesc, &objdsn::kDobStructureDesc,
                                          &objdsn::kDobMemberDesc};
    return ztrec::buildSchemaBlob(records);
  }();
  return blob;
}

void invokeObjectDesigner(void* pLaunchBlock) { objdsn::invokeDesigner(pLaunchBlock, {"ZTOBJ", ZT_TYPE_OBJTEXT}); }

}  // namespace

ZT_MODULE_EXPORTS(::pm::modules::ExportEntry{"invokeObjectDesigner", 1, reinterpret_cast<void*>(&invokeObjectDesigner)},
                  ::pm::modules::ExportEntry{"ztBuildChildTree", 4, reinterpret_cast<void*>(&objdsn::buildChildTree)})

// The window's resources and RCDATA 1, the record schema of the objects.
extern "C" __attribute__((visibility("default"))) const pm::modules::ResourceData* ztModuleResourceData_v1() {
  static const std::vector<std::byte> blob = objdsn::moduleResources(schemaBlob());
  static const pm::modules::ResourceData data{pm::modules::kAbiVersion,
                                              reinterpret_cast<const unsigned char*>(blob.data()), blob.size()};
  return &data;
}
