// Resources of each kind, compiled from the test module's script and read
// back through its module handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "testmodule_ids.h"

namespace {

using ::testing::ElementsAre;

// Loads the test module for each test and compares its compiled resources with literal values,
// shared ids or the files they came from. The pm::res loaders return an empty optional when
// nothing matches. Raw data comes back as a view of the module's own bytes rather than a copy, so
// it is compared before TearDown gives up the load count. For comparison with a file, fileBytes
// reads it whole in binary mode; a file that cannot be opened gives an empty vector.
std::vector<std::byte> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> out(chars.size());
  std::memcpy(out.data(), chars.data(), chars.size());
  return out;
}

// std::span has no operator==, so ranges are copied into vectors, which EXPECT_EQ can compare.
std::vector<std::byte> bytesOf(std::span<const std::byte> s) { return {s.begin(), s.end()}; }

class TestModuleResources : public ::testing::Test {
 protected:
  // A failed load here is fatal, so googletest skips the test body and no test goes on without its
  // module. TearDown gives back the one count taken.
  void SetUp() override { ASSERT_EQ(DosLoadModule(nullptr, 0, "ZTTSTMOD", &hmod_), NO_ERROR); }
  void TearDown() override { DosFreeModule(hmod_); }
  HMODULE hmod_ = NULLHANDLE;
};

TEST_F(TestModuleResources, DialogTemplateKeepsItsControlsStylesAndPresParams) {
  auto dlg = pm::res::loadDialog(hmod_, TM_DLG_MAIN);
  ASSERT_TRUE(dlg);
  const auto& frame = dlg->frame;
  EXPECT_EQ(dlg->id, TM_DLG_MAIN);
  EXPECT_EQ(frame.windowClass, "FRAME");
  EXPECT_EQ(frame.text, "Test Module Dialog");
  EXPECT_EQ(frame.id, TM_DLG_MAIN);
  EXPECT_EQ((std::vector<SHORT>{frame.x, frame.y, frame.cx, frame.cy}), (std::vector<SHORT>{20, 30, 240, 120}));
  // ElementsAre checks order as well as content, so the styles have to come back in the order
  // shown.
  EXPECT_THAT(frame.styleNames, ElementsAre("FS_DLGBORDER", "FCF_TITLEBAR", "WS_VISIBLE"));
  EXPECT_EQ(frame.styleBits, 0x10u);
  ASSERT_EQ(frame.presParams.size(), 1u);
  EXPECT_EQ(frame.presParams[0].name, "FONTNAMESIZE");
  EXPECT_EQ(frame.presParams[0].value, "8.Helv");

  ASSERT_EQ(frame.children.size(), 4u);
  const auto& label = frame.children[0];
  EXPECT_EQ(label.windowClass, "STATIC");
  EXPECT_EQ(label.text, "~Name:");
  EXPECT_EQ(label.id, 0xFFFF) << "-1 is kept as the platform's 16-bit id";
  const auto& entry = frame.children[1];
  EXPECT_EQ(entry.id, TM_ID_NAME);
  EXPECT_EQ(entry.text, "");
  EXPECT_THAT(entry.styleNames, ElementsAre("ES_MARGIN", "WS_TABSTOP", "WS_VISIBLE"));
  ASSERT_EQ(entry.presParams.size(), 1u);
  EXPECT_EQ(entry.presParams[0].name, "FOREGROUNDCOLOR");
  EXPECT_EQ(entry.presParams[0].value, "0x0000FF");
  const auto& group = frame.children[2];
  // This control belongs to the group, so it is counted here and not among the frame's four
  // children.
  ASSERT_EQ(group.children.size(), 1u);
  EXPECT_EQ(group.children[0].id, TM_ID_CHECK);
  EXPECT_EQ(group.children[0].text, "~Check me");
  EXPECT_EQ(group.children[0].x, 16);
  EXPECT_EQ(frame.children[3].id, 1);
}

TEST_F(TestModuleResources, StringsMenusAcceleratorsAndHelpTables) {
  EXPECT_EQ(pm::res::loadString(hmod_, TM_STR_ERROR), "VORN:DYL Error");
  EXPECT_EQ(pm::res::loadString(hmod_, TM_STR_NOHELP), "No help is available.");
  EXPECT_EQ(pm::res::loadString(hmod_, TM_STR_QUOTED), "Say \"hi\"\tand join");
  // An id that is not in the table gives an empty optional, not an empty string.
  EXPECT_FALSE(pm::res::loadString(hmod_, 98));

  auto menu = pm::res::loadMenu(hmod_, TM_MENU_MAIN);
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 1u);
  const auto& file = menu->items[0];
  EXPECT_EQ(file.text, "~File");
  EXPECT_THAT(file.styleNames, ElementsAre("MIS_TEXT", "MIS_SUBMENU"));
  ASSERT_EQ(file.submenu.size(), 3u);
  EXPECT_EQ(file.submenu[0].id, TM_CMD_OPEN);
  // The separator takes a place of its own, so the Exit item is at index 2.
  EXPECT_THAT(file.submenu[1].styleNames, ElementsAre("MIS_SEPARATOR"));
  EXPECT_EQ(file.submenu[2].text, "E~xit");
  EXPECT_THAT(file.submenu[2].attrNames, ElementsAre("MIA_DISABLED", "MIA_CHECKED"));

  auto accel = pm::res::loadAccelTable(hmod_, TM_ACCEL_MAIN);
  ASSERT_TRUE(accel);
  ASSERT_EQ(accel->size(), 2u);
  EXPECT_EQ((*accel)[0].key, "VK_F3");
  EXPECT_EQ((*accel)[0].command, TM_CMD_EXIT);
  EXPECT_EQ((*accel)[1].key, "o");
  EXPECT_THAT((*accel)[1].flagNames, ElementsAre("AF_CHAR", "AF_CONTROL"));

  auto help = pm::res::loadHelpTable(hmod_, TM_HELP_MAIN);
  ASSERT_TRUE(help);
  ASSERT_EQ(help->size(), 1u);
  EXPECT_EQ((*help)[0].windowId, TM_DLG_MAIN);
  EXPECT_EQ((*help)[0].subtableId, TM_HELP_SUB);
  EXPECT_EQ((*help)[0].extHelpPanel, 3001);
  // The subtable is fetched with the id that the help table's entry holds, and it is a separate
  // kind of resource with a loader of its own.
  auto sub = pm::res::loadHelpSubtable(hmod_, TM_HELP_SUB);
  ASSERT_TRUE(sub);
  ASSERT_EQ(sub->size(), 2u);
  EXPECT_EQ((*sub)[1].controlId, TM_ID_CHECK);
  EXPECT_EQ((*sub)[1].helpPanel, 3011);
}

