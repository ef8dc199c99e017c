#include "fido/post.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/file.h"
#include "support/packet_decoder.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using std::chrono::milliseconds;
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
  std::vector<milliseconds> sleeps;
  std::size_t next = 0;

  SerialClock clock() {
    return {[this] { return readings[std::min(next++, readings.size() - 1)]; },
            [this](milliseconds pause) { sleeps.push_back(pause); }};
  }
  milliseconds slept() const { return std::accumulate(sleeps.begin(), sleeps.end(), milliseconds(0)); }
};

struct SerialCase {
  const char* name;
  std::vector<std::uint64_t> readings;
  std::optional<std::uint64_t> lastTaken;
  std::size_t count;
  std::uint64_t first;
  std::vector<milliseconds> sleeps;
};

TEST(TakeSerials, WaitsForTheFirstTenAtMostAndASecondAtMost) {
  const SerialCase cases[] = {
      {"a clock that moves on: waited until it passes all three",
       {5000, 5001, 5002, 5003},
       std::nullopt,
       3,
       5000,
       {milliseconds(300), milliseconds(200), milliseconds(100)}},
      {"200 serials: the first ten waited for, within the second",
       {7000, 7010},
       std::nullopt,
       200,
       7000,
       {milliseconds(1000)}},
      {"a clock that stands still", {7000}, std::nullopt, 200, 7000, {milliseconds(1000)}},
      {"the ledger behind the clock", {9000, 9001}, 8000, 1, 9000, {milliseconds(100)}},
      {"the ledger at the clock", {9000, 9002}, 9000, 1, 9001, {milliseconds(200)}},
      {"the ledger ahead of the clock, as after a long post",
       {9000, 9003, 9006, 9009},
       9150,
       2,
       9151,
       {milliseconds(1000)}},
      {"a clock set back an hour meanwhile",
       {90000, 54000},
       std::nullopt,
       2,
       90000,
       {milliseconds(200), milliseconds(800)}},
      {"beyond 2^32 tenths: the whole number",
       {0x100000007, 0x100000008},
       std::nullopt,
       1,
       0x100000007,
       {milliseconds(100)}},
  };
  for (const SerialCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock fake{c.readings};
    EXPECT_EQ(TakeSerials(c.count, c.lastTaken, fake.clock()), c.first);
    EXPECT_EQ(fake.sleeps, c.sleeps);
    EXPECT_LE(fake.slept(), kLongestSerialWait);
  }
}

