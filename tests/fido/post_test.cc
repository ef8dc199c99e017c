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

const PostedSummary kMonth{"Mail statistics\r\nPeriod: 1994-12\r\n", "month 701 731"};

// A post's serial is made of what it posts: the node, the area in any case,
// the period, the text and how often the ledger holds it posted; nothing
// else of the post counts.
TEST(PostSerial, IsMadeOfWhatItPostsAndTheTimesItWasPostedBefore) {
  const PostLedger none;
  const std::uint32_t serial = PostSerial(Settings(), kMonth, 1, none);
  PostSettings otherNode = Settings();
  otherNode.address.node = 1043;
  PostSettings otherArea = Settings();
  otherArea.area = "VANTOMIR.STAT";
  PostSettings lowerCase = Settings();
  lowerCase.area = "vantomir.stats";
  PostSettings otherWords = Settings();
  otherWords.subject = "Monthly";
  otherWords.fromName = "Robot";
  otherWords.directory = "elsewhere";
  PostLedger postedOnce;
  postedOnce.entries.push_back({1, serial, 1, HashOf(kMonth.text), "Vantomir.Stats"});
  const struct {
    const char* what;
    std::uint32_t serial;
    bool same;
  } cases[] = {
      {"the same again", PostSerial(Settings(), kMonth, 1, none), true},
      {"the area in another case", PostSerial(lowerCase, kMonth, 1, none), true},
      {"other names, subject and directory", PostSerial(otherWords, kMonth, 1, none), true},
      {"in more parts", PostSerial(Settings(), kMonth, 3, none), true},
      {"another node", PostSerial(otherNode, kMonth, 1, none), false},
      {"another area", PostSerial(otherArea, kMonth, 1, none), false},
      {"another period", PostSerial(Settings(), {kMonth.text, "days 701 731"}, 1, none), false},
      {"another text", PostSerial(Settings(), {"Mail statistics\r\n", kMonth.period}, 1, none), false},
      {"posted once before", PostSerial(Settings(), kMonth, 1, postedOnce), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.serial == serial, c.same) << c.what;
  EXPECT_EQ(TimesPosted(postedOnce, "VANTOMIR.STATS", HashOf(kMonth.text)), 1u);
  EXPECT_EQ(TimesPosted(postedOnce, "VANTOMIR.STAT", HashOf(kMonth.text)), 0u);
  EXPECT_EQ(LastPostOf(postedOnce, "vantomir.stats", HashOf(kMonth.text)), &postedOnce.entries[0]);
  EXPECT_EQ(LastPostOf(postedOnce, "VANTOMIR.STATS", HashOf("other")), nullptr);
}

// Serials the ledger holds for another post are passed over: a range that
// meets them (also across 2^32) takes the next hash; one beside them stays.
TEST(PostSerial, PassesOverTheSerialsOfAnotherPost) {
  const std::uint32_t serial = PostSerial(Settings(), kMonth, 3, PostLedger{});
  const struct {
    std::uint32_t first;
    std::uint32_t serials;
    bool meets;
  } cases[] = {
      {serial, 1, true},      {serial + 2, 5, true},  {serial - 4, 5, true},
      {serial + 3, 5, false}, {serial - 4, 4, false}, {serial - 1, 0, false},
  };
  for (const auto& c : cases) {
    PostLedger ledger;
    ledger.entries.push_back({1, c.first, c.serials, HashOf("another post"), "OTHER"});
    const std::uint32_t next = PostSerial(Settings(), kMonth, 3, ledger);
    EXPECT_EQ(next != serial, c.meets) << c.first - serial << " " << c.serials;
    const std::uint32_t gap = c.first - next;
    const std::uint32_t back = next - c.first;
    EXPECT_TRUE(gap >= 3 && back >= c.serials) << "meets the other post's serials";
  }
}

TEST(PostSummary, WritesThePacketNamedByItsFirstSerialThenTheLedger) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const std::string text = SummaryOf(45);
  const PostedSummary summary{text, kMonth.period};
  PostLedger ledger;
  const std::uint32_t serial = PostSerial(Settings(), summary, 3, ledger);
  testing::FaultInjectingFileSystem fs(HostFileSystem());
  const std::string name = PostSummary(fs, Settings(), summary, {1798092907, 60}, &ledger);
  EXPECT_EQ(name, "in/" + SerialText(serial) + ".pkt");
  EXPECT_EQ(Files("in"), std::vector<std::string>{SerialText(serial) + ".pkt"});
  const testing::DecodedPacket packet = testing::DecodePacket(ReadFile(name));
  ASSERT_EQ(packet.messages.size(), 3u);
  std::string body;
  for (std::size_t i = 0; i < 3; ++i) {
    const testing::DecodedMessage& m = packet.messages[i];
    EXPECT_EQ(m.subject, "Statistics (" + std::to_string(i + 1) + "/3)");
    EXPECT_EQ(m.Kludge("MSGID"), "2:5020/1042 " + SerialText(serial + static_cast<std::uint32_t>(i)));
    for (const std::string& line : m.body) body += line + "\r\n";
  }
  EXPECT_EQ(body, summary.text);
  EXPECT_EQ(packet.messages[0].Kludge("TZUTC"), "0100");
  const PostEntry entry{1798092907, serial, 3, HashOf(summary.text), "VANTOMIR.STATS"};
  EXPECT_EQ(ReadPostLedger(HostFileSystem()).entries, std::vector<PostEntry>{entry});
  EXPECT_EQ(ledger.entries, std::vector<PostEntry>{entry});
  // The ledger is renamed into place after the packet is named.
  const std::vector<std::string>& names = fs.names();
  const auto packetNamed = std::find(names.begin(), names.end(), "rename " + name);
  const auto ledgerNamed = std::find(names.begin(), names.end(), "rename VANTOMIR.PST");
  EXPECT_LT(packetNamed, ledgerNamed);
  EXPECT_NE(ledgerNamed, names.end());
}

