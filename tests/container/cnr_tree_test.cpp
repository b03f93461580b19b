// ztBuildChildTree: the children of a container object in the generation tree.
#include <cstring>
#include <string>
#include <vector>

#include "cnr_test_env.h"
#include "container/tree/cnr_tree.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "ztsn.h"

namespace {

using cnrfixture::ContainerSpec;
using cnrfixture::DragDropSpec;
using cnrfixture::ItemSpec;
using cnrfixture::LinkSpec;
using cnrfixture::RenderingSpec;
using cnrtest::childNodes;
using cnrtest::childrenOf;
using cnrtest::ChildView;
using cnrtest::nodeFor;
using cnrtest::TreeOwner;

// Describes an external link to a file on W:. The file itself is not created, so a test that needs
// it has to write it.
LinkSpec ext(const std::string& file, const std::string& code = {}) {
  return LinkSpec::external(file, "W:\\" + file, code);
}

DragDropSpec actions(std::vector<std::string> files) {
  DragDropSpec spec;
  for (const std::string& file : files) spec.renderings.push_back({"DRF_TEXT", "DRM_OS2FILE", ext(file)});
  // A rendering pair without an action adds nothing.
  spec.renderings.push_back({"DRF_UNKNOWN", "DRM_PRINT", std::nullopt});
  return spec;
}

class CnrChildTree : public cnrtest::WorkbenchTest {
 protected:
  // Builds the children of the container file `name` with recurse 0.
  PGENTREENODE expand(const std::string& name, SHORT expected = 0, LONG recurse = 0) {
    // The root is returned even when the result differs from the expected one, so callers can
    // inspect a failed expansion; they wrap it in a TreeOwner, which takes charge of it. EXPECT is
    // used because ASSERT cannot leave a function that returns a value.
    PGENTREENODE node = nodeFor(objectPath(name), name);
    EXPECT_EQ(ztBuildChildTree(node, recurse), expected);
    return node;
  }
};

// Every step of the container and of its items, in the order of the tables,
// with labels and kinds.
TEST_F(CnrChildTree, ChildrenFollowTheTableOrder) {
  // The expected chain has three stretches: the container's drop actions, column links and menu;
  // then the steps of one item after another; then the container's messages, default icon and data
  // object. Within an item the order is icon, bitmap, open action, data source, menu, messages,
  // drop and drag.
  ContainerSpec spec;
  spec.description = "desc";
  spec.author = "author";
  spec.creationTime = "created";
  spec.modificationTime = "modified";
  spec.userVersion = "v7";
  spec.incomplete = 1;
  spec.drop = actions({"DROP1.PRC", "DROP2.PRC"});
  spec.detailView = true;
  // The second column has no data object name but still yields a node, with an empty name. Drop
  // pairs differ: one without an action yields none.
  spec.columnDataObjects = {"COL1.DOB", ""};
  spec.menu = ext("CNRMENU.MNU", CNR_CLASS_MENU);
  spec.messages = {ext("MSG.PRC")};
  // Replaces the default icon name, to show that the node takes its name from the record and not
  // from a constant.
  std::strcpy(spec.container.szDefaultIconName, "FALLBACK.ICO");
  spec.dataObject = ext("DATA.DOB", CNR_CLASS_DATAOBJ);

  ItemSpec program;
  program.iconName = "PROG.ICO";
  program.bitmapName = "PROG.BMP";
  // The class code decides the kind of the open action node: a program gives kind 0, while the
  // object and container items below give kind 1.
  program.classCode = CNR_CLASS_PROGRAM;
  program.openAction = ext("EDIT.EXE");
  // The data source works the same way: a data file gives kind 0, and CNR_DOB_OBJECT further down
  // gives kind 1.
  program.dobSource = CNR_DOB_DATAFILE;
  program.dataSource = ext("PLAIN.DAT");
  program.menu = ext("ITEM.MNU", CNR_CLASS_MENU);
  program.messages = {ext("ITEMMSG.PRC")};
  program.drop = actions({"IDROP.PRC"});
  program.drag = actions({"IDRAG.PRC"});

  ItemSpec object;
  object.classCode = CNR_CLASS_OBJECT;
  object.openAction = ext("OTHER.DOB");
  object.dobSource = CNR_DOB_OBJECT;
  object.dataSource = ext("SOURCE.DOB");

  ItemSpec container;
  container.classCode = CNR_CLASS_CONTAINER;
  container.openAction = ext("NESTED.CNR");
  // The items set different fields, so the expected list also shows that an unset field adds no
  // node and leaves no gap in the chain.
  spec.items = {program, object, container};
  cnrfixture::writeContainerFile(objectPath("FULL.CNR"), spec);

  TreeOwner tree{expand("FULL.CNR")};
  const std::vector<ChildView> expected = {
      {"DROP1.PRC", "Container Drop Action Definition", 1, 'E'},
      {"DROP2.PRC", "Container Drop Action Definition", 1, 'E'},
      {"COL1.DOB", "Container Detail View Column Data Link", 1, 'E'},
      {"", "Container Detail View Column Data Link", 1, 'E'},
      {"CNRMENU.MNU", "Container Menu Definition", 1, 'E'},
      {"PROG.ICO", "Container Item Icon", 0, 'E'},
      {"PROG.BMP", "Container Item Bitmap", 0, 'E'},
      {"EDIT.EXE", "Container Item Open Action Definition", 0, 'E'},
      {"PLAIN.DAT", "Container Item Data Source Definition", 0, 'E'},
      {"ITEM.MNU", "Container Item Popup Menu Definition", 1, 'E'},
      {"ITEMMSG.PRC", "Container Item Message Definition", 1, 'E'},
      {"IDROP.PRC", "Container Item Drop Action Definition", 1, 'E'},
      {"IDRAG.PRC", "Container Item Drag Action Definition", 1, 'E'},
      {"OTHER.DOB", "Container Item Open Action Definition", 1, 'E'},
      {"SOURCE.DOB", "Container Item Data Source Definition", 1, 'E'},
      {"NESTED.CNR", "Container Item Open Action Definition", 1, 'E'},
      {"MSG.PRC", "Container Message Definition", 1, 'E'},
      {"FALLBACK.ICO", "Default Container Icon", 0, 'E'},
      {"DATA.DOB", "Container Data Object Definition", 1, 'E'},
  };
  EXPECT_EQ(childrenOf(tree.root), expected);

  // The nodes form one flat level: they all point back to the root, and with recurse 0 none has
  // children of its own.
  for (const GenTreeNode* child : childNodes(tree.root)) {
    EXPECT_EQ(child->pParent.get(), tree.root);
    EXPECT_EQ(child->pFirstChild.get(), nullptr) << child->szName;
  }
  // The root's own description, author, times and version are filled from the file's header during
  // the same call.
  EXPECT_STREQ(tree.root->szDescription, "desc");
  EXPECT_STREQ(tree.root->szAuthor, "author");
  EXPECT_STREQ(tree.root->szCreationTime, "created");
  EXPECT_STREQ(tree.root->szModificationTime, "modified");
  EXPECT_STREQ(tree.root->szUserVersionID, "v7");
  // The unary plus passes a plain integer value to the macro instead of a reference to the field
  // itself.
  EXPECT_EQ(+tree.root->fIncomplete, 1);
}

// Without drop information, columns or popup menu, the message, default-icon
// and data-object nodes still follow the item nodes in the same chain.
TEST_F(CnrChildTree, ContainerLevelNodesFollowTheItems) {
  ContainerSpec spec;
  ItemSpec item;
  item.iconName = "A.ICO";
  // A copy of the first item with another icon, so the two nodes differ only by name.
  ItemSpec second = item;
  second.iconName = "B.ICO";
  spec.items = {item, second};
  spec.views = true;  // views without columns add nothing
  spec.messages = {ext("MSG.PRC")};
  spec.dataObject = ext("DATA.DOB", CNR_CLASS_DATAOBJ);
  cnrfixture::writeContainerFile(objectPath("ICONS.CNR"), spec);

  TreeOwner tree{expand("ICONS.CNR")};
  // DEFAULT.ICO was not set in this test: it comes from the default container record. Tests that
  // want only their own nodes clear that name first.
  const std::vector<ChildView> expected = {
      {"A.ICO", "Container Item Icon", 0, 'E'},
      {"B.ICO", "Container Item Icon", 0, 'E'},
      {"MSG.PRC", "Container Message Definition", 1, 'E'},
      {"DEFAULT.ICO", "Default Container Icon", 0, 'E'},
      {"DATA.DOB", "Container Data Object Definition", 1, 'E'},
  };
  EXPECT_EQ(childrenOf(tree.root), expected);
  std::vector<const GenTreeNode*> nodes = childNodes(tree.root);
  // Checks the backward links as well, from the second node on. A stretch appended without being
  // joined to the last item node would fail here.
  for (size_t i = 1; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->pPrevSibling.get(), nodes[i - 1]);
}

// The item list decides, not nContainerItemCount: a count of 0 over two items
// still yields both, a count larger than the list yields no phantom items.
TEST_F(CnrChildTree, StoredItemCountIsNotTrusted) {
  // The list holds two items both times. Trusting the stored number would lose both at 0 and look
  // for 38 too many at 40.
  for (SHORT stored : {SHORT(0), SHORT(40)}) {
    ContainerSpec spec;
    ItemSpec item;
    item.iconName = "ONE.ICO";
    ItemSpec second;
    second.iconName = "TWO.ICO";
    spec.items = {item, second};
    spec.storedItemCount = stored;
    // Without a default icon name the container adds no node of its own, so the expected list
    // consists of the items alone.
    spec.container.szDefaultIconName[0] = '\0';
    cnrfixture::writeContainerFile(objectPath("COUNT.CNR"), spec);

    TreeOwner tree{expand("COUNT.CNR")};
    const std::vector<ChildView> expected = {{"ONE.ICO", "Container Item Icon", 0, 'E'},
                                             {"TWO.ICO", "Container Item Icon", 0, 'E'}};
    EXPECT_EQ(childrenOf(tree.root), expected) << "stored count " << stored;
  }
}

// A program open action is a leaf: even with the recurse flag it is never
// expanded, while the object next to it is.
TEST_F(CnrChildTree, ProgramOpenActionIsNeverExpanded) {
  ContainerSpec leaf;
  // Leaves the menu as the single child, so the expansion of LEAF.CNR can be compared exactly.
  leaf.container.szDefaultIconName[0] = '\0';
  leaf.menu = ext("LEAF.MNU", CNR_CLASS_MENU);
  cnrfixture::writeContainerFile(objectPath("LEAF.CNR"), leaf);
  cnrfixture::writeObjectFile(objectPath("LEAF.MNU"));

  ContainerSpec spec;
  spec.container.szDefaultIconName[0] = '\0';
  ItemSpec program;
  program.classCode = CNR_CLASS_PROGRAM;
  program.openAction = ext("EDIT.EXE");
  ItemSpec object;
  object.classCode = CNR_CLASS_CONTAINER;
  object.openAction = ext("LEAF.CNR");
  spec.items = {program, object};
  cnrfixture::writeContainerFile(objectPath("PROGRAM.CNR"), spec);
  // The program file really exists, so its missing children cannot be explained by a file that was
  // not found.
  ASSERT_EQ(pm::dos::writeFileBytes(objectPath("EDIT.EXE"), "MZ"), NO_ERROR);

  // This is the call with recurse 1, so LEAF.CNR gets its menu node below it while EDIT.EXE stays
  // bare.
  TreeOwner tree{expand("PROGRAM.CNR", 0, 1)};
  std::vector<const GenTreeNode*> nodes = childNodes(tree.root);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_STREQ(nodes[0]->szName, "EDIT.EXE");
  EXPECT_EQ(+nodes[0]->lKind, 0);
  // Being left unexpanded is not an error: the program has the same status 0 as the container that
  // was expanded.
  EXPECT_EQ(+nodes[0]->lStatus, 0);
  EXPECT_EQ(nodes[0]->pFirstChild.get(), nullptr);
  EXPECT_STREQ(nodes[1]->szName, "LEAF.CNR");
  EXPECT_EQ(+nodes[1]->lStatus, 0);
  EXPECT_EQ(childrenOf(nodes[1]), (std::vector<ChildView>{{"LEAF.MNU", "Container Menu Definition", 1, 'E'}}));
}

// With recurse 0 only the direct children are added, and the temporary file
// of an internal child is deleted before the call returns.
TEST_F(CnrChildTree, WithoutRecursionTemporaryFilesGoAtOnce) {
  ContainerSpec inner;
  inner.menu = ext("INNER.MNU", CNR_CLASS_MENU);
  cnrfixture::writeContainerFile(objectPath("INNER.CNR"), inner);

  ContainerSpec spec;
  spec.container.szDefaultIconName[0] = '\0';
  ItemSpec item;
  item.classCode = CNR_CLASS_CONTAINER;
  // The contents of INNER.CNR are stored inside OUTER.CNR, so the builder has to extract them to a
  // temporary file to get at them. The node is then named after its class, not after the original
  // file.
  item.openAction = LinkSpec::internal(objectPath("INNER.CNR"), "CNR");
  spec.items = {item};
  cnrfixture::writeContainerFile(objectPath("OUTER.CNR"), spec);

  TreeOwner tree{expand("OUTER.CNR")};
  std::vector<const GenTreeNode*> nodes = childNodes(tree.root);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(char(nodes[0]->cContainment), 'I');
  EXPECT_STREQ(nodes[0]->szName, "Internal (CNR)");
  EXPECT_STREQ(nodes[0]->szLabel, "Container Item Open Action Definition");
  EXPECT_EQ(nodes[0]->pFirstChild.get(), nullptr);
  // The path stays in the node although the file is gone. After a call with recurse 0 it tells
  // where the file was and cannot be opened.
  ASSERT_NE(nodes[0]->szPath[0], '\0');
  EXPECT_FALSE(pm::dos::fileExists(nodes[0]->szPath)) << nodes[0]->szPath;
}

// Files that cannot serve: result 1, the node is not expanded and keeps its
// own fields.
TEST_F(CnrChildTree, UnusableFilesGiveResultOne) {
  // Four ways to fail: a valid object file without a container, 3000 bytes of filler, a file that
  // ends after three bytes, and a name that does not exist.
  cnrfixture::writeObjectFile(objectPath("EMPTY.CNR"), "no container here");
  ASSERT_EQ(pm::dos::writeFileBytes(objectPath("DAMAGED.CNR"), std::string(3000, '\x5A')), NO_ERROR);
  ASSERT_EQ(pm::dos::writeFileBytes(objectPath("SHORT.CNR"), std::string("DBL")), NO_ERROR);

  for (const char* name : {"EMPTY.CNR", "DAMAGED.CNR", "SHORT.CNR", "MISSING.CNR"}) {
    TreeOwner tree{expand(name, 1)};
    EXPECT_EQ(tree.root->pFirstChild.get(), nullptr) << name;
    // The header fields are copied only from a usable file, so a failed call must not leave half
    // of them behind.
    EXPECT_STREQ(tree.root->szDescription, "") << name;
  }
  // A missing node gives the same result as an unusable file, with nothing to expand.
  EXPECT_EQ(ztBuildChildTree(nullptr, 1), 1);
}

// The workbench's road: the child-tree service finds ZTCNR by the extension
// and calls its ordinal 4.
TEST_F(CnrChildTree, ExportedAsOrdinalFour) {
  PFN pfn = nullptr;
  // The procedure is looked up by number, so the name argument is null. The number is part of the
  // module's interface, and moving the export would break callers that use it.
  ASSERT_EQ(DosQueryProcAddr(hmodCnr_, 4, nullptr, &pfn), NO_ERROR);
  EXPECT_EQ(reinterpret_cast<void*>(pfn), reinterpret_cast<void*>(&ztBuildChildTree));

  ContainerSpec spec;
  spec.menu = ext("VIA.MNU", CNR_CLASS_MENU);
  cnrfixture::writeContainerFile(objectPath("VIA.CNR"), spec);
  TreeOwner tree{nodeFor(objectPath("VIA.CNR"), "VIA.CNR")};
  // No function address is passed here: the service gets from the extension to the module and on
  // to the same function.
  EXPECT_EQ(ztsnBuildChildTree(tree.root, 0, "CNR"), 0);
  // The two children are the menu and the default icon that comes with the default record.
  EXPECT_EQ(childrenOf(tree.root).size(), 2u);
}

// An application of containers that use each other, with menus, data
// objects, programs and icons, internal and external, one of them used
// recursively, built from the root down and dumped.
TEST_F(CnrChildTree, ApplicationTreeIsDumpedDepthFirst) {
  // The files are written from the leaves upwards. An internal link takes its contents from an
  // existing file, so INNER.CNR and EMPTYDOB.DOB have to be on T: before APP.CNR is written.
  for (const char* file : {"APPMENU.MNU", "ITEMMENU.MNU", "CUST.DOB", "ACTION.PRC"})
    cnrfixture::writeObjectFile(objectPath(file));
  cnrfixture::writeObjectFile("T:\\EMPTYDOB.DOB");

  ContainerSpec inner;  // kept inside APP.CNR
  ItemSpec deep;
  deep.iconName = "INNER.ICO";
  deep.dobSource = CNR_DOB_OBJECT;
  deep.dataSource = ext("CUST.DOB");
  inner.items = {deep};
  cnrfixture::writeContainerFile("T:\\INNER.CNR", inner);

  ContainerSpec sub;
  ItemSpec back;
  back.classCode = CNR_CLASS_CONTAINER;
  // Closes the circle APP.CNR, SUB.CNR, APP.CNR. Without a check for recursion the build would not
  // end.
  back.openAction = ext("APP.CNR");
  sub.items = {back};
  sub.dataObject = ext("CUST.DOB", CNR_CLASS_DATAOBJ);
  cnrfixture::writeContainerFile(objectPath("SUB.CNR"), sub);

  ContainerSpec app;
  app.drop = actions({"ACTION.PRC"});
  app.detailView = true;
  app.columnDataObjects = {"CUST.DOB"};
  app.menu = ext("APPMENU.MNU", CNR_CLASS_MENU);
  ItemSpec editor;
  editor.iconName = "EDIT.ICO";
  editor.classCode = CNR_CLASS_PROGRAM;
  editor.openAction = ext("E.EXE");
  editor.menu = ext("ITEMMENU.MNU", CNR_CLASS_MENU);
  ItemSpec subItem;
  subItem.iconName = "SUB.ICO";
  subItem.classCode = CNR_CLASS_CONTAINER;
  subItem.openAction = ext("SUB.CNR");
  ItemSpec innerItem;
  innerItem.classCode = CNR_CLASS_CONTAINER;
  innerItem.openAction = LinkSpec::internal("T:\\INNER.CNR", "CNR");
  ItemSpec brokenItem;  // a damaged container file: status 1, not expanded
  brokenItem.classCode = CNR_CLASS_CONTAINER;
  brokenItem.openAction = ext("BROKEN.CNR");
  // The file exists but is no object file, so its node is kept with a failure status and the build
  // goes on to the nodes after it.
  ASSERT_EQ(pm::dos::writeFileBytes(objectPath("BROKEN.CNR"), std::string(700, '\x7F')), NO_ERROR);
  app.items = {editor, subItem, innerItem, brokenItem};
  app.messages = {ext("ACTION.PRC")};
  app.dataObject = LinkSpec::internal("T:\\EMPTYDOB.DOB", CNR_CLASS_DATAOBJ);
  cnrfixture::writeContainerFile(objectPath("APP.CNR"), app);

  // The root is a plain node without a file of its own; APP.CNR is hung below it and expanded from
  // there. Temporary files are deleted last, because internal objects are read from them during
  // the expansion.
  TreeOwner tree{ztTreeNewNode()};
  ASSERT_NE(tree.root, nullptr);
  std::strcpy(tree.root->szName, "APPLICATION");
  tree.root->pFirstChild.set(ztTreeObject("APP.CNR", nullptr, tree.root, "", 1));
  ztTreeCallChildren(tree.root, 1);
  ztTreeDelTempSibFiles(tree.root);

  // CUST.DOB appears three times, since a repeated object gets a node at each use. Under SUB.CNR
  // it follows DEFAULT.ICO because it is the container's data object there; inside the internal
  // container it comes first because it is an item's data source.
  EXPECT_EQ(cnrtest::dumpOf(tree.root),
            "APPLICATION\n"
            "  APP.CNR\n"
            "    ACTION.PRC\n"
            "    CUST.DOB\n"
            "    APPMENU.MNU\n"
            "    EDIT.ICO\n"
            "    E.EXE\n"
            "    ITEMMENU.MNU\n"
            "    SUB.ICO\n"
            "    SUB.CNR\n"
            "      APP.CNR\n"
            "      DEFAULT.ICO\n"
            "      CUST.DOB\n"
            "    Internal (CNR)\n"
            "      INNER.ICO\n"
            "      CUST.DOB\n"
            "      DEFAULT.ICO\n"
            "    BROKEN.CNR\n"
            "    ACTION.PRC\n"
            "    DEFAULT.ICO\n"
            "    Internal (DOB)\n");

  // The APP.CNR under SUB.CNR is marked recursive and not expanded.
  const GenTreeNode* appNode = tree.root->pFirstChild.get();
  // Found by name and not by position, so changes to the other items do not disturb these checks.
  // Both must be found, as they are dereferenced below.
  const GenTreeNode* subNode = nullptr;
  const GenTreeNode* brokenNode = nullptr;
  for (const GenTreeNode* child : childNodes(appNode)) {
    if (std::string(child->szName) == "SUB.CNR") subNode = child;
    if (std::string(child->szName) == "BROKEN.CNR") brokenNode = child;
  }
  ASSERT_NE(subNode, nullptr);
  ASSERT_NE(brokenNode, nullptr);
  EXPECT_EQ(+brokenNode->lStatus, 1);
  EXPECT_EQ(brokenNode->pFirstChild.get(), nullptr);
  // SUB.CNR's item comes before its default icon and data object, so its first child is the second
  // appearance of APP.CNR.
  const GenTreeNode* again = subNode->pFirstChild.get();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(+again->fRecursive, 1);
  EXPECT_EQ(again->pFirstChild.get(), nullptr);
  // Neither the recursion below SUB.CNR nor the damaged file makes the containers above fail: the
  // status belongs to the single node.
  EXPECT_EQ(+appNode->lStatus, 0);
  EXPECT_EQ(+subNode->lStatus, 0);
}

}  // namespace
