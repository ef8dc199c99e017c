#include "log/binkd_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/console.h"
#include "support/forwarding_file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

std::string Cell(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
  return text;
}

std::string Stamp(const BinkdStamp& s) {
  return std::to_string(s.month) + "/" + std::to_string(s.day) + " " + std::to_string(s.hour) + ":" +
         std::to_string(s.minute) + ":" + std::to_string(s.second);
}

// All that a read leaves: the tables cell by cell, the skipped lines, the
// screen, the error lines with their headers, the dates, the line ends and
// the sessions left open.
struct Outcome {
  std::string tally;
  std::string failure;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "failure: " << o.failure << '\n' << o.tally;
  }
};

Outcome Read(FileSystem& fs, const std::string& name, int threads, std::size_t block, LogStart start = {},
             const std::vector<OpenSession>& open = {}) {
  LogTally tally;
  SideFiles sides;
  RecordingConsole screen;
  for (SideFile side : kSideFiles) sides[side].Create(HostFileSystem(), SideFileName(side));
  LineSink sink{tally, sides, screen};
  BinkdSessions sessions;
  sessions.Restore(open);
  Outcome outcome;
  std::ostringstream out;
  File file = File::OpenRead(fs, name);
  {
    BinkdReader reader(file, start, threads, block);
    int firsts = 0;
    try {
      reader.Tally(sink, sessions, [&](const BinkdStamp& first) {
        ++firsts;
        // Nothing of the read has reached the tally yet.
        out << "first " << Stamp(first) << " before marks [" << screen.text() << "] rows "
            << tally.tables.inbound.Size() + tally.tables.outbound.Size() << '\n';
      });
    } catch (const Failure& failure) {
      outcome.failure = std::to_string(failure.code);
    }
    const BinkdSpan& span = reader.Span();
    out << "firsts " << firsts << " span " << span.any << " " << Stamp(span.first) << " - " << Stamp(span.last) << '\n';
    out << "line ends " << reader.LineEnds() << " held " << reader.LastLineHeld() << '\n';
  }
  file.Close();
  for (OutFile& side : sides.files) side.Close();
  const DayTables& t = tally.tables;
  for (std::size_t row = 1; row <= t.inbound.Size(); ++row) {
    out << "in [" << t.inbound.node[row] << "] " << Cell(t.inbound.packetBytes[row]) << ' '
        << Cell(t.inbound.archiveBytes[row]) << '\n';
  }
  for (std::size_t row = 1; row <= t.outbound.Size(); ++row) {
    out << "out [" << t.outbound.node[row] << "] " << Cell(t.outbound.packetBytes[row]) << '\n';
  }
  out << "echo rows " << t.echo.Size() << '\n';
  out << "skipped " << tally.skippedLines << " first " << tally.firstSkippedLine << '\n';
  out << "screen [" << screen.text() << "]\n";
  out << "errors [" << ReadFile("KELDO.ERR") << "]\n";
  for (const OpenSession& s : sessions.Kept()) out << "open " << s.pid << " " << s.node << '\n';
  outcome.tally = out.str();
  return outcome;
}

