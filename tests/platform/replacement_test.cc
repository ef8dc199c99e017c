// A replacement written piece by piece: the old version stands untouched
// until the commit, the pieces reach the file in order through few writes,
// and a replacement that fails or is never committed leaves nothing behind.
#include "platform/replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/failure.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::WriteFile;

constexpr auto kLeft = Replacement::Durability::kLeftToTheSystem;

TEST(Replacement, StreamedPiecesReplaceTheFileOnlyAtTheCommit) {
  testing::ScopedTempDir dir;
  WriteFile("page.html", "old");
  ASSERT_EQ(::chmod("page.html", 0640), 0);
  testing::FaultInjectingFileSystem fs(HostFileSystem());
  std::string expected;
  {
    Replacement out(fs, "page.html", kLeft);
    for (int i = 0; i < 20000; ++i) {
      const std::string piece = std::to_string(i) + (i % 9 == 0 ? "\n" : " ");
      out.Write(piece);
      expected += piece;
    }
    // A piece larger than the buffer, and small ones after it.
    const std::string large(200000, 'x');
    out.Write(large);
    out.Write("end\n");
    expected += large + "end\n";
    EXPECT_EQ(ReadFile("page.html"), "old");
    out.Close();
    EXPECT_EQ(ReadFile("page.html"), "old");
    out.Commit();
  }
  EXPECT_EQ(ReadFile("page.html"), expected);
  EXPECT_FALSE(FileExists("page.html.tmp"));
  struct stat facts {};
  ASSERT_EQ(::stat("page.html", &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
  // 300 kB in a handful of writes, not one for each of the 20,002 pieces.
  EXPECT_LE(std::count(fs.log().begin(), fs.log().end(), "write"), 6);
}

TEST(Replacement, StreamedReplacementThatEndsWithoutItsCommitLeavesTheOldFile) {
  testing::ScopedTempDir dir;
  WriteFile("page.html", "old");
  // A failed write, a failed close (where the buffer is written) and no
  // commit at all.
  for (int writes : {1, 2, 0}) {
    testing::FaultInjectingFileSystem fs(HostFileSystem());
    if (writes > 0) fs.FailAtKind("write", static_cast<std::uint64_t>(writes), ENOSPC);
    const int code = testing::FailureOf([&] {
      Replacement out(fs, "page.html", kLeft);
      out.Write(std::string(100000, 'a'));
      out.Write("the rest");
      if (writes > 0) out.Close();
    });
    EXPECT_EQ(code, writes > 0 ? kDiskFull : 0) << writes;
    EXPECT_EQ(ReadFile("page.html"), "old") << writes;
    EXPECT_FALSE(FileExists("page.html.tmp")) << writes;
  }
}

TEST(Replacement, StreamedReplacementNeverWritesThroughALinkPlantedAtItsTemporaryName) {
  testing::ScopedTempDir dir;
  WriteFile("victim", "victim's");
  std::filesystem::create_symlink("victim", "page.html.tmp");
  {
    Replacement out(HostFileSystem(), "page.html", kLeft);
    out.Write("page");
    out.Close();
    out.Commit();
  }
  EXPECT_EQ(ReadFile("page.html"), "page");
  EXPECT_EQ(ReadFile("victim"), "victim's");
}

}  // namespace
}  // namespace vantomir
