// The designers' own record structs against the schema descriptions from
// which their record-schema resources are generated: a field that moves in
// either place fails the build.
#include <gtest/gtest.h>

#include "container/model/cnr_records.h"
#include "notebook/model/nbk_records.h"
#include "records/schema_container.h"
#include "records/schema_notebook.h"

ZT_CHECK_RECORD(Container, ZT_FIELDS_CONTAINER, 1492);
ZT_CHECK_RECORD(ViewInfo, ZT_FIELDS_VIEWINFO, 274);
ZT_CHECK_RECORD(ContainerItem, ZT_FIELDS_CONTAINERITEM, 1724);
ZT_CHECK_RECORD(DetailColumn, ZT_FIELDS_DETAILCOLUMN, 763);
ZT_CHECK_RECORD(DragDropInfo, ZT_FIELDS_DRAGDROPINFO, 200);
ZT_CHECK_RECORD(RMFData, ZT_FIELDS_RMFDATA, 400);
ZT_CHECK_RECORD(TypeData, ZT_FIELDS_TYPEDATA, 286);
ZT_CHECK_RECORD(Notebook, ZT_FIELDS_NOTEBOOK, 518);
ZT_CHECK_RECORD(Page, ZT_FIELDS_PAGE, 828);

namespace {

TEST(DesignerLayouts, SchemaSizesAreTheStructSizes) {
  EXPECT_EQ(ztrec::kContainerDesc.size, sizeof(Container));
  EXPECT_EQ(ztrec::kContainerItemDesc.size, sizeof(ContainerItem));
  EXPECT_EQ(ztrec::kPageDesc.size, sizeof(Page));
}

}  // namespace
