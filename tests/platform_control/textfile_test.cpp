/*
 * Checks text and binary file access by platform path: CR LF becomes LF on reading, LF becomes CR
 * LF on writing, and binary access changes nothing. Whole-file calls and stdio streams from
 * openFile must agree, so the same rules are tried through both, with pairs placed where a
 * stream's buffers meet. The last test covers writing, file queries, error numbers and what
 * remains in the folder afterwards.
 */
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "control_fixture.h"

namespace {

namespace fs = std::filesystem;
using TextFiles = zt_test::ScratchDrives;

// unique_ptr does not call its deleter on null, so a File holding a failed openFile is destroyed
// without reaching fclose.
struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

TEST_F(TextFiles, CrLfIsReadAsLf) {
  // Only a CR directly before an LF is dropped; the one in "lone\rcr" is data and stays.
  put(d() / "Gen" / "Main.mod", "MAIN.CPP\r\nMAIN.HPP\r\nlone\rcr\nLAST");
  std::string text;
  ASSERT_EQ(pm::dos::readTextFile("D:\\GEN\\MAIN.MOD", text), NO_ERROR);
  EXPECT_EQ(text, "MAIN.CPP\nMAIN.HPP\nlone\rcr\nLAST");

  // The stream reads the same, also where a CR LF pair straddles its buffers.
  std::string big;
  // Lines grow from 8 to 11 bytes as the number gains digits, so the pairs fall at shifting
  // offsets.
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
  // One byte more than is read, left zero to end the string.
  char first[11] = {};
  ASSERT_EQ(std::fread(first, 1, 10, raw.get()), 10u);
  EXPECT_EQ(std::string(first), "MAIN.CPP\r\n") << "a binary stream keeps the bytes";
}

// The stream folds its input in chunks of 64 KB: a CR LF pair, a lone CR
// or a CR ending the file on a chunk's last byte reads as it would anywhere.
TEST_F(TextFiles, StreamFoldsAlikeAcrossItsChunks) {
  constexpr std::size_t kChunk = 1 << 16;
  struct Case {
    const char* name;
    std::string tail;  // placed so that its first byte is a chunk's last
  };
  const Case cases[] = {{"pair", "\r\nnext\r\n"},
                        {"lone CR", "\rx\r\n"},
                        {"CR CR LF", "\r\r\nend"},
                        {"final CR", "\r"},
                        {"final pair", "\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 65535 filler bytes put the first byte of the tail at offset 65535, the last of the first
    // chunk.
    std::string bytes(kChunk - 1, 'a');
    for (std::size_t i = 100; i < bytes.size(); i += 100) bytes[i] = '\n';
    bytes += c.tail;
    put(d() / "Gen" / "chunk.txt", bytes);
    File f(pm::dos::openFile("D:\\GEN\\CHUNK.TXT", "r"));
    ASSERT_TRUE(f);
    std::string read;
    // 777 does not divide 65536: after 84 full reads 268 bytes of the chunk remain, so a read has
    // to cross the boundary.
    char piece[777];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f.get())) > 0;) read.append(piece, n);
    // Folding the whole text at once knows no chunks, which makes it the measure for the stream.
    EXPECT_EQ(read, pm::dos::foldCrLf(bytes));
  }
}

TEST_F(TextFiles, TextIsWrittenWithCrLfAndWholeFilesAtomically) {
  File f(pm::dos::openFile("D:\\Dump.txt", "w"));
  ASSERT_TRUE(f);
  std::fputs("one\ntwo\n", f.get());
  // Closes the stream, which writes out what is still buffered, before the file is read.
  f.reset();
  EXPECT_EQ(get(d() / "Dump.txt"), "one\r\ntwo\r\n");

  ASSERT_EQ(pm::dos::writeTextFile("D:\\DUMP.TXT", "a\nb\r\nc"), NO_ERROR);
  EXPECT_EQ(get(d() / "Dump.txt"), "a\r\nb\r\nc") << "an existing CR LF is not doubled; the old name is kept";
  // The length is given because the bytes contain a NUL, where a plain literal would end.
  ASSERT_EQ(pm::dos::writeFileBytes("D:\\Bytes.bin", std::string("x\n\0y", 4)), NO_ERROR);
  EXPECT_EQ(get(d() / "Bytes.bin"), std::string("x\n\0y", 4));

  EXPECT_TRUE(pm::dos::fileExists("D:\\dump.TXT"));
  EXPECT_FALSE(pm::dos::fileExists("D:\\none.txt"));
  // Three letters and two CR LF pairs, the size on disk and not that of the text passed in.
  EXPECT_EQ(pm::dos::fileSize("D:\\DUMP.TXT"), 7u);
  EXPECT_EQ(pm::dos::fileSize("D:\\NONE.TXT"), std::nullopt);

  chmod((d() / "Dump.txt").c_str(), 0444);
  // Replacing a file through a rename needs only a writable folder, so the file's own read-only
  // mode has to be respected separately.
  EXPECT_EQ(pm::dos::writeTextFile("D:\\DUMP.TXT", "lost"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(get(d() / "Dump.txt"), "a\r\nb\r\nc");
  EXPECT_EQ(pm::dos::writeTextFile("D:\\NODIR\\X.TXT", "x"), ERROR_PATH_NOT_FOUND);
  std::string text;
  EXPECT_EQ(pm::dos::readTextFile("D:\\NONE.TXT", text), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(pm::dos::openFile("D:\\NONE.TXT", "r"), nullptr);

  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(d())) ++entries;
  // Dump.txt and Bytes.bin. The refused writes must not have added anything either.
  EXPECT_EQ(entries, 2);
}

}  // namespace