// A day of three nodes' sessions, their lines interleaved as binkd writes
// them, with a failed call, a wrong password and binkd's own start between.
const std::vector<std::string> kDay = {
    "",
    "  05 Mar 07:59:01 [27881] BEGIN, binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf",
    "- 05 Mar 08:01:08 [27881] incoming from 127.0.0.1 (58744)",
    "+ 05 Mar 08:01:09 [28202] incoming session with 127.0.0.1",
    "+ 05 Mar 08:01:09 [28202] addr: 2:5020/2@fidonet",
    "+ 05 Mar 08:01:09 [28202] addr: 2:5020/22@fidonet",
    "+ 05 Mar 08:01:09 [28203] call to 2:5020/4@fidonet",
    "+ 05 Mar 08:01:09 [28202] sent: /var/spool/ftn/out/65e6d144.su0 (3086, 3086.00 CPS, 2:5020/2@fidonet)",
    "? 05 Mar 08:01:09 [28203] connection to 2:5020/4@fidonet failed: Connection refused",
    "+ 05 Mar 08:01:09 [28202] rcvd: 65e6d13e.su0 (5529, 5529.00 CPS, 2:5020/2@fidonet)",
    "+ 05 Mar 08:01:09 [28202] rcvd: NODELIST.Z27 (70000, 70000.00 CPS, 2:5020/2@fidonet)",
    "  05 Mar 08:01:09 [28203] session closed, quitting...",
    "+ 05 Mar 08:01:09 [28202] done (from 2:5020/2@fidonet, OK, S/R: 1/2 (3086/75529 bytes))",
    "  05 Mar 08:01:09 [28202] session closed, quitting...",
    "+ 05 Mar 13:05:04 [28833] incoming session with 127.0.0.1",
    "+ 05 Mar 13:05:05 [28833] addr: 2:5020/2.0@fidonet",
    "+ 05 Mar 13:05:05 [28833] rcvd: 0c000006.pkt (20505, 20505.00 CPS, 2:5020/2@fidonet)",
    "+ 05 Mar 13:05:05 [28833] rcvd: 0C000007.PKT (1, 1.00 CPS, 2:5020/2.7@fidonet)",
    "+ 05 Mar 13:05:05 [28833] rcvd: broken line without its fields",
    "? 05 Mar 13:05:06 [28833] a session's error after its transfers",
    "a line of another program",
    "+ 05 Mar 20:10:02 [16800] incoming session with 127.0.0.1",
    "? 05 Mar 20:10:03 [16800] `CRAM-MD5-e819': incorrect password",
    "! 05 Mar 20:10:04 [27881] got signal #15.",
    "  05 Mar 20:10:05 [30001] BEGIN, binkd/1.1a-115/Linux -s",
    "? 05 Mar 20:10:06 [28833] no session after binkd's start",
    "+ 05 Mar 20:11:00 [30002] call to 2:5020/4@fidonet",
    "+ 05 Mar 20:11:01 [30002] sent: /out/x.pkt (4294967296, 9.00 CPS, 2:5020/4@fidonet)",
    "+ 05 Mar 20:11:02 [30002] sent: /out/y.pkt (16777217, 9.00 CPS, 2:5020/4@fidonet)",
    "+ 05 Mar 20:11:02 [30002] sent: /out/z.pkt (1, 9.00 CPS, 2:5020/4@fidonet)",
};

