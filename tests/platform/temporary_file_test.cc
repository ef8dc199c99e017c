#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::FileExists;
using testing::ReadFile;

// A temporary file left without Keep is closed before it is removed, even
// where either fails, and neither failure comes out.
TEST(TemporaryFile, OneNotKeptIsClosedThenRemovedQuietly) {
  const struct {
    const char* fails;  // the operation that fails, or none
    bool left;
  } cases[] = {{nullptr, false}, {"close", false}, {"remove", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fails ? c.fails : "none");
    testing::ScopedTempDir dir;
    testing::FaultInjectingFileSystem fs(HostFileSystem());
    if (c.fails != nullptr) fs.FailAtKind(c.fails, 1, EIO);
    {
      TemporaryFile temp(File::CreateExclusive(fs, "x.tmp"), "x.tmp");
      temp.file().Write("part");
    }
    EXPECT_EQ(FileExists("x.tmp"), c.left);
    EXPECT_EQ(fs.log(), (std::vector<std::string>{"open", "write", "close", "remove"}));
  }
}

// Kept, it stays as it is, under whatever name it was given meanwhile; a
// name already gone is no failure either.
TEST(TemporaryFile, OneKeptStaysAndOneRenamedAwayLeavesNothingToRemove) {
  testing::ScopedTempDir dir;
  testing::FaultInjectingFileSystem fs(HostFileSystem());
  {
    TemporaryFile temp(File::CreateExclusive(fs, "kept.tmp"), "kept.tmp");
    temp.file().Write("whole");
    temp.Keep();
  }
  EXPECT_EQ(ReadFile("kept.tmp"), "whole");
  {
    TemporaryFile temp(File::CreateExclusive(fs, "moved.tmp"), "moved.tmp");
    temp.file().Write("moved");
    fs.Rename("moved.tmp", "moved");
  }
  EXPECT_FALSE(FileExists("moved.tmp"));
  EXPECT_EQ(ReadFile("moved"), "moved");
}

}  // namespace
}  // namespace vantomir
