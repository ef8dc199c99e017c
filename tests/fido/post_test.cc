#include "fido/post.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/packet_decoder.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

std::vector<std::string> Files(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A clock that reads out the given values in turn, and holds at the last.
struct FakeClock {
  std::vector<std::uint64_t> readings;
  std::vector<std::chrono::milliseconds> sleeps;
  std::size_t next = 0;

  SerialClock clock() {
    return {[this] { return readings[std::min(next++, readings.size() - 1)]; },
            [this](std::chrono::milliseconds pause) { sleeps.push_back(pause); }};
  }
};

TEST(TakeSerials, ReturnsOnlyOnceTheClockHasPassedTheLastOneTaken) {
  FakeClock fake{{5000, 5001, 5002, 5003}};
  EXPECT_EQ(TakeSerials(3, fake.clock()), 5000u);
  EXPECT_EQ(fake.sleeps,
            (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200), std::chrono::milliseconds(100)}));
  EXPECT_EQ(fake.next, 4u);
  // A clock already past: no wait. The serial is the clock modulo 2^32.
  FakeClock past{{0x100000007, 0x100000009}};
  EXPECT_EQ(TakeSerials(1, past.clock()), 7u);
  EXPECT_TRUE(past.sleeps.empty());
  // A clock set back an hour: the wait ends a tenth after the serials'.
  FakeClock back{{90000, 54000}};
  EXPECT_EQ(TakeSerials(2, back.clock()), 90000u);
  EXPECT_EQ(back.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(300)});
}

// On the host's clock, runs one after the other never take a serial twice.
TEST(TakeSerials, TheSystemClockNeverGivesASerialTwice) {
  std::set<std::uint32_t> taken;
  for (int run = 0; run < 4; ++run) {
    const std::size_t count = run % 2 + 1;
    const std::uint32_t first = TakeSerials(count, SystemSerialClock());
    for (std::uint32_t serial = first; serial < first + count; ++serial) EXPECT_TRUE(taken.insert(serial).second);
  }
}

// A packet of one message whose body is `line`, and the body read back.
std::string Packet(const std::string& line) {
  PostSettings s;
  s.address = {2, 5020, 1042, 0};
  s.destination = s.address;
  s.area = "VANTOMIR.STATS";
  return EncodePostPacket(s, {line + "\r"}, {1798092907, 0}, 1);
}

std::string BodyOf(const std::string& name) {
  const testing::DecodedPacket packet = testing::DecodePacket(ReadFile(name));
  return packet.messages.size() == 1 && packet.messages[0].body.size() == 1 ? packet.messages[0].body[0] : "?";
}

TEST(WritePacketFile, PutsTheWholePacketUnderAFreeNameInTheDirectory) {
  ScopedTempDir dir;
  std::filesystem::create_directories("spool/in");
  WriteFile("spool/in/0000abcd.pkt", "someone else's");
  WriteFile("spool/in/0000abce.tmp", "a killed run's");
  EXPECT_EQ(WritePacketFile(HostFileSystem(), "spool/in", Packet("first"), 0xabcd), "spool/in/0000abcf.pkt");
  EXPECT_EQ(WritePacketFile(HostFileSystem(), dir.path() + "/spool/in/", Packet("second"), 0xabcd),
            dir.path() + "/spool/in/0000abd0.pkt");
  EXPECT_EQ(WritePacketFile(HostFileSystem(), ".", Packet("third"), 0xffffffff), "./ffffffff.pkt");
  EXPECT_EQ(ReadFile("spool/in/0000abcd.pkt"), "someone else's");
  EXPECT_EQ(BodyOf("spool/in/0000abcf.pkt"), "first");
  EXPECT_EQ(BodyOf("spool/in/0000abd0.pkt"), "second");
  EXPECT_EQ(BodyOf("ffffffff.pkt"), "third");
  EXPECT_EQ(Files("spool/in"),
            (std::vector<std::string>{"0000abcd.pkt", "0000abce.tmp", "0000abcf.pkt", "0000abd0.pkt"}));
}