// The same summary posted once more takes serials of its own, all 400 of two
// posts of 200 parts distinct; posted with its ledger lost, it takes the
// first post's again, a dupe to the tosser.
TEST(PostSummary, OnceMoreTakesNewSerialsAndWithoutItsLedgerTheFirstOnes) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const std::string text = SummaryOf(3000);
  const PostedSummary summary{text, kMonth.period};
  std::set<std::string> msgids;
  std::vector<std::string> names;
  for (int post = 0; post < 2; ++post) {
    PostLedger ledger = ReadPostLedger(HostFileSystem());
    names.push_back(PostSummary(HostFileSystem(), Settings(), summary, {1798092907, 0}, &ledger));
    const std::vector<std::string> packet = Msgids(names.back());
    EXPECT_EQ(packet.size(), 200u);
    msgids.insert(packet.begin(), packet.end());
  }
  EXPECT_EQ(msgids.size(), 400u);
  std::filesystem::remove("VANTOMIR.PST");
  PostLedger lost;
  EXPECT_EQ(Msgids(PostSummary(HostFileSystem(), Settings(), summary, {1798099999, 0}, &lost)), Msgids(names[0]));
}

// A damaged entry is lost alone: the new ledger holds the sound ones and the
// new post.
TEST(PostSummary, KeepsTheSoundEntriesOfADamagedLedger) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  const PostEntry sound{1798000000, 5000, 5, HashOf("old"), "VANTOMIR.STATS"};
  std::string bytes = EncodePostLedger({sound, PostEntry{1798000100, 6000, 1, HashOf("lost"), "VANTOMIR.STATS"}});
  bytes[bytes.size() - 100] ^= 1;
  WriteFile("VANTOMIR.PST", bytes);
  PostLedger ledger = ReadPostLedger(HostFileSystem());
  EXPECT_EQ(PostLedgerDamageLine(ledger), "VANTOMIR.PST is damaged: 1 post of the ledger is lost");
  PostSummary(HostFileSystem(), Settings(), {"Text\r\n", "whole 1 2"}, {1798092907, 0}, &ledger);
  const PostLedger after = ReadPostLedger(HostFileSystem());
  EXPECT_EQ(after.lostEntries, 0u);
  ASSERT_EQ(after.entries.size(), 2u);
  EXPECT_EQ(after.entries[0], sound);
  EXPECT_EQ(after.entries[1].textHash, HashOf("Text\r\n"));
  EXPECT_FALSE(testing::AnyTemporaryFile());
}

}  // namespace
}  // namespace vantomir
