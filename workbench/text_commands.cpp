// export, import and check: object files as text and their records.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "command_support.h"
#include "commands.h"
#include "dbl.h"
#include "object_paths.h"
#include "object_text.h"
#include "objfile/objfile.h"
#include "pm/dos.h"
#include "pm/resources.h"
#include "records/records.h"

namespace wb {
namespace {

// ---- files as text --------------------------------------------------------------

std::string tooLong(const std::string& argument) {
  return argument + ": the text is longer than the " + std::to_string(kMaxTextBytes) + " bytes an object text may hold";
}

// Reads at most kMaxTextBytes and one byte more, so that a text beyond the
// cap is refused without being held whole.
std::optional<std::string> readBounded(std::istream& in, const std::string& argument, std::string* reason) {
  std::string text;
  char chunk[65536];
  // The last read usually comes up short and sets the stream's fail state, yet gcount() still
  // tells how much arrived. A 70000-byte input gives 65536 bytes, then 4464, then 0, which ends
  // the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    // The test follows the append, so text can run past the cap by up to one chunk before it is
    // refused.
    if (text.size() > kMaxTextBytes) {
      *reason = tooLong(argument);
      return std::nullopt;
    }
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error ends up here.
  if (in.bad()) {
    *reason = argument + ": cannot read the file";
    return std::nullopt;
  }
  return text;
}

// The argument names one of three sources: "-" is standard input, a platform path is mapped to a
// host path first, and the rest is taken as a host path.
std::optional<std::string> readText(const std::string& argument, std::string* reason) {
  if (argument == "-") return readBounded(std::cin, argument, reason);
  std::optional<std::filesystem::path> host;
  if (looksLikePlatformPath(argument))
    host = pm::dos::hostPath(argument);
  else
    host = std::filesystem::path(argument);
  std::error_code ec;
  // Directories and missing files are turned away before opening, since opening a directory as a
  // stream can succeed on some hosts. The error_code form keeps the test from throwing.
  if (!host || !std::filesystem::is_regular_file(*host, ec)) {
    *reason = argument + ": cannot read the file";
    return std::nullopt;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    *reason = argument + ": cannot read the file";
    return std::nullopt;
  }
  return readBounded(in, argument, reason);
}

// "-" has no special meaning here, unlike in readText(); runExport() deals with standard output
// before it calls this.
bool writeText(const std::string& argument, const std::string& text, std::string* reason) {
  if (looksLikePlatformPath(argument)) {
    if (pm::dos::writeFileBytes(argument, text) == NO_ERROR) return true;
  } else if (pm::dos::writeHostFileAtomically(argument, text) == NO_ERROR) {
    return true;
  }
  *reason = argument + ": cannot write the file";
  return false;
}

}  // namespace

// An unknown extension, a class without a module and a module without the resource are not errors:
// they give the Layouts as constructed. nullopt, with the reason set, is for an unreadable class
// table, a module that does not load or a malformed schema.
std::optional<Layouts> layoutsForObject(const std::string& platformPath, std::string* reason) {
  Layouts layouts;
  const std::string extension = extensionOf(platformPath);
  const LONG index = extension.empty() ? -1 : ztsClassIndexByExtension(extension.c_str());
  if (index < 0) return layouts;
  PZTSSYSINFO pSysInfo = nullptr;
  // A failed call is turned into a null pointer, so the single test below covers both a failure
  // and a missing table.
  ArenaCopy<ZtsSystemInfo> sysInfo(ztsGetSystemInfo(1, &pSysInfo) == 0 ? pSysInfo : nullptr);
  if (!sysInfo) {
    *reason = "cannot read the class table";
    return std::nullopt;
  }
  // The index from ztsClassIndexByExtension is used on this table as it is, so both must number
  // the classes alike.
  const ZtsClassEntry& entry = sysInfo->pClassTable.get()[index];
  const std::string moduleName(ztFieldText(entry.szModuleName));
  if (moduleName.empty()) return layouts;
  auto module = Module::load(moduleName, reason);
  if (!module) return std::nullopt;
  ULONG cb = 0;
  PVOID pb = nullptr;
  if (DosQueryResourceSize(module->handle(), RT_RCDATA, 1, &cb) != NO_ERROR ||
      DosGetResource(module->handle(), RT_RCDATA, 1, &pb) != NO_ERROR)
    return layouts;  // a designer without a record schema of its own
  std::string why;
  const bool added = layouts.addSchema(std::span(static_cast<const std::byte*>(pb), cb), &why);
  // The resource is freed before the outcome is tested, so the success and failure paths both
  // release it. The schemas are read again later through layouts.schemas(), so Layouts must not
  // depend on this memory.
  DosFreeResource(pb);
  if (!added) {
    *reason = "the record schema of " + moduleName + " is malformed: " + why;
    return std::nullopt;
  }
  return layouts;
}

namespace {

// The spans only point into the schema blobs, so layouts has to stay alive and unchanged while
// they are in use.
std::vector<std::span<const std::byte>> schemaSpans(const Layouts& layouts) {
  std::vector<std::span<const std::byte>> spans;
  for (const auto& blob : layouts.schemas()) spans.emplace_back(blob);
  return spans;
}

// An existing object file that the record store accepts, with its layouts
// and its records.
struct LoadedObject {
  std::string path;
  Layouts layouts;
  ztrec::ObjFile records;
};

std::string checkResultText(LONG rc) {
  if (rc == DBL_CHECK_NOT_DBL) return "not an object file, or a damaged one";
  return "cannot be read (error " + std::to_string(rc) + ")";
}

// How much of the store's own check an object is given before its records
// are read: `check` asks for the full one; other reads find damage as they go.
enum class StoreCheck { None, Full };

// The layouts are settled before the records, because the records are read with the schemas they
// hold. Each step that fails leaves its text in reason and ends the load.
std::optional<LoadedObject> loadObject(const std::string& argument, StoreCheck storeCheck, std::string* reason) {
  auto path = existingObject(argument, reason);
  if (!path) return std::nullopt;
  if (storeCheck == StoreCheck::Full) {
    // Running the store's check first means a damaged file is reported before a designer module is
    // loaded for it.
    const LONG rc = dblCheckFile(path->c_str());
    if (rc != DBL_CHECK_VALID) {
      *reason = *path + ": " + checkResultText(rc);
      return std::nullopt;
    }
  }
  auto layouts = layoutsForObject(*path, reason);
  if (!layouts) return std::nullopt;
  auto spans = schemaSpans(*layouts);
  std::string why;
  // The read accounts for every record of the file: a lost or repeated
  // record is a damaged file, never a smaller object.
  auto records = ztrec::readObjectFile(*path, spans, &why);
  // Messages with one of these two openings already say what is wrong with the file and are passed
  // on as they are; others get a prefix. The match is on wording, so a change to those texts in
  // the record reader changes the output here.
  if (!records) {
    *reason = *path + ": " +
              (why.starts_with("not an object file") || why.starts_with("the file is damaged")
                   ? why
                   : "cannot read the records: " + why);
    return std::nullopt;
  }
  // spans points into layouts, so the move comes after their last use.
  return LoadedObject{*path, std::move(*layouts), std::move(*records)};
}

}  // namespace

int runExport(Host&, const std::string& object, const std::string& outputFile, Streams io) {
  std::string reason;
  auto loaded = loadObject(object, StoreCheck::None, &reason);
  if (!loaded) return fail(io, reason);
  auto text = objectToText(loaded->records, loaded->layouts, &reason);
  if (!text) return fail(io, loaded->path + ": " + reason);
  // The text goes out without an added newline, so the stream receives the same content as a file
  // would.
  if (outputFile.empty() || outputFile == "-") {
    io.out << *text;
    return kExitOk;
  }
  if (!writeText(outputFile, *text, &reason)) return fail(io, reason);
  return kExitOk;
}

// The text is read and parsed in full before a file is created here, so a mistake in it ends the
// import early. This function changes the object's content through dblCopyFile alone, as its last
// step before the report.
int runImport(Host& host, const std::string& textFile, const std::string& object, Streams io) {
  std::string reason;
  auto text = readText(textFile, &reason);
  if (!text) return fail(io, reason);
  auto path = fileToWrite(object, &reason);
  if (!path) return fail(io, reason);
  auto layouts = layoutsForObject(*path, &reason);
  if (!layouts) return fail(io, reason);
  auto records = objectFromText(*text, *layouts, &reason);
  if (!records) return fail(io, textFile + ": " + reason);

  // The records go to a temporary file first, which replaces the object
  // file only when it is complete.
  TempFile temp(host, "." + (extensionOf(*path).empty() ? std::string("OBJ") : extensionOf(*path)));
  if (temp.path().empty()) return fail(io, "cannot create a temporary file");
  auto spans = schemaSpans(*layouts);
  // The spans come from the same layouts that objectFromText() used, so the records are parsed and
  // written under one set of schemas.
  if (!ztrec::writeObjectFile(temp.path(), *records, spans, &reason))
    return fail(io, *path + ": cannot write the records: " + reason);
  // The destination comes first and the source second. The return value only tells that the copy
  // failed; the code shown to the user comes from dblLastError().
  if (dblCopyFile(path->c_str(), temp.path().c_str()) != 0)
    return fail(io, *path + ": cannot write the file (store error " + std::to_string(dblLastError()) + ")");
  const size_t count = recordCount(*records);
  io.out << "imported " << textFile << " into " << *path << " (" << count << (count == 1 ? " record" : " records")
         << ")\n";
  return kExitOk;
}

// The check has two stages: loadObject() tests the file as a whole, then checkRecords() looks at
// the contents of the records. The second stage needs a file that loaded.
int runCheck(Host&, const std::string& object, Streams io) {
  std::string reason;
  auto loaded = loadObject(object, StoreCheck::Full, &reason);
  if (!loaded) return fail(io, reason);
  const auto problems = checkRecords(loaded->records, loaded->layouts);
  // Every problem gets a line of its own before the summary with the count. Problems in the
  // records end with kExitIncomplete, while a file that cannot be loaded takes fail()'s default
  // exit code.
  for (const auto& p : problems) io.err << "workbench: " << loaded->path << ": " << p << "\n";
  if (!problems.empty())
    return fail(io, loaded->path + ": " + std::to_string(problems.size()) + " problem(s) found", kExitIncomplete);
  io.out << loaded->path << ": a valid object file, " << recordCount(loaded->records) << " records\n";
  return kExitOk;
}

}  // namespace wb
