#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

constexpr std::size_t kBlock = 1 << 20;

// The host's files, read at most `chunk` bytes at a time, so that every
// place in a small file can fall on the end of a read.
class ChunkedReads : public FileSystem {
 public:
  explicit ChunkedReads(std::size_t chunk) : chunk_(chunk) {}
  FileHandle OpenRead(const std::string& name) override { return host_.OpenRead(name); }
  FileHandle Create(const std::string& name) override { return host_.Create(name); }
  FileHandle CreateExclusive(const std::string& name) override { return host_.CreateExclusive(name); }
  FileHandle OpenAppend(const std::string& name) override { return host_.OpenAppend(name); }
  std::string LinkTarget(const std::string& name) override { return host_.LinkTarget(name); }
  void CopyOwnerAndMode(FileHandle file, const std::string& like) override { host_.CopyOwnerAndMode(file, like); }
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override {
    return host_.Read(file, buffer, std::min(n, chunk_));
  }
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    return host_.ReadAt(file, offset, buffer, std::min(n, chunk_));
  }
  void Write(FileHandle file, const char* data, std::size_t n) override { host_.Write(file, data, n); }
  void Sync(FileHandle file) override { host_.Sync(file); }
  void Close(FileHandle file) override { host_.Close(file); }
  void Remove(const std::string& name) override { host_.Remove(name); }
  void Truncate(const std::string& name, std::uint64_t size) override { host_.Truncate(name, size); }
  void Rename(const std::string& from, const std::string& to) override { host_.Rename(from, to); }
  void RenameNoReplace(const std::string& from, const std::string& to) override { host_.RenameNoReplace(from, to); }
  bool IsDirectory(const std::string& name) override { return host_.IsDirectory(name); }
  std::vector<std::string> ListDirectory(const std::string& d) override { return host_.ListDirectory(d); }
  std::optional<FileHandle> CreateUnnamed(const std::string& d) override { return host_.CreateUnnamed(d); }
  void NameUnnamed(FileHandle file, const std::string& name) override { host_.NameUnnamed(file, name); }
  FileHandle CreateHeld(const std::string& name) override { return host_.CreateHeld(name); }
  void RenameHeld(FileHandle file, const std::string& from, const std::string& to) override {
    host_.RenameHeld(file, from, to);
  }
  bool RemoveUnheld(const std::string& name) override { return host_.RemoveUnheld(name); }
  void SyncDirectory() override { host_.SyncDirectory(); }
  void SyncDirectoryOf(const std::string& name) override { host_.SyncDirectoryOf(name); }
  PathFacts Examine(const std::string& name) override { return host_.Examine(name); }
  void LockDirectory() override { host_.LockDirectory(); }
  void UnlockDirectory() override { host_.UnlockDirectory(); }

 private:
  FileSystem& host_ = HostFileSystem();
  std::size_t chunk_;
};

std::vector<std::string> ReadLines(FileSystem& fs, const std::string& contents) {
  WriteFile("KELDO.LOG", contents);
  File file = File::OpenRead(fs, "KELDO.LOG");
  std::vector<std::string> lines;
  {
    LineReader reader(file);
    std::string_view line;
    while (reader.Next(&line)) lines.emplace_back(line);
    // The end stays the end.
    EXPECT_FALSE(reader.Next(&line));
  }
  file.Close();
  return lines;
}

std::vector<std::string> ReadLines(const std::string& contents) { return ReadLines(HostFileSystem(), contents); }

