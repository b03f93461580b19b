// Test object files: what an object uses, described by a spec, turned into a
// tree of records and stored by the one object-file writer.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "objfile/objfile.h"
#include "records/records.h"

namespace zttest {

// What a Step names: an external object by its file, or an internal one
// with its children.
struct StepSpec {
  char containment = 'E';
  std::string className = "Test";
  std::string file;  // external: the file name
  std::string description;
  std::vector<StepSpec> children;  // internal: the Steps of its lChildList
};

// A link: a process object by file name, or a pseudo process whose first
// Step names the object (a pseudo process may hold no Step). A link that is
// not present is an empty list.
struct LinkSpec {
  std::string processFile;
  std::vector<StepSpec> steps;
  bool present = true;
};

struct ObjectSpec {
  std::string description;
  std::string author;
  SHORT incomplete = 0;
  std::vector<StepSpec> children;   // lChildList
  std::vector<StepSpec> leaves;     // lWorklist1
  std::vector<LinkSpec> messages;   // lEditList: one Browser per link (an empty link = no Process)
  std::vector<LinkSpec> link;       // lPasteList: at most one
  std::vector<std::string> listed;  // lReservedList: Steps named only by file name
  std::string icon;                 // szReserved
};

// The schema resource of the four records every object file shares.
std::vector<std::byte> commonSchema();

// The records of an object spec: the header with every list under it. The
// header is record 1, the records under it are numbered from 101 in the
// order they are met, depth first.
ztrec::ObjFile objectFile(const ObjectSpec& spec);

// Stores an object file through the one writer, with the given schema
// resources attached; throws std::runtime_error naming the path and the
// reason when it fails.
void storeObject(const std::string& path, const ztrec::ObjFile& object,
                 const std::vector<std::vector<std::byte>>& schemas = {});

// Writes the object file of a spec at a platform path (with the common
// schema); false on any store failure.
bool writeObject(const std::string& path, const ObjectSpec& spec);

}  // namespace zttest
