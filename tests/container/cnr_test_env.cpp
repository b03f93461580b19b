/*
 * Sets up the environment the container tests run in and flattens tree nodes for comparison. The
 * configuration text is built first, the workbench is opened from it, and the module is loaded
 * last; teardown runs in reverse. The node helpers borrow from the tree, which must outlive the
 * returned pointers.
 */
#include "cnr_test_env.h"

#include <cstring>

#include "pm/dos.h"
#include "pm/modules.h"
#include "zts.h"

namespace cnrtest {

namespace {

constexpr const char* kVornIniClasses = R"(

[Class Container]
Display=~Container
Module=ZTCNR
Extension=CNR
Knowledgebase=CNRKB
OpenAction=1

[Class Menu]
Display=~Menu
Extension=MNU
Knowledgebase=MNUKB

[Class Data Object]
Display=~Data Object
Extension=DOB
Knowledgebase=DOBKB
DataSource=1

[Class Process]
Display=~Process
Extension=PRC
Knowledgebase=PRCKB
OpenAction=1
)";

}  // namespace

std::string vornIni(int targetKind) {
  return "[Workbench]\nDrive=W\nTempDrive=T\nWorkingDir=W:\\\nTargetKind=" + std::to_string(targetKind) + "\n" +
         kVornIniClasses;
}

void WorkbenchTest::SetUp() {
  workbench_ = std::make_unique<zttest::TestWorkbench>(vornIni());
  // A failed assertion leaves SetUp early with hmodCnr_ still 0, which is why TearDown tests it
  // before freeing.
  ASSERT_EQ(workbench_->openResult(), 0) << ztsLastConfigError();
  char failName[64] = "";
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, "ZTCNR", &hmodCnr_), NO_ERROR) << failName;
}

void WorkbenchTest::TearDown() {
  if (hmodCnr_) DosFreeModule(hmodCnr_);
  workbench_.reset();
}

// An unset containment is printed as the digit 0, to keep a NUL character out of the failure text.
void PrintTo(const ChildView& child, std::ostream* os) {
  *os << "{" << child.name << ", \"" << child.label << "\", kind " << child.kind << ", '"
      << (child.containment ? child.containment : '0') << "'}";
}

std::vector<const GenTreeNode*> childNodes(const GenTreeNode* node) {
  std::vector<const GenTreeNode*> nodes;
  for (const GenTreeNode* child = node->pFirstChild.get(); child; child = child->pNextSibling.get())
    nodes.push_back(child);
  return nodes;
}

std::vector<ChildView> childrenOf(const GenTreeNode* node) {
  std::vector<ChildView> children;
  for (const GenTreeNode* child : childNodes(node))
    children.push_back({child->szName, child->szLabel, child->lKind, child->cContainment});
  return children;
}

}  // namespace cnrtest
