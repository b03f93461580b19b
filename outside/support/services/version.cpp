// The version record of the project's libraries: reading it from a program
// file and turning it into text.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "pm/text.h"
#include "workbench.h"
#include "zts_version.h"

namespace {

bool isHostPath(std::string_view file) { return file.starts_with("/"); }

// "libZTCOMMON.so", "C:\BUILD\libZTCOMMON.so" or "X:\BIN\ZTCOMMON.DLL" -> "ZTCOMMON".
std::string moduleNameOf(std::string_view file) {
  // A host path is cut only at "/", while a platform path is also cut at the drive colon, so
  // "C:ZTCOMMON.DLL" gives "ZTCOMMON.DLL".
  auto slash = file.find_last_of(isHostPath(file) ? "/" : "\\/:");
  std::string name(slash == std::string_view::npos ? file : file.substr(slash + 1));
  // A library's host file may also be seen through a drive ("C:\...\libX.so").
  std::string upper = pm::text::upper(name);
  // The upper-case copy serves only the comparison; the cuts are made in the original, which keeps
  // its case. "LIB" goes only together with ".SO", so "LIBX.DLL" becomes "LIBX".
  if (upper.ends_with(".SO")) {
    name.erase(name.size() - 3);
    if (upper.starts_with("LIB")) name.erase(0, 3);
  } else if (upper.ends_with(".DLL")) {
    name.erase(name.size() - 4);
  }
  return name;
}

std::optional<std::filesystem::path> hostFileOf(std::string_view file) {
  if (isHostPath(file)) return std::filesystem::path(file);
  return pm::dos::hostPath(file);
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // An error, such as a missing file, gives false and so counts as a different file.
  return std::filesystem::equivalent(a, b, ec);
}

LONG copyRecord(HMODULE hmod, ZtsVersionRecord* pRecord) {
  auto bytes = pm::res::loadData(hmod, RT_RCDATA, ZT_VERSION_RESOURCE);
  // The exact size is demanded before the copy, so memcpy stays inside the resource. The caller's
  // record is written only once signature and record size match too.
  if (!bytes || bytes->size() != sizeof(ZtsVersionRecord)) return ZTS_VERSION_NONE;
  ZtsVersionRecord record;
  std::memcpy(&record, bytes->data(), sizeof record);
  if (std::memcmp(record.achSignature, "ZTVR", 4) != 0 || record.usRecordSize != sizeof record) return ZTS_VERSION_NONE;
  *pRecord = record;
  return ZTS_VERSION_OK;
}

}  // namespace

ZTEXPORT LONG ztsReadFileVersion(PCSZ pszFileName, ZtsVersionRecord* pRecord) try {
  if (!pszFileName || !*pszFileName || !pRecord) return ZTS_VERSION_BAD_ARGUMENT;
  std::string_view file = pszFileName;
  std::string program = pm::dos::programPath();
  // The running program is not looked up as a library; its record is read from its own resources
  // through NULLHANDLE.
  if (!program.empty() && pm::text::equalsNoCase(program, file)) return copyRecord(NULLHANDLE, pRecord);

  std::string name = moduleNameOf(file);
  auto library = pm::modules::libraryFileFor(name);
  auto given = hostFileOf(file);
  // The module is opened below by name alone, so the name must lead to the very file the caller
  // gave; otherwise the record of another copy would be reported.
  if (!library || !given || !sameFile(*library, *given)) return ZTS_VERSION_NO_FILE;

  HMODULE hmod = NULLHANDLE;
  // A module that is already loaded is only queried, so there is no load to undo here, unlike
  // below.
  if (DosQueryModuleHandle(name.c_str(), &hmod) == NO_ERROR) return copyRecord(hmod, pRecord);
  if (DosLoadModule(nullptr, 0, name.c_str(), &hmod) != NO_ERROR) return ZTS_VERSION_NO_FILE;
  LONG rc = copyRecord(hmod, pRecord);
  DosFreeModule(hmod);
  return rc;
} catch (...) {
  return ZTS_VERSION_NO_FILE;
}

ZTEXPORT LONG ztsFormatVersion(const ZtsVersionRecord* pRecord, PSZ pszOut, ULONG cbOut) try {
  if (!pszOut || cbOut == 0) return -1;
  pszOut[0] = '\0';
  if (!pRecord || std::memcmp(pRecord->achSignature, "ZTVR", 4) != 0 ||
      pRecord->usRecordSize != sizeof(ZtsVersionRecord))
    return -1;
  int n = std::snprintf(pszOut, cbOut, "%u.%u.%u", pRecord->usMajor, pRecord->usMinor, pRecord->usPatch);
  // snprintf returns the length the whole text needs: "10.2.15" has 7 characters and needs cbOut
  // of at least 8. A cut version would mislead, so the output is emptied instead.
  if (n < 0 || static_cast<ULONG>(n) >= cbOut) {
    pszOut[0] = '\0';
    return -1;
  }
  return n;
} catch (...) {
  return -1;
}
