// The host's file system refuses, at once, names that are not regular files,
// whichever way they are opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

std::vector<std::string> Listed(const std::string& directory) {
  std::vector<std::string> names = HostFileSystem().ListDirectory(directory);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PosixFileSystem, ListDirectoryGivesEveryNameButTheDots) {
  ScopedTempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("DIR"));
  testing::WriteFile("DIR/FILE", "");
  ASSERT_EQ(::symlink("NOWHERE", "DIR/DANGLING"), 0);
  ASSERT_TRUE(std::filesystem::create_directory("DIR/SUB"));
  EXPECT_EQ(Listed("DIR"), (std::vector<std::string>{"DANGLING", "FILE", "SUB"}));
  EXPECT_EQ(Listed("DIR/SUB"), std::vector<std::string>{});
  EXPECT_EQ(testing::FailureOf([] { HostFileSystem().ListDirectory("MISSING"); }), kFileNotFound);
}

// A file without a name is in no listing until it is named, and is named
// only where no name stands, a link to nothing too.
TEST(PosixFileSystem, AnUnnamedFileAppearsWholeUnderAFreeNameOnly) {
  ScopedTempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("IN"));
  testing::WriteFile("IN/TAKEN", "old");
  ASSERT_EQ(::symlink("NOWHERE", "IN/DANGLING"), 0);
  const std::optional<FileHandle> file = HostFileSystem().CreateUnnamed("IN");
  if (!file) GTEST_SKIP() << "this file system keeps no unnamed files";
  HostFileSystem().Write(*file, "packet", 6);
  EXPECT_EQ(Listed("IN"), (std::vector<std::string>{"DANGLING", "TAKEN"}));
  for (const char* taken : {"IN/TAKEN", "IN/DANGLING"}) {
    EXPECT_EQ(testing::FailureOf([&] { HostFileSystem().NameUnnamed(*file, taken); }), kFileAlreadyExists);
  }
  HostFileSystem().NameUnnamed(*file, "IN/FREE");
  HostFileSystem().Close(*file);
  EXPECT_EQ(testing::ReadFile("IN/TAKEN"), "old");
  EXPECT_EQ(testing::ReadFile("IN/FREE"), "packet");
  EXPECT_EQ(Listed("IN"), (std::vector<std::string>{"DANGLING", "FREE", "TAKEN"}));
}

// A held file stays while its handle is open, in this process too, and goes
// once closed; a name that is a link, or no file of its own, is left alone.
TEST(PosixFileSystem, RemoveUnheldTakesOnlyAFileNoOneHolds) {
  ScopedTempDir dir;
  FileSystem& fs = HostFileSystem();
  const FileHandle held = fs.CreateHeld("HELD");
  EXPECT_EQ(testing::FailureOf([&] { fs.CreateHeld("HELD"); }), kFileAlreadyExists);
  EXPECT_FALSE(fs.RemoveUnheld("HELD"));
  testing::WriteFile("TAKEN", "old");
  EXPECT_EQ(testing::FailureOf([&] { fs.RenameHeld(held, "HELD", "TAKEN"); }), kFileAlreadyExists);
  fs.RenameHeld(held, "HELD", "MOVED");
  EXPECT_FALSE(fs.RemoveUnheld("MOVED"));
  fs.Close(held);
  EXPECT_TRUE(fs.RemoveUnheld("MOVED"));
  EXPECT_FALSE(testing::FileExists("MOVED"));
  EXPECT_TRUE(fs.RemoveUnheld("MISSING"));
  ASSERT_EQ(::symlink("TAKEN", "LINK"), 0);
  ASSERT_TRUE(std::filesystem::create_directory("DIR"));
  for (const char* other : {"LINK", "DIR"}) EXPECT_FALSE(fs.RemoveUnheld(other)) << other;
  EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
  EXPECT_EQ(testing::ReadFile("TAKEN"), "old");
}

}  // namespace
}  // namespace vantomir
