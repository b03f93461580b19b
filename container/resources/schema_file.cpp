// Writes ZTCNR's record-schema resource (the descriptors of the eleven
// records of a container object file) to a file, for RCDATA 1 of the
// resource script.
//
//   ztcnr_schema OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>

#include "records/schema_container.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::cerr << "usage: ztcnr_schema OUTPUT\n";
    return 2;
  }
  const std::vector<std::byte> blob = ztrec::containerSchemaBlob();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
  out.close();
  if (!out) {
    std::cerr << "ztcnr_schema: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
