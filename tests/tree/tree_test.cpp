/*
 * Tests the generation tree end to end. Objects are written to a temporary workbench, a root node
 * is expanded through the test designer, and the resulting nodes, temporary files and recorded
 * visits are compared with what the objects name. Other tests call the builders, the temporary
 * file maker, the dump and the launcher directly. The fixture owns the tree in root_ and checks
 * after each test that the number of live arena blocks is back at its starting value, so a test
 * that frees the tree itself must clear or replace root_.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbl.h"
#include "testsupport/object_files.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "testsupport/workbench_fixture.h"
#include "test_designer.h"
#include "tree/zttree.h"
#include "zts.h"
#include "ztsn.h"

namespace {

using zttest::LinkSpec;
using zttest::ObjectSpec;
using zttest::StepSpec;

// The classes differ in how far a designer gets. Test and Process share the working test designer,
// Broken names a module that cannot be loaded, No Schema names one that loads but offers neither a
// schema nor a tree builder, and Plain has no module.
const char* const kIni = R"(
[Workbench]
Drive=W
TempDrive=T
ObjectPath=W:\OBJ

[Class Test]
Module=ZTTSTD
Extension=TST
Directories=W:\OBJ

[Class Process]
Module=ZTTSTD
Extension=PRC
Directories=W:\OBJ

[Class Broken]
Module=ZTNOSUCH
Extension=BRK
Directories=W:\OBJ

[Class No Schema]
Module=ZTSUPORT
Extension=NSC
Directories=W:\OBJ

[Class Plain]
Extension=PLN
Directories=W:\OBJ
)";

StepSpec external(const std::string& file, const std::string& className = "Test") {
  StepSpec s;
  s.file = file;
  s.className = className;
  return s;
}

// An internal object has no file name. Its children travel inside the Step, and the class decides
// the extension of the temporary file made for it.
StepSpec internal(const std::string& description, std::vector<StepSpec> children,
                  const std::string& className = "Test") {
  StepSpec s;
  s.containment = 'I';
  s.className = className;
  s.description = description;
  s.children = std::move(children);
  return s;
}

// Leaving processFile empty is what makes the record maker set fPseudoProcess.
LinkSpec pseudoLink(std::vector<StepSpec> steps) {
  LinkSpec l;
  l.steps = std::move(steps);
  return l;
}

std::vector<const GenTreeNode*> childrenOf(const GenTreeNode* node) {
  std::vector<const GenTreeNode*> result;
  for (const GenTreeNode* c = node->pFirstChild.get(); c; c = c->pNextSibling.get()) result.push_back(c);
  return result;
}

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::dos::resetDrives();
    workbench_ = std::make_unique<zttest::TestWorkbench>(kIni);
    ASSERT_EQ(workbench_->openResult(), 0) << ztsLastConfigError();
    std::filesystem::create_directories(workbench_->folder() / "OBJ");
    // The baseline is taken after the workbench is open, so blocks it holds itself do not count as
    // leaks of the tree.
    liveBlocks_ = pm::arenaStats().liveBlocks;
    // The visits live in the designer module and outlast a single test, so they are emptied here.
    ttd::clearVisits();
  }

  void TearDown() override {
    // A root_ that was already freed but not cleared would be freed twice here.
    if (root_) ztTreeFreeAll(root_);
    EXPECT_EQ(pm::arenaStats().liveBlocks, liveBlocks_) << "every node and copy released";
    // Closed only after the count, since blocks the workbench held at the baseline must still be
    // there for the comparison.
    workbench_.reset();
  }

  void write(const std::string& name, const ObjectSpec& spec) {
    ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\" + name, spec)) << name;
  }

  // What the workbench does: a root node for the file, then the descent.
  GenTreeNode* generate(const std::string& name) {
    // This overwrites root_ without freeing it, so a test that generates twice has to free the
    // first tree itself.
    root_ = ztTreeNewNode();
    EXPECT_NE(root_, nullptr);
    ztSetField(root_->szName, name);
    root_->lKind = 1;
    root_->cContainment = 'E';
    // The path must be set before the descent, because the designer opens the file by it. EXPECT
    // is used since the ASSERT macros cannot return from a function that has a result.
    EXPECT_EQ(ztsFindTypedFile(name.c_str(), nullptr, root_->szPath, sizeof root_->szPath), 0);
    // For "ROOT.TST" the last dot is at 4, so the extension is the text from 5, "TST". A name
    // without a dot would be passed whole, as npos + 1 is 0.
    std::string ext = name.substr(name.find_last_of('.') + 1);
    root_->lStatus = ztsnBuildChildTree(root_, 1, ext.c_str());
    return root_;
  }

  // The host folder of drive T must exist, or the iterator throws. The order of the names is
  // unspecified, so callers compare one name or only the count.
  std::vector<std::string> temporaryFiles() {
    std::vector<std::string> names;
    auto folder = pm::dos::hostPath("T:\\");
    for (const auto& entry : std::filesystem::directory_iterator(*folder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  std::string dump(GenTreeNode* root) {
    EXPECT_EQ(ztTreeDump(root, "W:\\TREE.TXT"), 0);
    std::string text;
    EXPECT_EQ(pm::dos::readTextFile("W:\\TREE.TXT", text), NO_ERROR);
    return text;
  }

  std::unique_ptr<zttest::TestWorkbench> workbench_;
  GenTreeNode* root_ = nullptr;
  std::uint64_t liveBlocks_ = 0;
};

TEST_F(TreeTest, EveryBuilderAddsItsNodesInOneSiblingChain) {
  ObjectSpec root;
  root.description = "the root";
  root.author = "someone";
  root.incomplete = 1;
  // The lists cover both containments, and the messages cover a pseudo process with a Step, a real
  // process, no link at all and a pseudo process without Steps.
  root.children = {external("A.TST"), internal("inner", {external("B.TST")})};
  root.leaves = {external("LEAF.TST"), internal("internal leaf", {external("B.TST")})};
  LinkSpec toProcess;
  toProcess.processFile = "P.PRC";
  LinkSpec absent;
  absent.present = false;
  root.messages = {pseudoLink({external("M.TST")}), toProcess, absent, pseudoLink({})};
  root.link = {pseudoLink({external("L.TST")})};
  root.listed = {"X.TST", "", "NOEXT"};
  root.icon = "ICON.ICO";
  write("ROOT.TST", root);
  // These objects are empty, so they can be expanded but add no nodes. NOEXT and ICON.ICO get no
  // file and must end with a failure status.
  for (const char* name : {"A.TST", "B.TST", "LEAF.TST", "M.TST", "P.PRC", "L.TST", "X.TST"}) write(name, {});

  GenTreeNode* tree = generate("ROOT.TST");
  // The unary plus hands the macro a plain value, where the bare field would be bound to a
  // reference.
  EXPECT_EQ(+tree->lStatus, 0);
  EXPECT_STREQ(tree->szDescription, "the root");
  EXPECT_STREQ(tree->szAuthor, "someone");
  EXPECT_EQ(+tree->fIncomplete, 1);

  struct Expected {
    const char* name;
    const char* label;
    LONG kind;
    LONG status;
    char containment;
    const char* className;
  };
  // The rows follow the designer's order of builder calls: 2 children, 2 leaves, 3 messages, 1
  // link, 3 listed names and 1 icon make 12. The message whose link is absent gives no node, while
  // an empty listed name does give one. A null name stands for a temporary file name, which cannot
  // be known beforehand.
  const Expected expected[] = {
      {"A.TST", "Test Child", 1, 0, 'E', "Test"},
      {"Internal (TST)", "Test Child", 1, 0, 'I', "Test"},
      {"LEAF.TST", "Test Leaf", 0, 0, 'E', "Test"},
      {nullptr, "Test Leaf", 0, 0, 'I', "Test"},  // keeps its temporary file until the tree is freed
      {"M.TST", "Test Message", 1, 0, 'E', "Test"},
      {"P.PRC", "Test Message", 1, 0, 'E', "Process"},
      {"", "Test Message", 1, -5, '\0', ""},  // a pseudo process without a Step: nothing to expand
      {"L.TST", "Test Link", 1, 0, 'E', "Test"},
      {"X.TST", "Test Listed", 1, 0, 'E', "Test"},
      {"", "Test Listed", 1, -5, 'E', ""},
      {"NOEXT", "Test Listed", 1, -5, 'E', ""},
      {"ICON.ICO", "Test Icon", 0, -5, 'E', ""},
  };
  auto children = childrenOf(tree);
  ASSERT_EQ(children.size(), std::size(expected));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto* c = children[i];
    SCOPED_TRACE(i);
    if (expected[i].name)
      EXPECT_STREQ(c->szName, expected[i].name);
    else
      EXPECT_EQ(std::string("T:\\") + c->szName, c->szPath) << "named after its temporary file";
    EXPECT_STREQ(c->szLabel, expected[i].label);
    EXPECT_EQ(+c->lKind, expected[i].kind);
    EXPECT_EQ(+c->lStatus, expected[i].status);
    EXPECT_EQ(+c->cContainment, expected[i].containment);
    EXPECT_STREQ(c->szClassName, expected[i].className);
    EXPECT_EQ(c->pParent.get(), tree);
    // Checks the backward links, as childrenOf has only followed the forward ones.
    EXPECT_EQ(c->pPrevSibling.get(), i == 0 ? nullptr : children[i - 1]);
    EXPECT_EQ(+c->usNodeSize, 1087);
  }
  EXPECT_STREQ(children[0]->szPath, "W:\\OBJ\\A.TST");
  ASSERT_EQ(childrenOf(children[1]).size(), 1u) << "the internal object was expanded from its temporary file";
  EXPECT_STREQ(childrenOf(children[1])[0]->szName, "B.TST");
  EXPECT_TRUE(childrenOf(children[2]).empty()) << "a kind 0 leaf is never expanded";
  EXPECT_TRUE(childrenOf(children[3]).empty());
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{children[3]->szName}) << "only the leaf's file is left";

  // Depth first: every expandable node was visited once, parents first.
  std::vector<std::string> visited;
  for (const auto& v : ttd::visits()) visited.push_back(v.name);
  // Asserted before visited[2] is indexed. The 8 visits are the root, its 6 children that have
  // kind 1 and status 0, and B.TST below the internal child. The internal leaf also names B.TST
  // but adds no visit.
  ASSERT_EQ(visited.size(), 8u);
  EXPECT_EQ(visited[2].substr(0, 2), "ZT") << "the internal child under its temporary name";
  // The temporary name varies from run to run, so a fixed word takes its place for the comparison
  // below.
  visited[2] = "internal";
  EXPECT_EQ(visited,
            (std::vector<std::string>{"ROOT.TST", "A.TST", "internal", "B.TST", "M.TST", "P.PRC", "L.TST", "X.TST"}));
  EXPECT_EQ(ztTreeFreeAll(root_), 0);
  // Keeps TearDown from freeing the tree a second time.
  root_ = nullptr;
  EXPECT_TRUE(temporaryFiles().empty()) << "the leaf's temporary file went with the tree";
}

// Internal leaves keep the names of their temporary files in the dump; the
// internal children that were expanded are named after their class.
TEST_F(TreeTest, TheDumpNamesInternalLeavesByTheirTemporaryFiles) {
  ObjectSpec root;
  root.children = {internal("inner", {external("B.TST")})};
  root.leaves = {internal("first leaf", {}), internal("second leaf", {external("B.TST")})};
  write("ROOT.TST", root);
  write("B.TST", {});

  GenTreeNode* tree = generate("ROOT.TST");
  const auto children = childrenOf(tree);
  ASSERT_EQ(children.size(), 3u);
  const std::string first = children[1]->szName, second = children[2]->szName;
  EXPECT_EQ(first.substr(0, 2), "ZT");
  EXPECT_EQ(first.substr(first.size() - 4), ".TST");
  // Each level adds two spaces, so B.TST, two levels below the root, is indented by four.
  EXPECT_EQ(dump(tree), "ROOT.TST\n  Internal (TST)\n    B.TST\n  " + first + "\n  " + second + "\n");
  EXPECT_EQ(dblCheckFile(children[2]->szPath), DBL_CHECK_VALID) << "the leaf's file is there while the tree is";
  // The two files belong to the leaves. The one of the internal child was deleted once its subtree
  // was built.
  EXPECT_EQ(temporaryFiles().size(), 2u);
  ztTreeFreeAll(root_);
  root_ = nullptr;
  EXPECT_TRUE(temporaryFiles().empty());
}

// A child whose temporary file cannot be made carries the failure and is not
// expanded from a file that does not hold its object.
TEST_F(TreeTest, AnInternalObjectWithoutItsTemporaryFileIsNotExpanded) {
  ObjectSpec root;
  root.children = {internal("inner", {external("B.TST")})};
  root.leaves = {internal("leaf", {})};
  write("ROOT.TST", root);
  write("B.TST", {});
  // With the host folder of drive T gone, temporary files cannot be created, while the objects on
  // drive W can still be read.
  std::filesystem::remove_all(*pm::dos::hostPath("T:\\"));

  GenTreeNode* tree = generate("ROOT.TST");
  const auto children = childrenOf(tree);
  ASSERT_EQ(children.size(), 2u);
  // The leaf carries the failure too, although its kind alone would have kept it from being
  // expanded.
  for (const auto* c : children) {
    EXPECT_EQ(+c->lStatus, TMPINT_OPEN_FAILED);
    EXPECT_TRUE(childrenOf(c).empty());
  }
  EXPECT_EQ(ttd::visits().size(), 1u) << "only the root was expanded";
}

TEST_F(TreeTest, InternalObjectsLiveInTemporaryFilesExactlyWhileTheirSubtreeIsBuilt) {
  ObjectSpec root;
  // Two levels of internal objects: the nested one has to be read from the temporary file of the
  // outer one before it can get a file of its own.
  root.children = {internal("outer", {internal("nested", {external("B.TST")}), external("B.TST")})};
  write("ROOT.TST", root);
  write("B.TST", {});

  GenTreeNode* tree = generate("ROOT.TST");
  ASSERT_EQ(childrenOf(tree).size(), 1u);
  const GenTreeNode* outer = childrenOf(tree)[0];
  EXPECT_STREQ(outer->szName, "Internal (TST)");
  EXPECT_EQ(+outer->lStatus, 0);
  ASSERT_EQ(childrenOf(outer).size(), 2u);
  EXPECT_STREQ(childrenOf(outer)[0]->szName, "Internal (TST)");
  ASSERT_EQ(childrenOf(childrenOf(outer)[0]).size(), 1u);

  int internalVisits = 0;
  for (const auto& v : ttd::visits()) {
    // rfind with position 0 tests for a prefix, so this skips the visits to files on drive W.
    if (v.path.rfind("T:\\", 0) != 0) continue;
    ++internalVisits;
    // fileExisted was noted by the designer during its visit, whereas the next check looks at the
    // disk now. Together they show that the file was there for the descent and is gone after it.
    EXPECT_TRUE(v.fileExisted) << v.path << " while its subtree is built";
    EXPECT_FALSE(pm::dos::fileExists(v.path)) << v.path << " afterwards";
  }
  EXPECT_EQ(internalVisits, 2);
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_STREQ(outer->szDescription, "outer") << "the temporary header carries the Step's description";
}

// The label of an internal child comes from its file's name, not from a
// temporary folder with a "." in its name.
TEST_F(TreeTest, InternalLabelsComeFromTheFileNamePart) {
  const auto folder = *pm::dos::hostPath("T:\\SUB.DIR");
  std::filesystem::create_directories(folder);
  root_ = ztTreeNewNode();
  GenTreeNode* chain = nullptr;
  // In the second path the last dot belongs to the folder. Cutting the whole path there would give
  // "DIR\ZT2" as the extension, where the label must have none.
  for (const char* path : {"T:\\SUB.DIR\\ZT1.CNR", "T:\\SUB.DIR\\ZT2"}) {
    zttest::writeFile(*pm::dos::hostPath(path), "");
    chain = ztTreeObject("X", chain, root_, nullptr, 1);
    // Only the first node is hooked to the root. The second is reached through its sibling link,
    // since chain is passed to ztTreeObject.
    if (!root_->pFirstChild.get()) root_->pFirstChild.set(chain);
    // The containment and path are set by hand to imitate an internal object whose temporary file
    // was made, so no designer is needed here.
    chain->cContainment = 'I';
    ztSetField(chain->szPath, path);
  }
  // The argument is the parent, and the nodes relabelled are its children.
  EXPECT_EQ(ztTreeDelTempSibFiles(root_), 0);
  const auto children = childrenOf(root_);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_STREQ(children[0]->szName, "Internal (CNR)");
  EXPECT_STREQ(children[1]->szName, "Internal ()");
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "both temporary files are deleted";
  std::filesystem::remove(folder);
}

TEST_F(TreeTest, RecursionStopsAtAnObjectThatIsItsOwnAncestor) {
  ObjectSpec self;
  self.children = {external("SELF.TST")};
  write("SELF.TST", self);
  ObjectSpec r1;
  r1.children = {external("R2.TST")};
  write("R1.TST", r1);
  ObjectSpec r2;
  // The lower-case name refers to R1.TST, so the loop is found only if case is ignored.
  r2.children = {external("r1.tst")};
  write("R2.TST", r2);

  GenTreeNode* tree = generate("SELF.TST");
  ASSERT_EQ(childrenOf(tree).size(), 1u);
  // The repeated object still gets a node, marked as recursive, but the descent ends there.
  EXPECT_EQ(+childrenOf(tree)[0]->fRecursive, 1);
  EXPECT_TRUE(childrenOf(childrenOf(tree)[0]).empty());
  // root_ may stay set here because the next generate replaces it at once.
  ztTreeFreeAll(tree);

  tree = generate("R1.TST");
  const GenTreeNode* r2Node = childrenOf(tree)[0];
  EXPECT_EQ(+r2Node->fRecursive, 0);
  ASSERT_EQ(childrenOf(r2Node).size(), 1u);
  EXPECT_EQ(+childrenOf(r2Node)[0]->fRecursive, 1) << "names compare without regard to case";
  // The visits were not cleared between the two trees: one for SELF.TST plus one each for R1.TST
  // and R2.TST make 3.
  EXPECT_EQ(ttd::visits().size(), 3u);
}

TEST_F(TreeTest, FailuresStayInTheTreeWithTheirStatus) {
  ObjectSpec root;
  // The order matters, since the checks below address the children by index from 0 to 6.
  root.children = {external("GONE.TST"),
                   external("BAD.TST"),
                   external("Z.BRK", "Broken"),
                   external("F.PLN", "Plain"),
                   internal("broken inside", {}, "Broken"),
                   internal("unknown", {}, "Nobody"),
                   external("Y.NSC", "No Schema")};
  write("ROOT.TST", root);
  // Y.NSC, Z.BRK and F.PLN only have to be found, so their content does not matter and their
  // status comes from the step after the search. BAD.TST is the one the test designer tries to
  // open.
  zttest::writeFile(workbench_->folder() / "OBJ" / "Y.NSC", "x");
  zttest::writeFile(workbench_->folder() / "OBJ" / "BAD.TST", "this is not an object file");
  zttest::writeFile(workbench_->folder() / "OBJ" / "Z.BRK", "x");
  zttest::writeFile(workbench_->folder() / "OBJ" / "F.PLN", "x");

  GenTreeNode* tree = generate("ROOT.TST");
  auto children = childrenOf(tree);
  ASSERT_EQ(children.size(), 7u);
  EXPECT_EQ(+children[0]->lStatus, GENTREE_NOT_FOUND) << "not found";
  EXPECT_STREQ(children[0]->szPath, "");
  EXPECT_EQ(+children[1]->lStatus, 1) << "the designer cannot open it";
  EXPECT_EQ(+children[2]->lStatus, -8) << "the designer module cannot be loaded";
  EXPECT_EQ(+children[3]->lStatus, 0) << "a class without a designer has no children";
  // The class is known here, so a file with its extension was made before the module failed to
  // load. The label shows that the clean-up handled this node despite its failure status.
  EXPECT_STREQ(children[4]->szName, "Internal (BRK)") << "the temporary file was made and deleted";
  EXPECT_EQ(+children[4]->lStatus, TMPINT_MODULE_FAILED);
  EXPECT_STREQ(children[5]->szPath, "") << "a class missing from the table gives no temporary file";
  EXPECT_EQ(+children[5]->lStatus, TMPINT_NO_CLASS);
  // Without a temporary file there is no path to take a label from, so the name stays empty.
  EXPECT_STREQ(children[5]->szName, "");
  EXPECT_EQ(+children[6]->lStatus, -10) << "the module has no ztBuildChildTree";
  for (const auto* c : children) EXPECT_TRUE(childrenOf(c).empty());
  EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(TreeTest, TemporaryFileForAnInternalObject) {
  // A parent file holding an internal Step with two children.
  ObjectSpec parent;
  parent.children = {internal("carried", {external("B.TST"), external("C.TST")})};
  write("PARENT.TST", parent);
  DBLHANDLE file = dblOpen("W:\\OBJ\\PARENT.TST", DBL_MODE_READONLY, 0);
  ASSERT_NE(file, 0u);
  ObjHead head{};
  ASSERT_NE(dblReadHeader(&head, sizeof head, file), 0u);
  Step step{};
  DBLCURSOR cursor = dblFirst(&head, offsetof(ObjHead, lChildList));
  ASSERT_NE(dblNext(&step, sizeof step, cursor), 0u);

  // The buffer starts with text so that the checks show it is really overwritten. The failure
  // cases below do the same.
  char path[260] = "junk";
  EXPECT_EQ(ztMakeTmpFileForInternal(&step, path, sizeof path), TMPINT_DONE);
  dblClose(file);
  EXPECT_EQ(std::string(path).substr(0, 3), "T:\\");
  EXPECT_EQ(std::string(path).substr(std::strlen(path) - 4), ".TST");

  DBLHANDLE temp = dblOpen(path, DBL_MODE_READONLY, 0);
  ASSERT_NE(temp, 0u);
  ObjHead tempHead{};
  ASSERT_NE(dblReadHeader(&tempHead, sizeof tempHead, temp), 0u);
  EXPECT_EQ(+tempHead.nType, 1);
  EXPECT_NE(+tempHead.lRecID, 0);
  EXPECT_STREQ(tempHead.szStructureVersion, "1.000.000");
  EXPECT_STREQ(tempHead.szDescription, "carried");
  EXPECT_EQ(+tempHead.fIncomplete, 0);
  EXPECT_STREQ(tempHead.szLabel, "");
  std::vector<std::string> carried;
  Step child{};
  // The cursor returned by dblNext replaces the old one and is 0 at the end of the list. Testing c
  // first also covers a list that is empty from the start.
  for (DBLCURSOR c = dblFirst(&tempHead, offsetof(ObjHead, lChildList)); c && (c = dblNext(&child, sizeof child, c));)
    carried.push_back(child.szRequirementsFile);
  EXPECT_EQ(carried, (std::vector<std::string>{"B.TST", "C.TST"}));
  dblClose(temp);
  // A file made by a direct call belongs to the caller. No tree refers to it, so nothing else
  // would delete it before the final check of the folder.
  DosDelete(path);

  struct Case {
    const char* className;
    LONG result;
    bool path;
  };
  // An unknown class gives no path at all. When the module or its schema fails, the path is
  // already set, so the caller has a file to delete even though the call failed.
  for (const auto& c : {Case{"Nobody", TMPINT_NO_CLASS, false}, Case{"Broken", TMPINT_MODULE_FAILED, true},
                        Case{"No Schema", TMPINT_SCHEMA_FAILED, true}}) {
    Step other{};
    other.nType = ZT_TYPE_STEP;
    other.cContainment = 'I';
    ztSetField(other.szClassName, c.className);
    char otherPath[260] = "junk";
    EXPECT_EQ(ztMakeTmpFileForInternal(&other, otherPath, sizeof otherPath), c.result) << c.className;
    EXPECT_EQ(otherPath[0] != '\0', c.path) << c.className;
    if (c.path) DosDelete(otherPath);
  }
  EXPECT_EQ(ztMakeTmpFileForInternal(nullptr, path, sizeof path), TMPINT_NO_STEP);
  // path still held the name of the deleted file, so this shows that a call without a Step clears
  // the buffer.
  EXPECT_STREQ(path, "");
  EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(TreeTest, DumpIndentsByDepthAtAnyDepth) {
  GenTreeNode* root = ztTreeNewNode();
  root_ = root;
  ztSetField(root->szName, "ROOT.CNR");
  GenTreeNode* first = ztTreeObject("FIRST.CNR", nullptr, root, "a", 1);
  // ztTreeObject links a node to its parent and siblings, but the parent's pFirstChild is left to
  // the caller.
  root->pFirstChild.set(first);
  first->pFirstChild.set(ztTreeObject("GRAND.MNU", nullptr, first, nullptr, 1));
  GenTreeNode* second = ztTreeObject("SECOND.NBK", first, root, nullptr, 1);
  EXPECT_EQ(second, first->pNextSibling.get()) << "appended behind the chain's last node";
  EXPECT_EQ(second->pPrevSibling.get(), first);
  EXPECT_EQ(ztTreeObject("", first, root, nullptr, 1), first) << "an empty name adds nothing";
  EXPECT_EQ(dump(root), "ROOT.CNR\n  FIRST.CNR\n    GRAND.MNU\n  SECOND.NBK\n");

  GenTreeNode* deepest = first->pFirstChild.get();
  // The root has depth 0 and GRAND.MNU depth 2, so the loop continues at 3. At two spaces per
  // level, depth 300 gives the 600 spaces expected below.
  for (int depth = 3; depth <= 300; ++depth) {
    GenTreeNode* next = ztTreeObject("D.CNR", nullptr, deepest, nullptr, 1);
    deepest->pFirstChild.set(next);
    deepest = next;
  }
  std::string text = dump(root);
  std::string deepLine = std::string(600, ' ') + "D.CNR\n";
  EXPECT_NE(text.find(deepLine), std::string::npos);
  // The 14 extra characters are the line break in front and the 13 of "  SECOND.NBK" with its own
  // line break. The match shows that the deep line starts a new line and that the dump returns to
  // depth 1 after it.
  EXPECT_EQ(text.substr(text.size() - deepLine.size() - 14), "\n" + deepLine + "  SECOND.NBK\n");

  // Drive Q is not configured for this workbench, so the dump file cannot be written.
  EXPECT_EQ(ztTreeDump(root, "Q:\\NO\\DRIVE.TXT"), -1);
  EXPECT_EQ(ztTreeFreeAll(nullptr), 0);
}

TEST_F(TreeTest, WithoutMemoryABuilderReturnsWhatItHasBuilt) {
  ObjectSpec root;
  root.children = {external("A.TST"), external("B.TST"), external("C.TST")};
  write("ROOT.TST", root);
  DBLHANDLE file = dblOpen("W:\\OBJ\\ROOT.TST", DBL_MODE_READONLY, 0);
  ASSERT_NE(file, 0u);
  ObjHead head{};
  ASSERT_NE(dblReadHeader(&head, sizeof head, file), 0u);
  // Made before the allocation failures are armed, so that the root does not use up the one
  // allocation that may succeed.
  root_ = ztTreeNewNode();

  // One allocation succeeds and the following ones fail, so A.TST gets its node and B.TST does
  // not. The builder must then return the partial chain instead of null.
  pm::failAllocations(1, 100);
  GenTreeNode* chain = ztTreeObjStepList(&head, offsetof(ObjHead, lChildList), nullptr, root_, "L", 1);
  GenTreeNode* last = ztTreeObject("MORE.TST", chain, root_, "L", 1);
  // Switched off before anything else runs, so that closing the file and the checks are not hit by
  // the failures.
  pm::failAllocations(0, 0);
  dblClose(file);
  ASSERT_NE(chain, nullptr);
  EXPECT_STREQ(chain->szName, "A.TST");
  EXPECT_EQ(chain->pNextSibling.get(), nullptr) << "the second node could not be made";
  EXPECT_EQ(last, chain) << "the chain's last node";
  // Hooks the surviving node to the root. Without this TearDown could not reach it and would
  // report it as a leak.
  root_->pFirstChild.set(chain);
}

TEST_F(TreeTest, LaunchingADesignerRunsItsEntryOnANewThreadWithACopyOfTheBlock) {
  std::vector<unsigned char> block(ZTSN_LAUNCH_BLOCK_SIZE);
  // The pattern wraps after 255, so a shifted or shortened copy would differ. Bytes 12 to 15 are
  // not zero, which keeps the launcher from filling in a module handle, and the whole block can be
  // compared.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i);
  // Must precede the launch, as it records the calling thread and discards any earlier launch.
  ttd::expectLaunchFrom(pthread_self());
  PZTSSYSINFO info = nullptr;
  ASSERT_EQ(ztsGetSystemInfo(1, &info), 0);
  EXPECT_NE(ztsnLaunchDesigner(ztsClassIndexByExtension("TST"), block.data(), info), 0);
  std::vector<unsigned char> original = block;
  std::fill(block.begin(), block.end(), 0);  // the caller may reuse its block at once
  ttd::Launch launch;
  ASSERT_TRUE(ttd::waitForLaunch(launch));
  EXPECT_TRUE(launch.onOtherThread);
  EXPECT_EQ(launch.block, original);

  // A module handle the caller left 0 is filled with the designer module's.
  HMODULE loaded = NULLHANDLE;
  char failName[16] = {};
  // Loading the module here yields the handle that the launcher is expected to fill in.
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, "ZTTSTD", &loaded), NO_ERROR);
  std::memset(block.data() + 12, 0, 4);
  // Needed again, or the wait below could return the first launch, which is still stored.
  ttd::expectLaunchFrom(pthread_self());
  EXPECT_NE(ztsnLaunchDesigner(ztsClassIndexByExtension("TST"), block.data(), info), 0);
  ASSERT_TRUE(ttd::waitForLaunch(launch));
  DosFreeModule(loaded);
  HMODULE filled = 0;
  // Copied bytewise, because the handle lies inside a byte vector and is not an object of its own
  // type there.
  std::memcpy(&filled, launch.block.data() + 12, sizeof filled);
  EXPECT_EQ(filled, loaded);

  EXPECT_EQ(ztsnLaunchDesigner(ztsClassIndexByExtension("PLN"), block.data(), info), 0) << "no designer";
  EXPECT_EQ(ztsnLaunchDesigner(ztsClassIndexByExtension("BRK"), block.data(), info), 0) << "no module";
  // An index of -1 stands for no class and must be refused like a class that has no designer.
  EXPECT_EQ(ztsnLaunchDesigner(-1, block.data(), info), 0);
  // ztsGetSystemInfo allocated the block and leaves it to the caller to free.
  DosFreeMem(info);
}

}  // namespace
