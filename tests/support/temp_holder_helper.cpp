// Stands for a workbench that is killed in the middle of a save: opens the
// workbench folder argv[1] (which makes its private temporary folder), takes
// the locked copy a save writes beside the object file in the host folder
// argv[2], writes both paths to argv[3] and waits to be killed.
#include <unistd.h>

#include <fstream>

#include "pm/dos.h"
#include "pm/host_temp.h"
#include "zts.h"

int main(int argc, char** argv) {
  if (argc != 4 || ztsOpenWorkbench(argv[1]) != 0) return 2;
  auto tempFolder = pm::dos::hostPath("T:\\");
  auto copy = pm::host::makeLockedFile(argv[2], ".dblcopy-");
  if (!tempFolder || !copy) return 3;
  const std::string ready = std::string(argv[3]) + ".new";
  std::ofstream(ready) << tempFolder->string() << "\n" << copy->path.string() << "\n";
  if (::rename(ready.c_str(), argv[3]) != 0) return 4;
  for (;;) ::pause();
}
