// Archives as logrotate leaves them: one gzip member, several appended, an
// empty one; damaged and cut ones fail with code 57 and name the file.
#include "platform/gzip.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "support/gzip_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Gzip;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(Gunzip, UnpacksEveryMemberInTurn) {
  ScopedTempDir dir;
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "+ ECHO      AREA." + std::to_string(i % 97) + "  12 in,  3 out\r\n";
  const struct {
    const char* name;
    std::string packed;
    std::string text;
  } cases[] = {
      {"one member", Gzip("BEGIN 12/14/1994\r\nEND 12/14/1994\r\n"), "BEGIN 12/14/1994\r\nEND 12/14/1994\r\n"},
      {"two members", Gzip("first\r\n") + Gzip("second\r\n"), "first\r\nsecond\r\n"},
      {"nothing packed", Gzip(""), ""},
      {"many megabytes", Gzip(big), big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("KELDO.LOG.1.gz", c.packed);
    EXPECT_TRUE(IsGzipStart(c.packed));
    EXPECT_EQ(Gunzip(HostFileSystem(), "KELDO.LOG.1.gz", "unpacked"), c.text.size());
    EXPECT_EQ(ReadFile("unpacked"), c.text);
  }
  EXPECT_FALSE(IsGzipStart("BEGIN 12/14/1994\r\n"));
  EXPECT_FALSE(IsGzipStart("\x1f"));
}

TEST(Gunzip, ADamagedOrCutArchiveFailsAndSaysWhich) {
  ScopedTempDir dir;
  const std::string packed = Gzip("BEGIN 12/14/1994 03:00:01 Keldo toss\r\nEND 12/14/1994 03:04:27 toss done\r\n");
  std::string damaged = packed;
  damaged[damaged.size() / 2] ^= 0x55;
  for (const std::string& bad : {packed.substr(0, packed.size() - 5), damaged, std::string("\x1f\x8b garbage")}) {
    WriteFile("old.gz", bad);
    try {
      Gunzip(HostFileSystem(), "old.gz", "unpacked");
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, kDeviceIoError);
      EXPECT_NE(failure.reason.find("old.gz: not a sound gzip file"), std::string::npos) << failure.reason;
    }
  }
}

}  // namespace
}  // namespace vantomir