std::string Lines(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

TEST(BinkdReader, CountsEachLineForWhatItSays) {
  ScopedTempDir dir;
  WriteFile("binkd.log", Lines(kDay));
  const Outcome outcome = Read(HostFileSystem(), "binkd.log", 0, 4096);
  EXPECT_EQ(outcome.failure, "");
  // Packets and bundles by the node each line names; the nodelist left
  // out; every file sent; a sum past 2^24 rounded as the classic tally
  // rounds it, line by line.
  const std::string expected =
      "first 3/5 7:59:1 before marks [] rows 0\n"
      "firsts 1 span 1 3/5 7:59:1 - 3/5 20:11:2\n"
      "line ends 30 held 0\n"
      "in [2:5020/2] " +
      Cell(20505) + " " + Cell(5529) +
      "\n"
      "in [2:5020/2.7] " +
      Cell(1) + " " + Cell(0) +
      "\n"
      "out [2:5020/2] " +
      Cell(3086) +
      "\n"
      "out [2:5020/4] " +
      Cell(static_cast<float>(static_cast<double>(static_cast<float>(4294967296.0 + 16777217.0)) + 1.0)) +
      "\n"
      "echo rows 0\n"
      "skipped 2 first 19\n"
      "screen [pauuppp]\n"
      "errors [2:5020/4\r\n"
      "? 05 Mar 08:01:09 [28203] connection to 2:5020/4@fidonet failed: Connection refused\r\n"
      "2:5020/2\r\n"
      "? 05 Mar 13:05:06 [28833] a session's error after its transfers\r\n"
      "(no address)\r\n"
      "? 05 Mar 20:10:03 [16800] `CRAM-MD5-e819': incorrect password\r\n"
      "(no address)\r\n"
      "! 05 Mar 20:10:04 [27881] got signal #15.\r\n"
      "(no address)\r\n"
      "? 05 Mar 20:10:06 [28833] no session after binkd's start\r\n"
      "]\n"
      "open 30002 2:5020/4\n";
  EXPECT_EQ(outcome.tally, expected);
}

// Logs whose line ends, NULs and long lines fall on every kind of block
// edge, and whose amounts test where sums can be taken per block.
std::vector<std::string> Samples() {
  std::vector<std::string> samples = {"", "\n", "\r", "\r\n\r\n", Lines(kDay), Lines(kDay, "\r\n"), Lines(kDay, "\r")};
  std::string nuls = Lines(kDay);
  for (std::size_t at = 5; at < nuls.size(); at += 97) nuls.insert(at, std::string(at % 3 + 1, '\0'));
  samples.push_back(nuls);
  samples.push_back(std::string(5000, '\0') + "\n" + Lines(kDay) + std::string(3000, 'x') + "\n" + Lines(kDay));
  samples.push_back(Lines(kDay) + "+ 05 Mar 20:11:03 [30002] sent: /out/last.pkt (5, 1 CPS, 2:5020/9@fidonet)");
  // Many sessions side by side, the errors of each among its transfers.
  std::mt19937 random(31);
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) {
    const std::string pid = std::to_string(100 + random() % 7);
    const std::string at = "05 Mar 1" + std::to_string(random() % 10) + ":00:00 [" + pid + "] ";
    const std::string node = "2:50" + std::to_string(random() % 20) + "/" + std::to_string(random() % 9);
    switch (random() % 8) {
      case 0:
        many.push_back("+ " + at + "call to " + node + "@fidonet");
        break;
      case 1:
        many.push_back("+ " + at + "addr: " + node + "@fidonet");
        break;
      case 2:
        many.push_back("  " + at + "session closed, quitting...");
        break;
      case 3:
        many.push_back("? " + at + "an error");
        break;
      case 4:
        many.push_back("+ " + at + "rcvd: a" + std::to_string(i) + (i % 2 ? ".pkt" : ".we3") + " (" +
                       std::to_string(random() % 100000) + ", 1.00 CPS, " + node + "@fidonet)");
        break;
      case 5:
        many.push_back("+ " + at + "sent: /o/b.pkt (" + std::to_string(random() % 100000) + ", 1 CPS, " + node + ")");
        break;
      case 6:
        many.push_back("+ " + at + "incoming session with 127.0.0.1");
        break;
      default:
        many.push_back(random() % 50 == 0 ? "  " + at + "BEGIN, binkd/1.1a" : "- " + at + "SYS x");
        break;
    }
  }
  samples.push_back(Lines(many));
  // Random bytes drawn mostly from line ends, NULs and the layout's parts.
  const std::string alphabet = "\r\n\n\0 +?!05Mar:[]0123 rcvd: sent: (1, 2:1/1)@.pkt";
  for (int s = 0; s < 10; ++s) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 3000);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    samples.push_back(text);
  }
  return samples;
}

// The blocks add up as the lines one by one: a block of a byte carries
// every line to the thread that tallies, where it is taken alone.
TEST(BinkdReader, TalliesEveryLogAsLineByLine) {
  ScopedTempDir dir;
  FileSystem& fs = HostFileSystem();
  const std::vector<std::string> samples = Samples();
  for (std::size_t s = 0; s < samples.size(); ++s) {
    WriteFile("binkd.log", samples[s]);
    const Outcome expected = Read(fs, "binkd.log", 0, 1);
    for (int threads : {0, 1, 3}) {
      for (std::size_t block : {5, 64, 700, 4096}) {
        SCOPED_TRACE("sample " + std::to_string(s) + ", threads " + std::to_string(threads) + ", block " +
                     std::to_string(block));
        EXPECT_EQ(Read(fs, "binkd.log", threads, block), expected);
      }
    }
  }
}

