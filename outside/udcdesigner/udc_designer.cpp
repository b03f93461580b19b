// ZTUDC: keeps the code of user-code objects in their object files.
#include "udc.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "dbl.h"
#include "objdesigner.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "records/records.h"
#include "records/schema.h"
#include "zts.h"

namespace {

const std::vector<std::byte>& schemaBlob() {
  static const std::vector<std::byte> blob = [] {
    const ztrec::RecordDesc* records[] = {&ztrec::kObjHeadDesc, &ztrec::kStepDesc, &ztrec::kProcessDesc,
                                          &ztrec::kBrowserDesc, &objdsn::kUdcTextDesc};
    return ztrec::buildSchemaBlob(records);
  }();
  return blob;
}

using objdsn::OpenObject;

bool attachSchema(DBLHANDLE file) {
  const auto& blob = schemaBlob();
  return dblAttachSchemaData(blob.data(), blob.size(), file) == 0;
}

// A user-code object keeps nothing but its code: no main record, and only
// pieces of text in its code list. A file of another class is never written.
bool isUserCodeObject(const ObjHead& head) {
  if (dblFirst(&head, offsetof(ObjHead, lChildList)) != 0) return false;
  TextPiece piece{};
  for (DBLCURSOR cursor = dblFirst(&head, objdsn::kTextList); cursor;) {
    cursor = dblNext(&piece, sizeof piece, cursor);
    if (!cursor) return dblLastError() == DBL_OK;
    if (piece.nType != UDC_TYPE_TEXT) return false;
  }
  return dblLastError() == DBL_OK;
}

// The code last read from each object file, with the file's stamp taken
// before that read. A refresh stores the block of every use of an object,
// mostly the code the object holds already: while the file's stamp is the
// same (and was settled when taken), the answer "unchanged" needs no open.
// Entries are found by the full platform path and hold the host file it
// named then, valid while the path's drive shows the same folder.
class KnownCode {
 public:
  static KnownCode& instance() {
    static KnownCode known;
    return known;
  }
  // The host file of a full platform path, from an entry when it is known.
  std::optional<std::filesystem::path> hostFile(const std::string& path) {
    const auto root = driveRootOf(path);
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(path);
      if (root && it != entries_.end() && it->second.root == *root) return it->second.host;
    }
    return pm::dos::hostPath(path);
  }
  bool holds(const std::string& path, const std::filesystem::path& host, const pm::dos::FileStamp& stamp,
             std::string_view code) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    return it != entries_.end() && it->second.host == host && it->second.stamp == stamp && it->second.code == code;
  }
  void remember(const std::string& path, const std::filesystem::path& host, const pm::dos::FileStamp& stamp,
                std::string code) {
    const auto root = driveRootOf(path);
    std::lock_guard lock(mutex_);
    constexpr size_t kMaxEntries = 4096;
    if (entries_.size() >= kMaxEntries) entries_.clear();
    if (root && stamp.settled())
      entries_[path] = Entry{*root, host, stamp, std::move(code)};
    else
      entries_.erase(path);
  }
  void forget(const std::string& path) {
    std::lock_guard lock(mutex_);
    entries_.erase(path);
  }

 private:
  struct Entry {
    std::filesystem::path root;
    std::filesystem::path host;
    pm::dos::FileStamp stamp;
    std::string code;
  };
  // Only a full path ("W:\...") names the same file wherever the current directory is.
  static std::optional<std::filesystem::path> driveRootOf(const std::string& path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::nullopt;
    return pm::dos::driveRoot(path[0]);
  }
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace

ZTEXPORT LONG ztUdcStoreCode(PCSZ pszCode, PCSZ pszObjectFile) try {
  if (!pszCode || !pszObjectFile) return -1;
  KnownCode& known = KnownCode::instance();
  const std::string path(pszObjectFile);
  const auto host = known.hostFile(path);
  const auto stamp = host ? pm::dos::stampOf(*host) : std::nullopt;
  if (stamp && known.holds(path, *host, *stamp, pszCode)) return 0;
  // Unchanged code costs a read, not a rewrite of the file.
  if (auto stored = udc::readCode(pszObjectFile); stored && *stored == pszCode) {
    if (stamp) known.remember(path, *host, *stamp, std::move(*stored));
    return 0;
  }
  known.forget(path);
  OpenObject file(pszObjectFile, DBL_MODE_EXISTING);
  if (!file.handle()) return -1;
  ObjHead head{};
  if (!dblReadHeader(&head, sizeof head, file.handle())) return -1;
  if (!isUserCodeObject(head)) return -3;
  if (!attachSchema(file.handle())) return -1;
  if (!objdsn::writeText(head, UDC_TYPE_TEXT, pszCode)) return -2;
  return file.close() ? 0 : -2;
} catch (...) {
  return -1;
}

std::optional<std::string> udc::readCode(const std::string& objectFile) {
  OpenObject file(objectFile.c_str(), DBL_MODE_READONLY);
  if (!file.handle()) return std::nullopt;
  ObjHead head{};
  if (!dblReadHeader(&head, sizeof head, file.handle())) return std::nullopt;
  return objdsn::readText(head, UDC_TYPE_TEXT);
}

ZTEXPORT LONG ztUdcQueryCode(PCSZ pszObjectFile, PSZ pszOut, ULONG cbOut) try {
  if (!pszObjectFile) return -1;
  auto code = udc::readCode(pszObjectFile);
  if (!code) return -1;
  if (pszOut && cbOut > code->size()) std::memcpy(pszOut, code->c_str(), code->size() + 1);
  return static_cast<LONG>(code->size());
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztUdcCreateObject(PCSZ pszObjectFile, PCSZ pszDescription, PCSZ pszCode) try {
  if (!pszObjectFile) return -1;
  OpenObject file(pszObjectFile, DBL_MODE_CREATE);
  if (!file.handle() || !attachSchema(file.handle())) return -1;
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  head.lRecID = static_cast<LONG>(ztsNewRecordId());
  ztSetField(head.szStructureVersion, "1.000.000");
  ztSetField(head.szDescription, pszDescription ? pszDescription : "");
  if (!dblWriteHeader(file.handle(), &head, sizeof head)) return -1;
  if (!objdsn::writeText(head, UDC_TYPE_TEXT, pszCode ? pszCode : "")) return -1;
  return file.close() ? 0 : -1;
} catch (...) {
  return -1;
}

namespace {

// Entry 1: the designer window, with the code as its text.
void invokeUdcDesigner(void* pLaunchBlock) { objdsn::invokeDesigner(pLaunchBlock, {"ZTUDC", UDC_TYPE_TEXT}); }

}  // namespace

ZT_MODULE_EXPORTS(::pm::modules::ExportEntry{"invokeUdcDesigner", 1, reinterpret_cast<void*>(&invokeUdcDesigner)},
                  ::pm::modules::ExportEntry{"ztBuildChildTree", 4, reinterpret_cast<void*>(&objdsn::buildChildTree)},
                  ZT_ENTRY(ztUdcStoreCode, 5), ZT_ENTRY(ztUdcQueryCode, 6), ZT_ENTRY(ztUdcCreateObject, 7))

// The designer window's resources and RCDATA 1, the record schema of
// user-code objects.
extern "C" __attribute__((visibility("default"))) const pm::modules::ResourceData* ztModuleResourceData_v1() {
  static const std::vector<std::byte> blob = objdsn::moduleResources(schemaBlob());
  static const pm::modules::ResourceData data{pm::modules::kAbiVersion,
                                              reinterpret_cast<const unsigned char*>(blob.data()), blob.size()};
  return &data;
}
