// The host's file system refuses, at once, names that are not regular files,
// whichever way they are opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/failure.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ScopedTempDir;

struct OpenCase {
  const char* name;
  std::function<FileHandle(FileSystem&, const std::string&)> open;
};

class NotARegularFile : public ::testing::TestWithParam<OpenCase> {};

// A FIFO with a reader waiting at its other end, so that an open for writing
// would succeed at once and feed it; and a directory.
TEST_P(NotARegularFile, FailsWithCode70AndLeavesItAsItWas) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkfifo("FIFO", 0666), 0);
  const int reader = ::open("FIFO", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(std::filesystem::create_directory("DIR"));
  // Ends the test binary if an open waits after all.
  ::alarm(60);
  for (const char* name : {"FIFO", "DIR"}) {
    SCOPED_TRACE(name);
    try {
      const FileHandle file = GetParam().open(HostFileSystem(), name);
      HostFileSystem().Close(file);
      ADD_FAILURE() << "opened";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, kPermissionDenied);
    }
  }
  ::alarm(0);
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
  ::close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo("FIFO"));
  EXPECT_TRUE(std::filesystem::is_directory("DIR"));
}

INSTANTIATE_TEST_SUITE_P(
    PosixFileSystem, NotARegularFile,
    ::testing::Values(OpenCase{"OpenRead", [](FileSystem& fs, const std::string& n) { return fs.OpenRead(n); }},
                      OpenCase{"OpenAppend", [](FileSystem& fs, const std::string& n) { return fs.OpenAppend(n); }},
                      OpenCase{"Create", [](FileSystem& fs, const std::string& n) { return fs.Create(n); }}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// Whatever stands under the new name, a link to nothing among them, stays,
// and so does the file that was to take its place.
TEST(PosixFileSystem, RenameNoReplaceTakesOnlyAFreeName) {
  ScopedTempDir dir;
  testing::WriteFile("NEW", "new");
  testing::WriteFile("FILE", "old");
  ASSERT_EQ(::symlink("NOWHERE", "DANGLING"), 0);
  ASSERT_TRUE(std::filesystem::create_directory("DIR"));
  for (const char* taken : {"FILE", "DANGLING", "DIR"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(testing::FailureOf([&] { HostFileSystem().RenameNoReplace("NEW", taken); }), kFileAlreadyExists);
    EXPECT_EQ(testing::ReadFile("NEW"), "new");
  }
  EXPECT_EQ(testing::ReadFile("FILE"), "old");
  EXPECT_TRUE(std::filesystem::is_symlink("DANGLING"));
  ASSERT_TRUE(std::filesystem::create_directory("DIR/SUB"));
  HostFileSystem().RenameNoReplace("NEW", "DIR/SUB/FREE");
  EXPECT_FALSE(testing::FileExists("NEW"));
  EXPECT_EQ(testing::ReadFile("DIR/SUB/FREE"), "new");
}

TEST(PosixFileSystem, IsDirectoryFollowsLinksAndSaysNoToAnythingElse) {
  ScopedTempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("DIR"));
  ASSERT_EQ(::symlink("DIR", "TO-DIR"), 0);
  ASSERT_EQ(::symlink("NOWHERE", "DANGLING"), 0);
  testing::WriteFile("FILE", "");
  ASSERT_EQ(::mkfifo("FIFO", 0666), 0);
  EXPECT_TRUE(HostFileSystem().IsDirectory("DIR"));
  EXPECT_TRUE(HostFileSystem().IsDirectory("TO-DIR"));
  EXPECT_TRUE(HostFileSystem().IsDirectory(dir.path()));
  for (const char* name : {"FILE", "FIFO", "DANGLING", "MISSING", "FILE/SUB", "MISSING/SUB"}) {
    EXPECT_FALSE(HostFileSystem().IsDirectory(name)) << name;
  }
}

}  // namespace
}  // namespace vantomir
