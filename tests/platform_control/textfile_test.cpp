#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "control_fixture.h"

namespace {

namespace fs = std::filesystem;
using TextFiles = zt_test::ScratchDrives;

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

TEST_F(TextFiles, CrLfIsReadAsLf) {
  put(d() / "Gen" / "Main.mod", "MAIN.CPP\r\nMAIN.HPP\r\nlone\rcr\nLAST");
  std::string text;
  ASSERT_EQ(pm::dos::readTextFile("D:\\GEN\\MAIN.MOD", text), NO_ERROR);
  EXPECT_EQ(text, "MAIN.CPP\nMAIN.HPP\nlone\rcr\nLAST");

  // The stream reads the same, also where a CR LF pair straddles its buffers.
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\r\n";
  put(d() / "Gen" / "big.txt", big);
  File f(pm::dos::openFile("d:\\gen\\BIG.TXT", "r"));
  ASSERT_TRUE(f);
  char line[64];
  int lines = 0;
  while (std::fgets(line, sizeof line, f.get())) {
    ASSERT_EQ(std::string(line), "line " + std::to_string(lines) + "\n");
    ++lines;
  }
  EXPECT_EQ(lines, 3000);

  File raw(pm::dos::openFile("D:\\GEN\\MAIN.MOD", "rb"));
  ASSERT_TRUE(raw);
  char first[11] = {};
  ASSERT_EQ(std::fread(first, 1, 10, raw.get()), 10u);
  EXPECT_EQ(std::string(first), "MAIN.CPP\r\n") << "a binary stream keeps the bytes";
}

TEST_F(TextFiles, TextIsWrittenWithCrLfAndWholeFilesAtomically) {
  File f(pm::dos::openFile("D:\\Dump.txt", "w"));
  ASSERT_TRUE(f);
  std::fputs("one\ntwo\n", f.get());
  f.reset();
  EXPECT_EQ(get(d() / "Dump.txt"), "one\r\ntwo\r\n");

  ASSERT_EQ(pm::dos::writeTextFile("D:\\DUMP.TXT", "a\nb\r\nc"), NO_ERROR);
  EXPECT_EQ(get(d() / "Dump.txt"), "a\r\nb\r\nc") << "an existing CR LF is not doubled; the old name is kept";
  ASSERT_EQ(pm::dos::writeFileBytes("D:\\Bytes.bin", std::string("x\n\0y", 4)), NO_ERROR);
  EXPECT_EQ(get(d() / "Bytes.bin"), std::string("x\n\0y", 4));

  EXPECT_TRUE(pm::dos::fileExists("D:\\dump.TXT"));
  EXPECT_FALSE(pm::dos::fileExists("D:\\none.txt"));
  EXPECT_EQ(pm::dos::fileSize("D:\\DUMP.TXT"), 7u);
  EXPECT_EQ(pm::dos::fileSize("D:\\NONE.TXT"), std::nullopt);

  chmod((d() / "Dump.txt").c_str(), 0444);
  EXPECT_EQ(pm::dos::writeTextFile("D:\\DUMP.TXT", "lost"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(get(d() / "Dump.txt"), "a\r\nb\r\nc");
  EXPECT_EQ(pm::dos::writeTextFile("D:\\NODIR\\X.TXT", "x"), ERROR_PATH_NOT_FOUND);
  std::string text;
  EXPECT_EQ(pm::dos::readTextFile("D:\\NONE.TXT", text), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(pm::dos::openFile("D:\\NONE.TXT", "r"), nullptr);

  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(d())) ++entries;
  EXPECT_EQ(entries, 2);
}

}  // namespace
