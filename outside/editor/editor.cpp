// editor: the stand-in of the workbench's editor program. It edits nothing:
// it appends how it was started to EDITOR.LOG in the workbench folder (the
// folder named by ZT_WORKBENCH, else the current directory), one line per
// start: the number of arguments, then each argument in brackets.
//
//   2 [W:\CODE\INIT.UDC] [second]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  const char* folder = std::getenv("ZT_WORKBENCH");
  std::filesystem::path log = folder && *folder ? std::filesystem::path(folder) / "EDITOR.LOG" : "EDITOR.LOG";
  std::ofstream out(log, std::ios::app);
  if (!out) {
    std::cerr << "editor: cannot write " << log << "\n";
    return 1;
  }
  out << (argc - 1);
  for (int i = 1; i < argc; ++i) out << " [" << argv[i] << "]";
  out << "\n";
  return out ? 0 : 1;
}
