// A small workbench for the container tests: a host folder shown as drive W:
// with a VORN.INI naming the classes the tests use, ZTCNR loaded, and helpers
// to look at generation tree nodes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/container_files.h"
#include "testsupport/tree_nodes.h"
#include "testsupport/workbench_fixture.h"
#include "tree/zttree.h"

namespace cnrtest {

// The test workbench's VORN.INI; target kind 2 is the C++ target.
std::string vornIni(int targetKind = 0);

class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // W:\<name>
  static std::string objectPath(const std::string& name) { return "W:\\" + name; }

  std::unique_ptr<zttest::TestWorkbench> workbench_;
  HMODULE hmodCnr_ = 0;
};

// One child of a node as the tests compare it.
struct ChildView {
  std::string name;
  std::string label;
  LONG kind;
  char containment;
  bool operator==(const ChildView&) const = default;
};
void PrintTo(const ChildView& child, std::ostream* os);

std::vector<ChildView> childrenOf(const GenTreeNode* node);
std::vector<const GenTreeNode*> childNodes(const GenTreeNode* node);

using zttest::dumpOf;
using zttest::nodeFor;
using zttest::TreeOwner;

}  // namespace cnrtest
