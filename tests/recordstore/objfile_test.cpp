// Writing an object file from a description and reading it back.
#include <gtest/gtest.h>

#include "objfile/objfile.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using ObjectFile = StoreTest;
using ztrec::ObjRecord;

TEST_F(ObjectFile, ContainerObjectRoundTrips) {
  ObjHead head;
  ztInitTempHeader(&head, 1, "A container");
  ztSetField(head.szLabel, "MAIN");
  std::vector<std::byte> container(1492), item(1724);
  container[16] = std::byte{ZT_TYPE_CONTAINER};
  item[16] = std::byte{ZT_TYPE_CONTAINERITEM};
  const Process link = makeProcess(5, "open action");
  const Step target = makeStep(6, "EDITOR");

  // Offset 96 of the item is a list head. It gets a Process that itself owns a Step, so with the
  // header and the container the tree is five records deep.
  ObjRecord itemRecord{item, {{96, {ObjRecord::of(link, {{kProcessChildren, {ObjRecord::of(target)}}})}}}};
  // The same item goes in twice, because equal siblings must come back as two entries. The Browser
  // at 1072 gives the container a second list next to the one at 1054, so a mix-up of lists would
  // show.
  ObjRecord containerRecord{container,
                            {{1054, {itemRecord, itemRecord}}, {1072, {ObjRecord::of(makeBrowser(7, "M"))}}}};
  ztrec::ObjFile object{ObjRecord::of(head, {{kHeadChildren, {containerRecord}}})};

  const auto schema = ztrec::containerSchemaBlob();
  const std::span<const std::byte> schemas[] = {schema};
  std::string reason;
  ASSERT_TRUE(ztrec::writeObjectFile(path("main.cnr"), object, schemas, &reason)) << reason;
  const auto read = ztrec::readObjectFile(path("main.cnr"), schemas, &reason);
  ASSERT_TRUE(read) << reason;
  EXPECT_EQ(*read, object);
  EXPECT_EQ(ztFieldText(read->header.as<ObjHead>()->szDescription), "A container");
}

TEST_F(ObjectFile, UnknownRecordTypeIsReported) {
  ObjHead head;
  ztInitTempHeader(&head, 1, "x");
  std::vector<std::byte> odd(50);
  // Byte 16 is the low byte of the type word. No schemas are passed to the writer, so it must
  // refuse type 99 and name it in the reason.
  odd[16] = std::byte{99};
  ztrec::ObjFile object{ObjRecord::of(head, {{kHeadChildren, {ObjRecord{odd, {}}}}})};
  std::string reason;
  EXPECT_FALSE(ztrec::writeObjectFile(path("odd.cnr"), object, {}, &reason));
  EXPECT_NE(reason.find("type 99"), std::string::npos) << reason;
}

}  // namespace
}  // namespace storetest
