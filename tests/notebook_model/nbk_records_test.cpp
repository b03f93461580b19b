// The byte places of a Page that the pages page reads from its copy of the
// editable block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "notebook/model/nbk_records.h"

namespace {

TEST(NbkRecords, EditableBlockCarriesPanelNameStatusAndLinkage) {
  Page page;
  std::memset(&page, 0, sizeof page);
  ztSetField(page.szQualifiedPnlName, "W:\\OBJECTS\\FIRST.PNL");
  ztSetField(page.szPnlName, "FIRST.PNL");
  page.nHasStatusText = 1;
  page.nReserved1 = 'I';

  // The 792-byte container record holds the editable block at offset 80.
  std::vector<unsigned char> node(792, 0);
  std::memcpy(node.data() + NBK_PAGE_NODE_BLOCK, reinterpret_cast<const char*>(&page) + NBK_PAGE_EDIT_OFFSET,
              NBK_PAGE_EDIT_SIZE);
  EXPECT_STREQ(reinterpret_cast<const char*>(node.data() + 82), "W:\\OBJECTS\\FIRST.PNL");
  EXPECT_STREQ(reinterpret_cast<const char*>(node.data() + 338), "FIRST.PNL");
  EXPECT_EQ(node[660], 1);
  EXPECT_EQ(node[790], 'I');  // the linkage is the low byte of nReserved1
  EXPECT_EQ(node[791], 0);
}

}  // namespace
