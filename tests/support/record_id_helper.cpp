// Hands out record ids in a process of its own: opens the workbench folder
// argv[1] and writes argv[3] ids, one per line, to the file argv[2].
#include <cstdio>
#include <cstdlib>

#include "zts.h"

int main(int argc, char** argv) {
  if (argc != 4 || ztsOpenWorkbench(argv[1]) != 0) return 2;
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) return 3;
  long count = std::strtol(argv[3], nullptr, 10);
  for (long i = 0; i < count; ++i) std::fprintf(out, "%lu\n", static_cast<unsigned long>(ztsNewRecordId()));
  bool ok = std::fclose(out) == 0;
  ztsCloseWorkbench();
  return ok ? 0 : 4;
}
