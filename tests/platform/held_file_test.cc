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
  EXPECT_EQ(held.SizeHint(), 14u);
  EXPECT_EQ(held.Length(), 14u);
  char piece[8];
  ASSERT_EQ(held.ReadAt(5, piece, sizeof piece), 8u);
  EXPECT_EQ(std::string(piece, 8), "in memor");
  EXPECT_EQ(held.ReadAt(10, piece, sizeof piece), 4u);
  EXPECT_EQ(held.ReadAt(14, piece, sizeof piece), 0u);
  // Read goes on where the last one stopped.
  EXPECT_EQ(held.Read(piece, 5), 5u);
  EXPECT_EQ(held.Read(piece, 3), 3u);
  EXPECT_EQ(std::string(piece, 3), "in ");
  held.Close();
  EXPECT_EQ(ReadWholeFile(fs, "other.log"), "the host's");
  EXPECT_EQ(testing::ReadFile("VANTOMIR.LOG.tmp"), "on the disk") << "the held file is never written";
}

}  // namespace
}  // namespace vantomir