// On the host's clock, posts one after the other never take a serial twice,
// each going on from the last one taken as the ledger does.
TEST(TakeSerials, TheSystemClockAndTheLastSerialNeverGiveASerialTwice) {
  std::set<std::uint64_t> taken;
  std::optional<std::uint64_t> last;
  for (std::size_t count : {1, 30, 2, 1}) {
    const std::uint64_t first = TakeSerials(count, last, SystemSerialClock());
    for (std::uint64_t serial = first; serial < first + count; ++serial) EXPECT_TRUE(taken.insert(serial).second);
    last = first + count - 1;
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

// The host's file system, or, for the packet's other way, one without files
// that have no name (Windows, NFS, FUSE).
class PostFs : public testing::FaultInjectingFileSystem {
 public:
  PostFs(FileSystem& inner, bool unnamed) : FaultInjectingFileSystem(inner), unnamed_(unnamed) {}
  std::optional<FileHandle> CreateUnnamed(const std::string& directory) override {
    if (!unnamed_) return std::nullopt;
    return FaultInjectingFileSystem::CreateUnnamed(directory);
  }

 private:
  bool unnamed_;
};

// Each test runs both ways a packet is written.
class WritePacketFileTest : public ::testing::TestWithParam<bool> {
 protected:
  PostFs MakeFs() const { return PostFs(HostFileSystem(), GetParam()); }
};

TEST_P(WritePacketFileTest, PutsTheWholePacketUnderAFreeNameInTheDirectory) {
  ScopedTempDir dir;
  std::filesystem::create_directories("spool/in");
  WriteFile("spool/in/0000abcd.pkt", "someone else's");
  WriteFile("spool/in/0000abcf.tmp", "not ours by its name");
  PostFs fs = MakeFs();
  EXPECT_EQ(WritePacketFile(fs, "spool/in", Packet("first"), 0xabcd), "spool/in/0000abce.pkt");
  EXPECT_EQ(WritePacketFile(fs, dir.path() + "/spool/in/", Packet("second"), 0xabcd),
            dir.path() + "/spool/in/0000abcf.pkt");
  EXPECT_EQ(WritePacketFile(fs, ".", Packet("third"), 0xffffffff), "./ffffffff.pkt");
  EXPECT_EQ(ReadFile("spool/in/0000abcd.pkt"), "someone else's");
  EXPECT_EQ(BodyOf("spool/in/0000abce.pkt"), "first");
  EXPECT_EQ(BodyOf("spool/in/0000abcf.pkt"), "second");
  EXPECT_EQ(BodyOf("ffffffff.pkt"), "third");
  EXPECT_EQ(Files("spool/in"),
            (std::vector<std::string>{"0000abcd.pkt", "0000abce.pkt", "0000abcf.pkt", "0000abcf.tmp"}));
}

// A killed run's temporary file, held by no one, goes; one that a run at
// work holds stays, and so does one whose name only looks like ours.
TEST_P(WritePacketFileTest, RemovesTheLeftoversOfKilledRunsAndNoOtherFile) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  WriteFile("in/vantomir-0000002a.tmp", "killed");
  WriteFile("in/VANTOMIR-0000002B.TMP", "killed on Windows");
  WriteFile("in/vantomir-2a.tmp", "someone else's");
  WriteFile("in/vantomir-0000002g.tmp", "someone else's");
  File atWork = File::CreateHeld(HostFileSystem(), "in/vantomir-00000042.tmp");
  PostFs fs = MakeFs();
  EXPECT_EQ(WritePacketFile(fs, "in", Packet("new"), 0x42), "in/00000042.pkt");
  EXPECT_EQ(Files("in"), (std::vector<std::string>{"00000042.pkt", "vantomir-0000002g.tmp", "vantomir-00000042.tmp",
                                                   "vantomir-2a.tmp"}));
  EXPECT_EQ(BodyOf("in/00000042.pkt"), "new");
  atWork.Close();
  EXPECT_EQ(WritePacketFile(fs, "in", Packet("next"), 0x43), "in/00000043.pkt");
  EXPECT_FALSE(testing::FileExists("in/vantomir-00000042.tmp"));
}

// A name taken between the write and the naming (a link to nothing counts)
// is left as it is, and the next name is tried.
TEST_P(WritePacketFileTest, NeverReplacesANameTakenMeanwhile) {
  ScopedTempDir dir;
  class TakesTheNameFirst : public PostFs {
   public:
    using PostFs::PostFs;
    void NameUnnamed(FileHandle file, const std::string& name) override {
      Take(name);
      PostFs::NameUnnamed(file, name);
    }
    void RenameHeld(FileHandle file, const std::string& from, const std::string& to) override {
      Take(to);
      PostFs::RenameHeld(file, from, to);
    }

   private:
    static void Take(const std::string& to) {
      if (to == "./00000010.pkt") EXPECT_EQ(::symlink("nowhere", to.c_str()), 0);
    }
  } fs(HostFileSystem(), GetParam());
  EXPECT_EQ(WritePacketFile(fs, ".", Packet("moved on"), 0x10), "./00000011.pkt");
  EXPECT_TRUE(std::filesystem::is_symlink("00000010.pkt"));
  EXPECT_EQ(BodyOf("00000011.pkt"), "moved on");
  EXPECT_EQ(Files("."), (std::vector<std::string>{"00000010.pkt", "00000011.pkt"}));
}

// Every operation in turn fails: the failure comes out, and nothing is left
// but, once named, the whole packet. A failure of the cleaning of leftovers,
// or of the close once the packet is named, fails no post.
TEST_P(WritePacketFileTest, AFailureAnywhereLeavesNothingButTheWholePacket) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const std::string packet = Packet(std::string(5000, 'p'));
  for (std::uint64_t failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    PostFs fs = MakeFs();
    fs.FailAt(failAt, EIO);
    const int code = testing::FailureOf([&] { WritePacketFile(fs, "in", packet, 0x42); });
    const std::vector<std::string> left = Files("in");
    if (!left.empty()) {
      EXPECT_EQ(left, std::vector<std::string>{"00000042.pkt"});
      EXPECT_EQ(ReadFile("in/00000042.pkt"), packet);
    }
    if (code == 0) {
      EXPECT_FALSE(left.empty());
    } else {
      EXPECT_EQ(code, kDeviceIoError);
    }
    if (fs.operations() < failAt) break;  // the post ended before the operation to fail
    std::filesystem::remove("in/00000042.pkt");
  }
}

