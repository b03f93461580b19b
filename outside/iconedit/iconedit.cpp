// iconedit: the icon-editor stand-in that the pickers start as ICONEDIT.EXE.
// It edits nothing: it records how it was started, one line per run, in
// ICONEDIT.LOG of its working directory:
//   iconedit: 0 arguments
//   iconedit: 1 argument: W:\IMAGES\LOGO.BMP
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::string line = "iconedit: " + std::to_string(argc - 1) + (argc == 2 ? " argument" : " arguments");
  for (int i = 1; i < argc; ++i) line += std::string(i == 1 ? ": " : " | ") + argv[i];
  std::ofstream log("ICONEDIT.LOG", std::ios::app);
  log << line << '\n';
  if (!log) {
    std::cerr << "iconedit: cannot write ICONEDIT.LOG\n";
    return 1;
  }
  std::cout << line << '\n';
  return 0;
}