TEST_F(TestModuleResources, DataResourcesKeepTheirBytes) {
  auto table = pm::res::loadData(hmod_, RT_RCDATA, TM_DATA_TABLE);
  ASSERT_TRUE(table);
  const unsigned char expected[] = {2,   0,   0,   0,   'N', 'o', 'n', 'e',  0,    0xFF, 0xFF,
                                    'L', 'a', 's', 't', 0,   1,   255, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(bytesOf(*table), bytesOf(std::as_bytes(std::span(expected))));

  auto generated = pm::res::loadData(hmod_, RT_RCDATA, TM_DATA_FILE);
  ASSERT_TRUE(generated);
  EXPECT_EQ(bytesOf(*generated), fileBytes(ZT_TESTMODULE_BINARY_DIR "/tm_schema.bin"));
  // Without this check a missing file and an empty resource would compare equal, since fileBytes
  // gives an empty vector when it cannot open the file.
  EXPECT_FALSE(generated->empty());

  auto image = pm::res::loadData(hmod_, RT_BITMAP, TM_BITMAP);
  ASSERT_TRUE(image);
  EXPECT_EQ(bytesOf(*image), fileBytes(ZT_TESTMODULE_DIR "/tm_image.bmp")) << "CR LF and zero bytes stay";
}

TEST_F(TestModuleResources, DosGetResourceHandsOutTheModulesBytes) {
  PVOID pb = nullptr;
  ULONG cb = 0;
  ASSERT_EQ(DosGetResource(hmod_, RT_RCDATA, TM_DATA_TABLE, &pb), NO_ERROR);
  ASSERT_EQ(DosQueryResourceSize(hmod_, RT_RCDATA, TM_DATA_TABLE, &cb), NO_ERROR);
  EXPECT_EQ(cb, 22u);
  // Both ways of reading lead to the same address, so nothing was copied. The bytes need not be
  // aligned for a USHORT, which is why the row count is read with memcpy.
  EXPECT_EQ(pb, pm::res::loadData(hmod_, RT_RCDATA, TM_DATA_TABLE)->data());
  USHORT rows = 0;
  std::memcpy(&rows, pb, sizeof rows);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(DosFreeResource(pb), NO_ERROR);
  int notAResource = 0;
  EXPECT_EQ(DosFreeResource(&notAResource), ERROR_INVALID_ADDRESS);

  PVOID missing = reinterpret_cast<PVOID>(0x1);
  EXPECT_EQ(DosGetResource(hmod_, RT_RCDATA, 77, &missing), ERROR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(missing, reinterpret_cast<PVOID>(0x1));
  EXPECT_EQ(DosGetResource(hmod_, RT_DIALOG, TM_STR_ERROR, &pb), ERROR_RESOURCE_NOT_FOUND) << "types are kept apart";
  // Id 1 does exist, but as the data resource TM_DATA_FILE: a lookup needs both type and id to
  // match.
  EXPECT_EQ(DosQueryResourceSize(hmod_, RT_MENU, 1, &cb), ERROR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(DosGetResource(0xFFFF, RT_RCDATA, TM_DATA_TABLE, &pb), ERROR_INVALID_HANDLE);

  EXPECT_FALSE(pm::res::loadDialog(hmod_, 999));
  EXPECT_FALSE(pm::res::loadMenu(hmod_, TM_DLG_MAIN));
  EXPECT_FALSE(pm::res::loadHelpTable(hmod_, TM_HELP_SUB));
}

TEST_F(TestModuleResources, AModuleFindsItsOwnResourcesByItsOwnHandle) {
  using OwnStringFn = LONG (*)(ULONG, char*, ULONG);
  PFN pfn = nullptr;
  ASSERT_EQ(DosQueryProcAddr(hmod_, 10, nullptr, &pfn), NO_ERROR);
  char text[64] = {};
  // The export finds its module by name, loads the string through that handle and copies it with
  // its terminator. It returns the length without the terminator, 21 here, so the buffer needs at
  // least 22 bytes. A negative result would mean no handle, or no string that fits.
  EXPECT_EQ(reinterpret_cast<OwnStringFn>(pfn)(TM_STR_NOHELP, text, sizeof text), 21);
  EXPECT_STREQ(text, "No help is available.");
}

}  // namespace
