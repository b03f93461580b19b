// Writes its arguments (one per line, "arg:" before each), its working
// directory, the drive map it was given and where it finds itself through
// that map to the file named by ZT_ECHO_FILE, then exits with the code in
// ZT_ECHO_EXIT (0 when unset).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pm/dos.h"

int main(int argc, char** argv) {
  const char* out = std::getenv("ZT_ECHO_FILE");
  if (out == nullptr) return 2;
  std::ofstream file(out);
  for (int i = 1; i < argc; ++i) file << "arg:" << argv[i] << '\n';
  file << "cwd:" << std::filesystem::current_path().string() << '\n';
  std::string map = std::getenv("ZT_DRIVE_MAP") ? std::getenv("ZT_DRIVE_MAP") : "";
  for (char& c : map)
    if (c == '\n') c = '|';
  file << "drives:" << map << '\n';
  ULONG disk = 0, present = 0;
  DosQueryCurrentDisk(&disk, &present);
  file << "here:" << pm::dos::qualify(".").value_or("?") << " present:" << present << '\n';
  const char* code = std::getenv("ZT_ECHO_EXIT");
  return code ? std::atoi(code) : 0;
}
