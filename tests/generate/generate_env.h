// A workbench for the generation tests: test objects (TST, designed by the
// test designer) that use user-code objects (UDC, the user-code designer).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/object_files.h"
#include "pm/dos.h"
#include "testsupport/workbench_fixture.h"
#include "udc.h"
#include "zts.h"

namespace gentest {

inline std::string workbenchIni(int edition = 5, int targetKind = 1, bool withUserCode = true) {
  std::string ini = "[Workbench]\nDrive=W\nTempDrive=T\nEdition=" + std::to_string(edition) +
                    "\nTargetKind=" + std::to_string(targetKind) +
                    "\nWorkingDir=W:\\WORK\\\nObjectPath=W:\\OBJ\nKnowledgebaseSet=CPP\n"
                    "\n[Class Test]\nModule=ZTTSTD\nExtension=TST\nDirectories=W:\\OBJ\nKnowledgebase=TSTKB\n";
  if (withUserCode)
    ini += "\n[Class User Code]\nModule=ZTUDC\nExtension=UDC\nDirectories=W:\\OBJ\nKnowledgebase=UDCKB\n";
  ini +=
      "\n[Knowledgebase CPP]\nDisplay=C++\nLanguage=C++\nDirectory=W:\\KNB\\CPP\n"
      "\n[Knowledgebase DYL]\nDisplay=DYL\nLanguage=C\nDirectory=W:\\KNB\\DYL\n";
  return ini;
}

// The workbench folder with W:\OBJ and W:\WORK; the current directory is W:\OBJ.
class Workbench {
 public:
  explicit Workbench(const std::string& ini = workbenchIni()) {
    bench_ = std::make_unique<zttest::TestWorkbench>(ini);
    EXPECT_EQ(bench_->openResult(), 0);
    std::filesystem::create_directories(bench_->folder() / "OBJ");
    std::filesystem::create_directories(bench_->folder() / "WORK");
    changeTo("W:\\OBJ");
  }

  const std::filesystem::path& folder() const { return bench_->folder(); }

  static void changeTo(const std::string& dir) {
    ASSERT_EQ(DosSetDefaultDisk(static_cast<ULONG>(dir[0] - 'A' + 1)), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(dir.c_str() + 2), NO_ERROR);
  }

  static std::string currentDirectory() { return pm::dos::qualify(".").value_or(""); }

  // A user-code object in W:\OBJ.
  static void userCode(const std::string& name, const std::string& code) {
    ASSERT_EQ(ztUdcCreateObject(("W:\\OBJ\\" + name).c_str(), name.c_str(), code.c_str()), 0) << name;
  }

  static std::string codeOf(const std::string& name) {
    return udc::readCode("W:\\OBJ\\" + name).value_or("<unreadable>");
  }

  // A file with exactly these bytes.
  static void bytes(const std::string& path, const std::string& content) {
    ASSERT_EQ(pm::dos::writeFileBytes(path, content), NO_ERROR) << path;
  }

  static std::string text(const std::string& path) {
    std::string t;
    return pm::dos::readTextFile(path, t) == NO_ERROR ? t : "<missing>";
  }

 private:
  std::unique_ptr<zttest::TestWorkbench> bench_;
};

// LF newlines to CR LF, as generated sources and module files have them.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace gentest
