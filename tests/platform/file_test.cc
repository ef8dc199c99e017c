#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/failure.h"
#include "support/forwarding_file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

// The host's files, read at most `most` bytes a read, with no size hints.
class ShortReadsNoHints : public testing::ForwardingFileSystem {
 public:
  explicit ShortReadsNoHints(std::size_t most) : ForwardingFileSystem(HostFileSystem()), most_(most) {}
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    return inner_.ReadAt(file, offset, buffer, std::min(n, most_));
  }
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override {
    return inner_.Read(file, buffer, std::min(n, most_));
  }
  std::optional<std::uint64_t> SizeHint(FileHandle) override { return std::nullopt; }

 private:
  std::size_t most_;
};

// Exactly the bytes asked for, however few each read gives; a file that ends
// before them fails with code 57, named as it was opened.
TEST(File, ReadExactlyAtReadsOnThroughShortReadsAndNamesAFileThatEndsFirst) {
  ScopedTempDir dir;
  WriteFile("ESTATS.DAT", "0123456789");
  ShortReadsNoHints fs(3);
  const File file = File::OpenRead(fs, "ESTATS.DAT");
  std::string got(7, '\0');
  file.ReadExactlyAt(2, got.data(), got.size());
  EXPECT_EQ(got, "2345678");
  try {
    file.ReadExactlyAt(5, got.data(), 6);
    ADD_FAILURE() << "read past the end";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, kDeviceIoError);
    EXPECT_EQ(failure.reason, "ESTATS.DAT: the file ended while it was read");
  }
}

// As many bytes as asked for however few each read gives, fewer only at
// the end: from an offset, and on from the last read.
TEST(File, ReadFullGoesOnThroughShortReadsToTheEnd) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", "0123456789");
  ShortReadsNoHints fs(3);
  File file = File::OpenRead(fs, "KELDO.LOG");
  std::string got(7, '\0');
  EXPECT_EQ(file.ReadFullAt(2, got.data(), 7), 7u);
  EXPECT_EQ(got, "2345678");
  EXPECT_EQ(file.ReadFullAt(6, got.data(), 7), 4u);
  EXPECT_EQ(file.ReadFull(got.data(), 7), 7u);
  EXPECT_EQ(got, "0123456");
  EXPECT_EQ(file.ReadFull(got.data(), 7), 3u);
  EXPECT_EQ(got.substr(0, 3), "789");
  EXPECT_EQ(file.ReadFull(got.data(), 7), 0u);
}

// Without a size hint the length is what reads to the end find, around the
// piece a read takes.
TEST(File, LengthWithoutASizeHintIsTheBytesReadToTheEnd) {
  ScopedTempDir dir;
  ShortReadsNoHints fs(~std::size_t{0});
  for (const std::size_t size : {0, 1, 16383, 16384, 16385, 50000}) {
    SCOPED_TRACE(size);
    WriteFile("VANTOMIR.DAY", std::string(size, 'd'));
    EXPECT_EQ(File::OpenRead(fs, "VANTOMIR.DAY").Length(), size);
    EXPECT_EQ(File::OpenRead(HostFileSystem(), "VANTOMIR.DAY").Length(), size);
  }
}

}  // namespace
}  // namespace vantomir
