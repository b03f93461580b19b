// ZTCNR's record-schema resource, as the record store reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "pm/modules.h"
#include "pm/resources.h"
#include "records/schema_container.h"

namespace {

// Loads the built module and parses its resource, so the list is checked in the form that ships
// and not from source constants.
TEST(CnrResources, SchemaResourceListsTheElevenRecords) {
  HMODULE hmod = 0;
  char failName[64] = "";
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, "ZTCNR", &hmod), NO_ERROR) << failName;
  PVOID pSchema = nullptr;
  ULONG cbSchema = 0;
  ASSERT_EQ(DosGetResource(hmod, RT_RCDATA, 1, &pSchema), NO_ERROR);
  ASSERT_EQ(DosQueryResourceSize(hmod, RT_RCDATA, 1, &cbSchema), NO_ERROR);
  // The span borrows the resource memory, so that memory and the module are released only at the
  // end.
  std::span<const std::byte> bytes(static_cast<const std::byte*>(pSchema), cbSchema);

  std::string reason;
  auto parsed = ztrec::parseSchemaBlob(bytes, &reason);
  ASSERT_TRUE(parsed) << reason;
  struct Want {
    USHORT type, size;
  };
  // Pairs of record type and byte size, compared in order. Types 13 to 15 and 27 to 30 have the
  // sizes that the record default tests use.
  const std::vector<Want> want = {{1, 634},   {2, 669},  {3, 685},  {4, 192},  {13, 1492}, {14, 274},
                                  {15, 1724}, {27, 763}, {28, 200}, {29, 400}, {30, 286}};
  ASSERT_EQ(parsed->size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*parsed)[i].type, want[i].type) << i;
    EXPECT_EQ((*parsed)[i].size, want[i].size) << i;
  }
  // The store learns the nested lists from it: the Container's item list and
  // the RMFData's action link among them.
  const auto& container = (*parsed)[4];
  // Entry 4 is type 13 and entry 9 below is type 29. A record inserted before them would shift
  // both indices.
  EXPECT_NE(std::find(container.listOffsets.begin(), container.listOffsets.end(), 1054), container.listOffsets.end());
  EXPECT_EQ(container.listOffsets.size(), 13u);
  EXPECT_EQ((*parsed)[9].listOffsets, (std::vector<USHORT>{236, 384, 392}));

  DosFreeResource(pSchema);
  DosFreeModule(hmod);
}

}  // namespace
