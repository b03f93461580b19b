// A test workbench for the selectors: the dialogs' workbench of dialog_env.h
// with classes that set the type flags in every way.
//
//   Container CNR  W:\CNR        open action           ALPHA.CNR A.B.CNR BROKEN.CNR (and W:\WORK\WORK.CNR)
//   Notebook  NBK  W:\NBK        not listed, no get-file flag             BOOK.NBK
//   Menu      MNU  W:\CNR        not offered by the selectors             M.MNU
//   Panel     PANL W:\PNL        a four-letter extension, data source     P.PANL
//   extension table: BMP W:\IMG  (A.BMP)
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/dialog_env.h"
#include "pm/memory.h"

namespace seltest {

// A text of the arena, as a caller hands it to a selector.
inline char* arenaText(const std::string& text) {
  PVOID pv = nullptr;
  EXPECT_EQ(DosAllocMem(&pv, static_cast<ULONG>(text.size() + 1), PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
  std::memcpy(pv, text.c_str(), text.size() + 1);
  return static_cast<char*>(pv);
}

inline std::string ini() {
  return "[Workbench]\nDrive=W\nTempDrive=T\nEdition=5\nWorkingDir=W:\\WORK\\\n"
         "\n[Drives]\nD=DATA\n"
         "\n[Class Container]\nExtension=CNR\nDirectories=W:\\CNR\nOpenAction=1\n"
         "\n[Class Notebook]\nExtension=NBK\nDirectories=W:\\NBK\nListed=0\nGetFile=0\n"
         "\n[Class Menu]\nExtension=MNU\nDirectories=W:\\CNR\nSelectable=0\n"
         "\n[Class Panel]\nExtension=PANL\nDirectories=W:\\PNL\nDataSource=1\n"
         "\n[Extensions]\nBMP=W:\\IMG\n";
}

class SelectorTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override {
    open(ini());
    for (const char* dir : {"NBK", "PNL", "IMG", "OTHER/DEEP"}) std::filesystem::create_directories(hostFolder() / dir);
    for (const char* file :
         {"W:\\WORK\\WORK.CNR", "W:\\NBK\\BOOK.NBK", "W:\\CNR\\M.MNU", "W:\\PNL\\P.PANL", "W:\\IMG\\A.BMP"})
      ASSERT_EQ(pm::dos::writeFileBytes(file, "x"), NO_ERROR);
    ASSERT_TRUE(zttest::writeObject("W:\\OTHER\\OUTSIDE.CNR", {}));
  }
  void TearDown() override {
    pm::failAllocations(0, 0);
    dlgtest::DialogTest::TearDown();
  }

  static char* arenaText(const std::string& text) { return seltest::arenaText(text); }
};

}  // namespace seltest
