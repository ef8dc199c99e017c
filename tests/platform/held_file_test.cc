// The file held in memory reads as a file of that name; every other name is
// the host's.
#include "platform/held_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

TEST(HeldFileSystem, ReadsTheHeldFileFromMemoryAndTheRestFromTheHost) {
  testing::ScopedTempDir dir;
  testing::WriteFile("VANTOMIR.LOG.tmp", "on the disk");
  testing::WriteFile("other.log", "the host's");
  HeldFileSystem fs(HostFileSystem(), "VANTOMIR.LOG.tmp", "held in memory");
  File held = File::OpenRead(fs, "VANTOMIR.LOG.tmp");
  EXPECT_EQ(fs.SizeHint(held.handle()), 14u);
  EXPECT_EQ(FileLength(fs, held.handle()), 14u);
  char piece[8];
  ASSERT_EQ(fs.ReadAt(held.handle(), 5, piece, sizeof piece), 8u);
  EXPECT_EQ(std::string(piece, 8), "in memor");
  EXPECT_EQ(fs.ReadAt(held.handle(), 10, piece, sizeof piece), 4u);
  EXPECT_EQ(fs.ReadAt(held.handle(), 14, piece, sizeof piece), 0u);
  // Read goes on where the last one stopped.
  EXPECT_EQ(fs.Read(held.handle(), piece, 5), 5u);
  EXPECT_EQ(fs.Read(held.handle(), piece, 3), 3u);
  EXPECT_EQ(std::string(piece, 3), "in ");
  held.Close();
  EXPECT_EQ(ReadWholeFile(fs, "other.log"), "the host's");
  EXPECT_EQ(testing::ReadFile("VANTOMIR.LOG.tmp"), "on the disk") << "the held file is never written";
}

}  // namespace
}  // namespace vantomir
