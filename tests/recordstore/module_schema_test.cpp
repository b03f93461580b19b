// Attaching the record schema that a module carries as RCDATA 1.
#include <gtest/gtest.h>

#include <span>

#include "pm/modules.h"
#include "store_fixture.h"

// The compiled resources of schema_module.rc.
std::span<const std::byte> dbltestSchemaResources();

namespace storetest {
namespace {

using ModuleSchema = StoreTest;

TEST_F(ModuleSchema, TheFileLearnsTheLayoutsOfTheModulesSchema) {
  const HMODULE withSchema = pm::modules::registerModule("DBLSCHEM", {}, dbltestSchemaResources());
  ASSERT_NE(withSchema, NULLHANDLE);
  const HMODULE without = pm::modules::registerModule("DBLNOSCH", {}, {});
  ASSERT_NE(without, NULLHANDLE);

  DBLHANDLE h = open("module.cnr", DBL_MODE_CREATE);
  ObjHead head;
  ztInitTempHeader(&head, 1, "m");
  ASSERT_NE(dblWriteHeader(h, &head, sizeof head), 0u);
  std::vector<std::byte> container(1492);
  // The type word starts at byte 16, low byte first; the rest of the record stays zero.
  container[16] = std::byte{ZT_TYPE_CONTAINER};
  // The append must give 0 here and succeed with the same bytes once the schema is attached, so
  // the difference can only come from the schema.
  EXPECT_EQ(dblAppendRecord(&head, kHeadChildren, container.data(), 1492), 0u) << "not known before attaching";

  // A module without resources and a handle that is not open must both fail. They come before the
  // valid call, which also shows that a failed attach does not spoil a later one.
  EXPECT_NE(dblAttachSchema(without, h), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_SCHEMA);
  EXPECT_NE(dblAttachSchema(withSchema, 0xFFFF), 0u);
  ASSERT_EQ(dblAttachSchema(withSchema, h), 0u);
  EXPECT_NE(dblAppendRecord(&head, kHeadChildren, container.data(), 1492), 0u);

  DosFreeModule(withSchema);
  DosFreeModule(without);
}

}  // namespace
}  // namespace storetest