TEST_P(WritePacketFileTest, ADirectoryFullOfOurNamesIsAFailure) {
  ScopedTempDir dir;
  for (std::uint32_t i = 0; i < 256; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", 0x500 + i);
    WriteFile(name, "");
  }
  try {
    PostFs fs = MakeFs();
    WritePacketFile(fs, ".", Packet("none"), 0x500);
    ADD_FAILURE() << "written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, kFileAlreadyExists);
    EXPECT_EQ(failure.reason, "./00000500.pkt and the 255 names after it are taken");
  }
  EXPECT_FALSE(testing::AnyTemporaryFile());
}

INSTANTIATE_TEST_SUITE_P(Ways, WritePacketFileTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "Unnamed" : "Held");
});

TEST(IsPacketTempName, OnlyOursInAnyCase) {
  for (const char* ours : {"vantomir-0123abcd.tmp", "VANTOMIR-0123ABCD.TMP", "Vantomir-ffffffff.Tmp"}) {
    EXPECT_TRUE(IsPacketTempName(ours)) << ours;
  }
  for (const char* other : {"0123abcd.tmp", "vantomir-0123abc.tmp", "vantomir-0123abcde.tmp", "vantomir-0123abcg.tmp",
                            "vantomir-0123abcd.pkt", "xantomir-0123abcd.tmp", "vantomir_0123abcd.tmp"}) {
    EXPECT_FALSE(IsPacketTempName(other)) << other;
  }
}

PostSettings Settings() {
  PostSettings s;
  s.address = {2, 5020, 1042, 0};
  s.destination = s.address;
  s.area = "VANTOMIR.STATS";
  s.directory = "in";
  s.partSize = 1024;
  return s;
}

// `lines` lines of 66 characters: 15 of them to a part of 1024 bytes.
std::string SummaryOf(int lines) {
  std::string summary;
  for (int i = 0; i < lines; ++i) {
    const std::string number = std::to_string(i);
    summary += "Line " + number + std::string(61 - number.size(), '.') + "\r\n";
  }
  return summary;
}

std::vector<std::string> Msgids(const std::string& name) {
  std::vector<std::string> msgids;
  for (const testing::DecodedMessage& m : testing::DecodePacket(ReadFile(name)).messages) {
    msgids.push_back(m.Kludge("MSGID"));
  }
  return msgids;
}