struct LineCase {
  std::string name;
  std::string contents;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineEnds : public ::testing::TestWithParam<LineCase> {
 protected:
  ScopedTempDir dir;
};

TEST_P(LineEnds, SplitTheFileIntoLines) { EXPECT_EQ(ReadLines(GetParam().contents), GetParam().lines); }

// Reads of every size from one byte up give the same lines.
TEST_P(LineEnds, DoNotDependOnWhereReadsEnd) {
  const LineCase& c = GetParam();
  for (std::size_t chunk = 1; chunk <= c.contents.size() + 1; ++chunk) {
    ChunkedReads fs(chunk);
    EXPECT_EQ(ReadLines(fs, c.contents), c.lines) << "reads of " << chunk << " bytes";
  }
}

using Lines = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Files, LineEnds,
    ::testing::Values(
        LineCase{"CarriageReturns", "A\rB\r", Lines{"A", "B"}}, LineCase{"CrLf", "AB\r\nCD\r\n", Lines{"AB", "CD"}},
        LineCase{"LoneLineFeeds", "AB\nCD\n", Lines{"AB", "CD"}},
        LineCase{"MixedEnds", "A\r\nB\nC\rD", Lines{"A", "B", "C", "D"}},
        LineCase{"LfBeforeCr", "A\n\rB", Lines{"A", "", "B"}}, LineCase{"CrCrLf", "A\r\r\nB", Lines{"A", "", "B"}},
        LineCase{"CrLfLf", "A\r\n\nB", Lines{"A", "", "B"}},
        LineCase{"CrNulLfIsTwoLineEnds", std::string("A\r\0\nB", 5), Lines{"A", "", "B"}},
        LineCase{"NulsDropped", std::string("\0A\0B\0\0C\r\n", 9), Lines{"ABC"}},
        LineCase{"NulBeforeCrLf", std::string("AB\0\r\nC", 6), Lines{"AB", "C"}},
        LineCase{"CtrlZIsOrdinary",
                 "A\x1a"
                 "B\r\n\x1a\r\nC",
                 Lines{"A\x1a"
                       "B",
                       "\x1a", "C"}},
        LineCase{"FinalCtrlZIsALine", "A\r\n\x1a", Lines{"A", "\x1a"}}, LineCase{"EmptyFile", "", Lines{}},
        LineCase{"OneLineEnd", "\r\n", Lines{""}}, LineCase{"OneLoneLf", "\n", Lines{""}},
        LineCase{"BlankLines", "\r\n\r\n \r\n", Lines{"", "", " "}},
        LineCase{"NoFinalLineEnd", "A\r\nB", Lines{"A", "B"}}, LineCase{"SingleLineNoEnd", "BEGIN", Lines{"BEGIN"}},
        LineCase{"FinalCr", "A\r", Lines{"A"}}, LineCase{"FinalEmptyLine", "A\r\n\r\n", Lines{"A", ""}},
        LineCase{"OtherControlBytesKept", "\x01\t\x1b\x7f\xff\r\n", Lines{"\x01\t\x1b\x7f\xff"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

class LineReaderBlocks : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(LineReaderBlocks, CrAtTheEndOfABlockAndLfAtTheStartOfTheNext) {
  const std::string first(kBlock - 1, 'x');
  EXPECT_EQ(ReadLines(first + "\r\nNEXT\r\n"), (Lines{first, "NEXT"}));
  // Without the LF the next block's first byte starts the next line.
  EXPECT_EQ(ReadLines(first + "\rNEXT"), (Lines{first, "NEXT"}));
  EXPECT_EQ(ReadLines(first + "\r\r\nNEXT"), (Lines{first, "", "NEXT"}));
  // A file that ends with that CR, or with the LF alone in the next block.
  EXPECT_EQ(ReadLines(first + "\r"), (Lines{first}));
  EXPECT_EQ(ReadLines(first + "\r\n"), (Lines{first}));
}

TEST_F(LineReaderBlocks, LinesThatCrossABlockBoundary) {
  const std::string start(kBlock - 3, 'x');
  EXPECT_EQ(ReadLines(start + "ABCDEF\r\nG"), (Lines{start + "ABCDEF", "G"}));
  EXPECT_EQ(ReadLines(start + "AB" + std::string(1, '\0') + "CD\r\n"), (Lines{start + "ABCD"}));
  // The LF at the end of one block, the CR's line end complete.
  EXPECT_EQ(ReadLines(start + "A\r\nB"), (Lines{start + "A", "B"}));
  // A line that ends exactly at the end of the block and of the file.
  EXPECT_EQ(ReadLines(std::string(kBlock, 'y')), (Lines{std::string(kBlock, 'y')}));
}

TEST_F(LineReaderBlocks, LineLongerThanTheBuffer) {
  std::string longLine;
  for (std::size_t i = 0; longLine.size() < 3 * kBlock + 5; ++i) longLine += static_cast<char>('a' + i % 26);
  EXPECT_EQ(ReadLines("BEGIN\r\n" + longLine + "\r\nZ\r\n"), (Lines{"BEGIN", longLine, "Z"}));
  EXPECT_EQ(ReadLines(longLine), (Lines{longLine}));
}

TEST_F(LineReaderBlocks, ManyShortLinesOverSeveralBlocks) {
  std::string contents;
  Lines expected;
  for (int i = 0; contents.size() < 3 * kBlock; ++i) {
    std::string line = "line " + std::to_string(i);
    expected.push_back(line);
    contents += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  EXPECT_EQ(ReadLines(contents), expected);
}

}  // namespace
}  // namespace vantomir
