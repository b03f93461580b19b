// schemagen: writes the record-schema resource of a designer library.
//
//   schemagen ZTCNR <output file>
//   schemagen ZTNBK <output file>
//
// The bytes come from the same record descriptions the structs are checked
// against, so the resource and the records cannot drift apart.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "records/schema_container.h"
#include "records/schema_notebook.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: schemagen ZTCNR|ZTNBK <output file>\n";
    return 2;
  }
  const std::string_view library = argv[1];
  std::vector<std::byte> blob;
  if (library == "ZTCNR") {
    blob = ztrec::containerSchemaBlob();
  } else if (library == "ZTNBK") {
    blob = ztrec::notebookSchemaBlob();
  } else {
    std::cerr << "schemagen: unknown library " << library << " (ZTCNR or ZTNBK)\n";
    return 2;
  }
  // Written beside the target and renamed over it, so a failed run never
  // leaves half a file that the build would take as up to date.
  const std::string output = argv[2];
  const std::string partial = output + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    if (!out.flush()) {
      std::cerr << "schemagen: cannot write " << partial << "\n";
      return 1;
    }
  }
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::cerr << "schemagen: cannot rename " << partial << " to " << output << "\n";
    return 1;
  }
  return 0;
}
