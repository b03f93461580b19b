// A small workbench for the notebook tests: drive W: with a VORN.INI naming
// the classes a notebook uses, ZTNBK loaded, and a writer of notebook files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "notebook/model/nbk_model.h"
#include "tree/zttree.h"
#include "testsupport/tree_nodes.h"
#include "testsupport/workbench_fixture.h"

namespace nbktest {

// What a test notebook holds. Pages name panel files; messages name user-code
// files; an internal data object carries one Step record in its tree.
struct NotebookSpec {
  std::string description = "A notebook";
  std::vector<std::string> pages;
  std::vector<std::string> messages;
  std::string externalData;  // file name of an external data object
  std::string internalData;  // description of an internal data object
  std::string internalDataClass = "Data Object";
  bool withNotebook = true;
};

class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::string objectPath(const std::string& name) { return "W:\\" + name; }
  std::filesystem::path hostPath(const std::string& name) const { return workbench_->folder() / name; }
  // The files of the temporary folder T:.
  std::vector<std::string> tempFiles() const;

  // Writes W:\<name> as a notebook object file.
  void writeNotebook(const std::string& name, const NotebookSpec& spec);
  // Writes W:\<name> as an object file with a header only.
  void writeHeaderOnly(const std::string& name, const std::string& description);

  std::unique_ptr<zttest::TestWorkbench> workbench_;
  HMODULE hmodNbk_ = 0;
};

using zttest::nodeFor;
using zttest::TreeOwner;
// The notebook tests read the dump without its carriage returns.
inline std::string dumpOf(PGENTREENODE root) { return zttest::dumpOf(root, zttest::DumpLines::WithoutCarriageReturns); }

}  // namespace nbktest