// A read that goes on from a start: numbered on from its line base, an LF
// first left out, every byte hashed, the sessions left open carried on.
TEST(BinkdReader, ReadsOnFromWhereAStartPlacesItWithTheSessionsLeftOpen) {
  ScopedTempDir dir;
  const std::string head = Lines({kDay[0], kDay[1], kDay[3]}, "\r\n") + kDay[4] + "\r";
  const std::string rest = "\n" + Lines({kDay[9], "? 05 Mar 08:01:10 [28202] lost", "broken"}, "\r\n");
  WriteFile("binkd.log", head + rest);
  for (int threads : {0, 2}) {
    for (std::size_t block : {3, 4096}) {
      ContentHash hash;
      const Outcome outcome = Read(HostFileSystem(), "binkd.log", threads, block, LogStart{head.size(), 4, true, &hash},
                                   {OpenSession{28202, "2:5020/2"}});
      EXPECT_NE(outcome.tally.find("line ends 3 held 0\n"), std::string::npos) << outcome;
      EXPECT_NE(outcome.tally.find("errors [2:5020/2\r\n? 05 Mar 08:01:10 [28202] lost\r\n]"), std::string::npos)
          << outcome;
      EXPECT_NE(outcome.tally.find("skipped 1 first 7\n"), std::string::npos) << outcome;
      EXPECT_EQ(hash.Digest(), HashOf(rest));
    }
  }
}

// Every last line without its end waits, however the blocks fall around
// it: binkd writes its lines whole, so the next read starts with it.
TEST(BinkdReader, ALastLineWithoutItsEndWaitsAndIsNeitherReadNorHashed) {
  ScopedTempDir dir;
  const std::string merged = Lines(kDay);
  for (const std::string& last : {std::string("+ 05 Mar 21:00:00 [1] rcvd: a.pkt (9, 9 CPS, 2:1/1@fidonet)"),
                                  std::string("+ 05"), std::string("\0\0", 2)}) {
    WriteFile("binkd.log", merged + last);
    for (int threads : {0, 2}) {
      for (std::size_t block : {3, 17, 64, 4096}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, block " + std::to_string(block));
        ContentHash hash;
        LogStart start{0, 0, false, &hash};
        start.holdLastLine = true;
        WriteFile("whole.log", merged);
        const Outcome whole = Read(HostFileSystem(), "whole.log", threads, block);
        const Outcome outcome = Read(HostFileSystem(), "binkd.log", threads, block, start);
        std::string heldWhole = whole.tally;
        heldWhole.replace(heldWhole.find("held 0"), 6, "held 1");
        EXPECT_EQ(outcome.tally, heldWhole);
        EXPECT_EQ(hash.size(), merged.size());
        EXPECT_EQ(hash.Digest(), HashOf(merged));
      }
    }
  }
}

// Fails every read that reaches byte `from` on, with a short read up to it.
class FailsFrom : public testing::ForwardingFileSystem {
 public:
  FailsFrom(FileSystem& inner, std::uint64_t from) : ForwardingFileSystem(inner), from_(from) {}
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    if (offset >= from_) throw Failure(kDeviceIoError, "binkd.log: Input/output error");
    return ForwardingFileSystem::ReadAt(file, offset, buffer,
                                        static_cast<std::size_t>(std::min<std::uint64_t>(n, from_ - offset)));
  }

 private:
  const std::uint64_t from_;
};

// A read that fails comes out after the whole lines read before it.
TEST(BinkdReader, AReadFailureComesAfterTheWholeLinesReadBeforeIt) {
  ScopedTempDir dir;
  const std::string log = Lines(kDay) + Lines(kDay);
  for (int threads : {0, 2}) {
    for (std::size_t from = 0; from < log.size(); from += 101) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", failing from byte " + std::to_string(from));
      std::string prefix = log.substr(0, from);
      prefix.erase(prefix.find_last_of('\n') == std::string::npos ? 0 : prefix.find_last_of('\n') + 1);
      WriteFile("prefix.log", prefix);
      Outcome expected = Read(HostFileSystem(), "prefix.log", 0, 4096);
      expected.failure = std::to_string(kDeviceIoError);
      WriteFile("binkd.log", log);
      FailsFrom fs(HostFileSystem(), from);
      EXPECT_EQ(Read(fs, "binkd.log", threads, 50), expected);
    }
  }
}

}  // namespace
}  // namespace vantomir