// A name taken between the write and the rename (a link to nothing counts)
// is left as it is, and the next name is tried.
TEST(WritePacketFile, NeverReplacesANameTakenMeanwhile) {
  ScopedTempDir dir;
  class TakesTheNameFirst : public testing::FaultInjectingFileSystem {
   public:
    using FaultInjectingFileSystem::FaultInjectingFileSystem;
    void RenameNoReplace(const std::string& from, const std::string& to) override {
      if (to == "./00000010.pkt") EXPECT_EQ(::symlink("nowhere", to.c_str()), 0);
      FaultInjectingFileSystem::RenameNoReplace(from, to);
    }
  } fs(HostFileSystem());
  EXPECT_EQ(WritePacketFile(fs, ".", Packet("moved on"), 0x10), "./00000011.pkt");
  EXPECT_TRUE(std::filesystem::is_symlink("00000010.pkt"));
  EXPECT_EQ(BodyOf("00000011.pkt"), "moved on");
  EXPECT_EQ(Files("."), (std::vector<std::string>{"00000010.pkt", "00000011.pkt"}));
}

// Every operation in turn fails: the failure comes out, and nothing is left
// but, once renamed, the whole packet.
TEST(WritePacketFile, AFailureAnywhereLeavesNoTemporaryFile) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const std::string packet = Packet(std::string(5000, 'p'));
  for (std::uint64_t failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    testing::FaultInjectingFileSystem fs(HostFileSystem());
    fs.FailAt(failAt, EIO);
    const int code = testing::FailureOf([&] { WritePacketFile(fs, "in", packet, 0x42); });
    if (code == 0) {
      EXPECT_EQ(Files("in"), std::vector<std::string>{"00000042.pkt"});
      EXPECT_EQ(BodyOf("in/00000042.pkt"), std::string(5000, 'p'));
      break;
    }
    EXPECT_EQ(code, kDeviceIoError);
    const std::vector<std::string> left = Files("in");
    const bool renamed = fs.log().back() == "fsync" && fs.log()[fs.log().size() - 2] == "rename";
    if (renamed) {
      EXPECT_EQ(left, std::vector<std::string>{"00000042.pkt"});
      EXPECT_EQ(ReadFile("in/00000042.pkt"), packet);
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
    std::filesystem::remove("in/00000042.pkt");
  }
}

TEST(WritePacketFile, ADirectoryFullOfOurNamesIsAFailure) {
  ScopedTempDir dir;
  for (std::uint32_t i = 0; i < 256; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", 0x500 + i);
    WriteFile(name, "");
  }
  try {
    WritePacketFile(HostFileSystem(), ".", Packet("none"), 0x500);
    ADD_FAILURE() << "written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, kFileAlreadyExists);
    EXPECT_EQ(failure.reason, "./00000500.pkt and the 255 names after it are taken");
  }
  EXPECT_FALSE(testing::AnyTemporaryFile());
}

TEST(PostSummary, WritesOnePacketOfTheSummaryNamedByItsFirstSerial) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  PostSettings s;
  s.address = {2, 5020, 1042, 0};
  s.destination = s.address;
  s.area = "VANTOMIR.STATS";
  s.directory = "in";
  s.partSize = 1024;
  std::string summary;
  for (int i = 0; i < 45; ++i) summary += "Line " + std::to_string(i) + std::string(60, '.') + "\r\n";
  FakeClock fake{{0x2fd47870, 0x2fd47873}};
  const std::string name = PostSummary(HostFileSystem(), s, summary, {1798092907, 60}, fake.clock());
  EXPECT_EQ(name, "in/2fd47870.pkt");
  EXPECT_EQ(Files("in"), std::vector<std::string>{"2fd47870.pkt"});
  const testing::DecodedPacket packet = testing::DecodePacket(ReadFile(name));
  ASSERT_EQ(packet.messages.size(), 3u);
  std::size_t lines = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const testing::DecodedMessage& m = packet.messages[i];
    EXPECT_EQ(m.subject, "Statistics (" + std::to_string(i + 1) + "/3)");
    char msgid[40];
    std::snprintf(msgid, sizeof msgid, "2:5020/1042 %08x", 0x2fd47870u + static_cast<unsigned>(i));
    EXPECT_EQ(m.Kludge("MSGID"), msgid);
    for (const std::string& line : m.body) {
      EXPECT_EQ(line, "Line " + std::to_string(lines++) + std::string(60, '.'));
    }
  }
  EXPECT_EQ(lines, 45u);
  EXPECT_EQ(packet.messages[0].Kludge("TZUTC"), "0100");
}

}  // namespace
}  // namespace vantomir