TEST(PostSummary, WritesTheLedgerAndOnePacketOfTheSummaryNamedByItsFirstSerial) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const std::string summary = SummaryOf(45);
  FakeClock fake{{0x2fd47870, 0x2fd47873}};
  PostLedger ledger;
  const std::string name = PostSummary(HostFileSystem(), Settings(), summary, {1798092907, 60}, fake.clock(), &ledger);
  EXPECT_EQ(name, "in/2fd47870.pkt");
  EXPECT_EQ(Files("in"), std::vector<std::string>{"2fd47870.pkt"});
  const testing::DecodedPacket packet = testing::DecodePacket(ReadFile(name));
  ASSERT_EQ(packet.messages.size(), 3u);
  std::string body;
  for (std::size_t i = 0; i < 3; ++i) {
    const testing::DecodedMessage& m = packet.messages[i];
    EXPECT_EQ(m.subject, "Statistics (" + std::to_string(i + 1) + "/3)");
    char msgid[40];
    std::snprintf(msgid, sizeof msgid, "2:5020/1042 %08x", 0x2fd47870u + static_cast<unsigned>(i));
    EXPECT_EQ(m.Kludge("MSGID"), msgid);
    for (const std::string& line : m.body) body += line + "\r\n";
  }
  EXPECT_EQ(body, summary);
  EXPECT_EQ(packet.messages[0].Kludge("TZUTC"), "0100");
  const PostEntry entry{1798092907, 0x2fd47870, 3, HashOf(summary), "VANTOMIR.STATS"};
  EXPECT_EQ(ReadPostLedger(HostFileSystem()).entries, std::vector<PostEntry>{entry});
  EXPECT_EQ(ledger.entries, std::vector<PostEntry>{entry});
}

// Two posts of 200 parts each on a clock that stands still, the worst case:
// each waits a second at most, and the second takes its serials after the
// first's, so that all 400 are distinct.
TEST(PostSummary, TwoPostsOfTwoHundredPartsWaitASecondEachAndShareNoSerial) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const std::string summary = SummaryOf(3000);
  std::set<std::string> msgids;
  for (int post = 0; post < 2; ++post) {
    FakeClock fake{{0x30000000}};
    PostLedger ledger = ReadPostLedger(HostFileSystem());
    const std::string name = PostSummary(HostFileSystem(), Settings(), summary, {1798092907, 0}, fake.clock(), &ledger);
    EXPECT_LE(fake.slept(), kLongestSerialWait);
    const std::vector<std::string> packet = Msgids(name);
    EXPECT_EQ(packet.size(), 200u);
    msgids.insert(packet.begin(), packet.end());
  }
  EXPECT_EQ(msgids.size(), 400u);
  EXPECT_EQ(*msgids.begin(), "2:5020/1042 30000000");
  EXPECT_EQ(*msgids.rbegin(), "2:5020/1042 3000018f");
  EXPECT_EQ(Files("in"), (std::vector<std::string>{"30000000.pkt", "300000c8.pkt"}));
}

// A damaged entry is lost alone: the serials go on past the sound ones, and
// the new ledger holds them and the new post.
TEST(PostSummary, GoesOnPastTheSoundEntriesOfADamagedLedger) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const PostEntry sound{1798000000, 5000, 5, HashOf("old"), "VANTOMIR.STATS"};
  std::string bytes = EncodePostLedger({sound, PostEntry{1798000100, 6000, 1, HashOf("lost"), "VANTOMIR.STATS"}});
  bytes[bytes.size() - 100] ^= 1;
  WriteFile("VANTOMIR.PST", bytes);
  PostLedger ledger = ReadPostLedger(HostFileSystem());
  EXPECT_EQ(PostLedgerDamageLine(ledger), "VANTOMIR.PST is damaged: 1 post of the ledger is lost");
  FakeClock fake{{4000}};
  const std::string name =
      PostSummary(HostFileSystem(), Settings(), "Text\r\n", {1798092907, 0}, fake.clock(), &ledger);
  EXPECT_EQ(name, "in/0000138d.pkt");
  const PostLedger after = ReadPostLedger(HostFileSystem());
  EXPECT_EQ(after.lostEntries, 0u);
  ASSERT_EQ(after.entries.size(), 2u);
  EXPECT_EQ(after.entries[0], sound);
  EXPECT_EQ(after.entries[1].firstSerial, 5005u);
  EXPECT_FALSE(testing::AnyTemporaryFile());
}

}  // namespace
}  // namespace vantomir
