// Shared helpers of the record store tests: a scratch folder, platform paths
// for it, and zero-filled records of the common types.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbl.h"
#include "records/records.h"
#include "records/schema_container.h"
#include "records/schema_notebook.h"

namespace storetest {

namespace fs = std::filesystem;

// The platform path ("C:\...") of a host path; drive C is the host root.
inline std::string platformPath(const fs::path& host) {
  // Only the separators change and the drive is put in front, so the host path /tmp/a.cnr becomes
  // C:\tmp\a.cnr. The path should be absolute, since its leading slash becomes the root of the
  // drive.
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "C:" + s;
}

// A file that cannot be opened gives an empty vector, the same as a zero-byte file, so a test that
// needs the difference has to ask fs::exists.
inline std::vector<char> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held; an empty vector leaves a zero-byte file behind.
inline void writeBytes(const fs::path& p, const std::vector<char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a fresh folder and owns the handles opened through open(). A test that calls
// dblOpen itself must also call dblClose itself.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("dbltest-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Also reached after a failed ASSERT, so handles a test had no chance to close are closed
    // before their files are removed.
    for (DBLHANDLE h : open_) dblClose(h);
    fs::remove_all(dir_);
  }

  fs::path host(const std::string& name) const { return dir_ / name; }
  std::string path(const std::string& name) const { return platformPath(host(name)); }

  // Opens a file and closes it at the end of the test.
  DBLHANDLE open(const std::string& name, ULONG mode) {
    DBLHANDLE h = dblOpen(path(name).c_str(), mode, 0);
    if (h) open_.push_back(h);
    return h;
  }
  void close(DBLHANDLE h) {
    // Forgotten before it is closed, or TearDown would close the same handle a second time.
    std::erase(open_, h);
    EXPECT_NE(dblClose(h), 0u);
  }

  // A new container-schema file with a written header.
  DBLHANDLE newFile(const std::string& name, ObjHead& head, const char* description = "object") {
    // Create mode starts an empty file, so calling this again with a used name replaces the old
    // file.
    DBLHANDLE h = open(name, DBL_MODE_CREATE);
    EXPECT_NE(h, 0u);
    const auto schema = ztrec::containerSchemaBlob();
    EXPECT_EQ(dblAttachSchemaData(schema.data(), schema.size(), h), 0u);
    // Zeroes the list heads too, which is how an empty list looks. After dblWriteHeader the
    // caller's buffer names the stored header and can own lists.
    std::memset(&head, 0, sizeof head);
    head.nType = ZT_TYPE_OBJHEAD;
    head.lRecID = 1;
    ztSetField(head.szDescription, description);
    EXPECT_NE(dblWriteHeader(h, &head, sizeof head), 0u);
    return h;
  }

  fs::path dir_;
  std::vector<DBLHANDLE> open_;
};

// The result names nothing in the store until it has been appended; before that, updating it or
// appending to its lists is refused.
inline Step makeStep(LONG id, const char* label) {
  Step s;
  std::memset(&s, 0, sizeof s);
  s.nType = ZT_TYPE_STEP;
  s.lRecID = id;
  s.cContainment = 'I';
  ztSetField(s.szLabel, label);
  return s;
}

inline Process makeProcess(LONG id, const char* description) {
  Process p;
  std::memset(&p, 0, sizeof p);
  p.nType = ZT_TYPE_PROCESS;
  p.lRecID = id;
  ztSetField(p.szDescription, description);
  return p;
}

inline Browser makeBrowser(LONG id, const char* message, SHORT messageType = 0) {
  Browser b;
  std::memset(&b, 0, sizeof b);
  b.nType = ZT_TYPE_BROWSER;
  b.lRecID = id;
  b.nMessageType = messageType;
  ztSetField(b.szMessage, message);
  return b;
}

// The store's calls name a list by the byte offset of its head inside the owner, so an offset is
// valid only with a record of its own type.
inline constexpr USHORT kHeadChildren = offsetof(ObjHead, lChildList);
inline constexpr USHORT kStepChildren = offsetof(Step, lChildList);
inline constexpr USHORT kProcessChildren = offsetof(Process, lChildList);
inline constexpr USHORT kBrowserChildren = offsetof(Browser, lChildList);

// Labels of the Steps of a list, in list order.
inline std::vector<std::string> stepLabels(const void* owner, USHORT list) {
  std::vector<std::string> labels;
  Step s;
  for (DBLCURSOR c = dblFirst(owner, list); c != 0;) {
    // The list may hold nothing but Steps, as the buffer has the size of one. A zero cursor means
    // the end or an error, and both end the result here, so a failed read shows up as missing
    // labels.
    c = dblNext(&s, sizeof s, c);
    if (c == 0) break;
    labels.emplace_back(ztFieldText(s.szLabel));
  }
  return labels;
}

}  // namespace storetest
