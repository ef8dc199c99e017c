#include "log/log_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/text_ops.h"
#include "platform/console.h"
#include "platform/line_reader.h"
#include "support/forwarding_file_system.h"
#include "support/log_lines.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Columns;
using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

std::string Cell(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
  return text;
}

template <typename TableType, typename... Columns>
void DescribeTable(std::ostream& out, const char* name, const TableType& table, const Columns&... columns) {
  out << name << " count " << table.count << " current " << table.currentRow << '\n';
  for (std::size_t row = 0; row < table.Keys().size(); ++row) {
    out << "  [" << table.Keys()[row] << ']';
    ((out << ' ' << Cell(columns[row])), ...);
    out << '\n';
  }
}

// All that a read leaves: the tables cell by cell, the kept texts, the
// skipped lines, the screen and the side files.
struct Outcome {
  std::string begin;
  std::string tally;
  std::string failure;

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "begin: " << o.begin << "\nfailure: " << o.failure << '\n' << o.tally;
  }
};

// Runs `read` with a fresh tally and side files, and describes what it left;
// `read` says which BEGIN line it found, if any.
Outcome Record(const std::function<void(LineSink&, std::string* begin)>& read) {
  LogTally tally;
  SideFiles sides;
  RecordingConsole screen;
  for (SideFile side : kSideFiles) sides[side].Create(HostFileSystem(), SideFileName(side));
  LineSink sink{tally, sides, screen};
  Outcome outcome;
  outcome.begin = "none";
  try {
    read(sink, &outcome.begin);
  } catch (const Failure& failure) {
    outcome.failure = std::to_string(failure.code);
  }
  for (OutFile& side : sides.files) side.Close();
  std::ostringstream out;
  const DayTables& t = tally.tables;
  DescribeTable(out, "echo", t.echo, t.echo.received, t.echo.sent);
  DescribeTable(out, "inbound", t.inbound, t.inbound.packetBytes, t.inbound.archiveBytes, t.inbound.dupes);
  DescribeTable(out, "outbound", t.outbound, t.outbound.packetBytes);
  out << "begin [" << tally.lastBeginLine << "] end [" << tally.lastEndLine << "]\n";
  out << "skipped " << tally.skippedLines << " first " << tally.firstSkippedLine << '\n';
  out << "screen [" << screen.text() << "]\n";
  for (SideFile side : kSideFiles) out << SideFileName(side) << " [" << ReadFile(SideFileName(side)) << "]\n";
  outcome.tally = out.str();
  return outcome;
}

// The plain reading: line by line, up to the first line that contains
// "BEGIN", then every later line to its handler.
Outcome LineByLine(FileSystem& fs, const std::string& name) {
  return Record([&](LineSink& sink, std::string* begin) {
    File file = File::OpenRead(fs, name);
    LineReader reader(file);
    std::string_view line;
    std::uint64_t number = 0;
    while (reader.Next(&line)) {
      ++number;
      if (Contains(line, "BEGIN")) {
        *begin = std::to_string(number) + " " + std::string(line);
        break;
      }
    }
    if (*begin != "none") {
      while (reader.Next(&line)) {
        sink.tally.lineNumber = ++number;
        DispatchLine(sink, line);
      }
    }
    file.Close();
  });
}

// The same through LogReader; `lineEnds` takes its count of line ends.
Outcome ReadAhead(FileSystem& fs, const std::string& name, int threads, std::size_t block,
                  std::uint64_t* lineEnds = nullptr, ThreadStarter starter = nullptr) {
  return Record([&](LineSink& sink, std::string* begin) {
    File file = File::OpenRead(fs, name);
    {
      LogReader reader(file, threads, block, LogStart{}, std::move(starter));
      std::string line;
      std::uint64_t number = 0;
      if (reader.FindBegin(&line, &number)) {
        *begin = std::to_string(number) + " " + line;
        reader.TallyRest(sink);
      }
      if (lineEnds != nullptr) *lineEnds = reader.LineEnds();
    }
    file.Close();
  });
}

// CR, LF and CR LF pairs of a text, each once; less one where the text
// ends in a line of NULs alone that begins a block of `block` bytes after an
// LF, or begins the text, which the journals have never counted as a line.
std::uint64_t CountLineEnds(const std::string& text, std::size_t block) {
  std::uint64_t ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++ends;
  }
  const std::size_t last = text.find_last_of("\r\n");
  const std::size_t begins = last == std::string::npos ? 0 : last + 1;
  if (begins < text.size() && text.find_first_not_of('\0', begins) == std::string::npos && begins % block == 0 &&
      (begins == 0 || text[begins - 1] == '\n')) {
    --ends;
  }
  return ends;
}

std::string TrafficSample() {
  return DosLines({
      "noise before the first line",
      "BEGIN 12/01/1996 03:00:00 toss",
      Columns({{1, "+ ECHO"}, {13, "AREA.ONE "}, {45, "  12"}, {57, "   3"}}),
      Columns({{1, "+ ECHO"}, {13, "AREA.TWO "}, {62, "Dupes=4"}}),
      "   @ O=2:5000/1.0 S=1234b packet",
      Columns({{1, "+ ECHO"}, {13, "AREA.TWO "}, {62, "Dupes=2"}}),
      "&  Unpacking from 2:5000/7; 99999b archive",
      ">  Packing     2:5000/9 (512b)",
      Columns({{1, "# Netmail"}, {45, "   2"}}),
      Columns({{1, "% PACK: Found"}, {45, "   5"}}),
      "% FORWARD: msg to 2:5000/1 via hub; 10b ok",
      "% REMAP: xx  Netmail to Sysop subj: hi",
      "* AF 2:5000/3 +AREA.ONE",
      "! Bad packet password",
      "   @ O=broken",
      "END 12/01/1996 03:04:00 done",
      "the word BEGIN inside noise",
  });
}

// Logs whose line ends, NULs and long lines fall on every kind of block
// edge, and whose amounts test where sums can be taken per block.
std::vector<std::string> Samples() {
  std::vector<std::string> samples = {
      "",
      "\n",
      "\r",
      "\r\n\r\n",
      "BE\rBE\n\nBE",
      "BE\r\0\nBE",
      std::string("BE\0GIN\0\0", 8),
      std::string("BEGIN x\r\n\0\0", 11),
      "BEGIN " + std::string(3000, 'x') + "\r\n+ EC  " + std::string(5000, 'y'),
      TrafficSample(),
      TrafficSample() + "BEGIN without an end",
      "noise\r\nBEGIN at the very end",
      // The first line holds the word and is a traffic line: its counts are not tallied.
      DosLines({testing::Echo("BEGIN.AREA", 5, 1), testing::Echo("BEGIN.AREA", 7, 2), testing::PacketIn("5000/1", 3)}),
      // Runs of NULs longer than a block, inside lines and between them, and
      // a CR and an LF with NULs between them (two line ends) on any edge.
      "BEGIN a\r" + std::string(70, '\0') + "\nBEGIN b",
      std::string(9000, '\0') + "BEGIN c" + std::string(5000, '\0') + "\r" + std::string(300, '\0') + "\n+ ECHO  X",
      "+ EC" + std::string(6000, '\0') + "HO      AREA" + std::string(4100, '\0') + "       12\r\nBEGIN\r" +
          std::string(4096, '\0'),
      std::string("BEGIN\r\n+ ECHO      A\0B ") + std::string(40, ' ') + "7\r\n   @ O=1:2/3.0 S=4\0" + "5b\r\n",
  };
  // Amounts that a block cannot sum as whole numbers: fractions, negative
  // and huge counts, bytes that overflow a cell, and counts that pass 2^24
  // (one 9999 more than 1677 times), where single precision starts to round.
  std::vector<std::string> odd = {testing::BeginLine("12/01/1996")};
  for (const char* count : {" 1.5", "  -3", "1E30", "&H1F", "9e38", " 3e8", "   7"}) {
    odd.push_back(Columns({{1, "+ ECHO"}, {13, "ODD"}, {45, count}, {57, "   1"}}));
    odd.push_back(Columns({{1, "# Netmail"}, {45, count}}));
    odd.push_back(Columns({{1, "+ ECHO"}, {13, "ODD"}, {62, std::string("Dupes=") + count}}));
  }
  for (const char* bytes : {"3e38", "3e38", "-5", "16777217", "0.25", "1e999"}) {
    odd.push_back("   @ O=2:5000/1.0 S=" + std::string(bytes) + "b packet");
    odd.push_back(">  Packing     2:5000/9 (" + std::string(bytes) + "b)");
  }
  samples.push_back(DosLines(odd));
  std::vector<std::string> many = {testing::BeginLine("12/01/1996")};
  for (int i = 0; i < 1800; ++i) {
    many.push_back(testing::Echo("BIG", 9999, i % 3));
    many.push_back(testing::Dupes("DUP", 9999));
    if (i % 600 == 0) many.push_back(testing::PacketIn("5000/1", 9999));
  }
  samples.push_back(DosLines(many));
  // Duplicates before any packet of a block, carried to the row of the last
  // packet of a block before, also where that row comes again.
  std::vector<std::string> carried = {testing::BeginLine("12/01/1996")};
  for (int i = 0; i < 300; ++i) {
    carried.push_back(testing::Dupes("D" + std::to_string(i % 5), 1 + i % 9));
    if (i % 7 == 0) carried.push_back(testing::ArchiveIn("2:5000/" + std::to_string(i % 3), 100 + i));
    if (i % 11 == 0) carried.push_back(testing::PacketOut("2:5000/" + std::to_string(i % 4), 7));
  }
  samples.push_back(DosLines(carried));
  // Random bytes drawn mostly from line ends, NULs and the selectors' marks.
  std::mt19937 random(7);
  const std::string alphabet = "\r\n\r\n\0\0 +ECBGINDPdupes=0123456789&>#%*!@:;/().b";
  for (int s = 0; s < 20; ++s) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 3000);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % (alphabet.size() - 1)]);
    samples.push_back(text);
  }
  std::string traffic;
  for (int i = 0; i < 40; ++i) traffic += TrafficSample();
  samples.push_back(traffic);
  return samples;
}

TEST(LogReader, TalliesEveryLogAsLineByLine) {
  ScopedTempDir dir;
  FileSystem& fs = HostFileSystem();
  const std::vector<std::string> samples = Samples();
  for (std::size_t s = 0; s < samples.size(); ++s) {
    WriteFile("KELDO.LOG", samples[s]);
    const Outcome expected = LineByLine(fs, "KELDO.LOG");
    for (int threads : {0, 1, 3}) {
      for (std::size_t block : {1, 5, 64, 4096}) {
        SCOPED_TRACE("sample " + std::to_string(s) + ", threads " + std::to_string(threads) + ", block " +
                     std::to_string(block));
        std::uint64_t lineEnds = 0;
        EXPECT_EQ(ReadAhead(fs, "KELDO.LOG", threads, block, &lineEnds), expected);
        EXPECT_EQ(lineEnds, CountLineEnds(samples[s], block));
      }
    }
  }
}

// Fails every read that reaches byte `from` on, with a short read up to it
// first, whichever thread reads.
class FailsFrom : public testing::ForwardingFileSystem {
 public:
  FailsFrom(FileSystem& inner, std::uint64_t from) : ForwardingFileSystem(inner), from_(from) {}
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    if (offset >= from_) throw Failure(kDeviceIoError, "KELDO.LOG: Input/output error");
    return ForwardingFileSystem::ReadAt(file, offset, buffer,
                                        static_cast<std::size_t>(std::min<std::uint64_t>(n, from_ - offset)));
  }
  // No size hint: the reader finds the log's end by reading to it.
  std::optional<std::uint64_t> SizeHint(FileHandle) override { return std::nullopt; }

 private:
  const std::uint64_t from_;
};

// A read that fails comes out after the lines read whole before it (a CR as
// the last byte read already ends one), whichever thread met it.
TEST(LogReader, AReadFailureComesAfterTheWholeLinesReadBeforeIt) {
  ScopedTempDir dir;
  const std::string log = TrafficSample() + TrafficSample() + "\r" + TrafficSample();
  for (int threads : {0, 2}) {
    for (std::size_t from = 0; from < log.size(); from += 37) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", failing from byte " + std::to_string(from));
      std::string prefix = log.substr(0, from);
      prefix.erase(prefix.find_last_of("\r\n") == std::string::npos ? 0 : prefix.find_last_of("\r\n") + 1);
      WriteFile("PREFIX.LOG", prefix);
      Outcome expected = LineByLine(HostFileSystem(), "PREFIX.LOG");
      expected.failure = std::to_string(kDeviceIoError);
      WriteFile("KELDO.LOG", log);
      FailsFrom fs(HostFileSystem(), from);
      EXPECT_EQ(ReadAhead(fs, "KELDO.LOG", threads, 50), expected);
    }
  }
}

// However many of its threads start, the reader tallies the same, and
// waits for no thread that is not there.
TEST(LogReader, TalliesTheSameWithTheThreadsThatStart) {
  ScopedTempDir dir;
  std::string log;
  for (int i = 0; i < 40; ++i) log += TrafficSample();
  WriteFile("KELDO.LOG", log);
  const Outcome expected = LineByLine(HostFileSystem(), "KELDO.LOG");
  ::alarm(120);
  for (int startable = 0; startable <= 3; ++startable) {
    SCOPED_TRACE(std::to_string(startable) + " threads start");
    int started = 0;
    const ThreadStarter start = [&](std::function<void()> body) {
      if (started == startable) throw std::system_error(EAGAIN, std::generic_category(), "thread");
      ++started;
      return std::thread(std::move(body));
    };
    EXPECT_EQ(ReadAhead(HostFileSystem(), "KELDO.LOG", 3, 64, nullptr, start), expected);
  }
  ::alarm(0);
}

// A read from the middle of the log: numbered on from `lineBase`, an LF
// first left out, every byte hashed.
TEST(LogReader, ReadsOnFromWhereAStartPlacesIt) {
  ScopedTempDir dir;
  const std::string head = DosLines({"BEGIN 12/01/1996 03:00:00 toss", testing::Echo("A", 1, 2)}) + "noise\r";
  const std::string rest = "\n" + DosLines({testing::Echo("A", 3, 4), "BEGIN again", testing::PacketIn("5000/1", 9)});
  WriteFile("KELDO.LOG", head + rest);
  for (int threads : {0, 2}) {
    for (std::size_t block : {3, 4096}) {
      ContentHash hash;
      File file = File::OpenRead(HostFileSystem(), "KELDO.LOG");
      LogReader reader(file, threads, block, LogStart{head.size(), 3, true, &hash});
      std::string line;
      std::uint64_t number = 0;
      ASSERT_TRUE(reader.FindBegin(&line, &number));
      EXPECT_EQ(line, "BEGIN again");
      EXPECT_EQ(number, 5u);
      LogTally tally;
      SideFiles sides;
      RecordingConsole screen;
      LineSink sink{tally, sides, screen};
      reader.TallyRest(sink);
      EXPECT_EQ(tally.tables.inbound.packetBytes[1], 9);
      EXPECT_EQ(tally.tables.echo.Size(), 0u);
      EXPECT_EQ(reader.LineEnds(), 3u);
      EXPECT_EQ(hash.Digest(), HashOf(rest));
    }
  }
}

// A last line that waits is neither handed on, counted nor hashed, however
// the blocks fall around it: the hash stops at its start, as the journal
// records the bytes merged, and the next read starts with it whole.
TEST(LogReader, ALastLineThatWaitsIsNeitherReadNorHashed) {
  ScopedTempDir dir;
  std::string whole = DosLines({"BEGIN 12/01/1996 03:00:00 toss"});
  for (int i = 0; i < 30; ++i) whole += DosLines({testing::Echo("A" + std::to_string(i % 7), 1, 2)});
  for (const std::string& last : {std::string("\0END 12/0\0", 10), std::string("BEGIN 12/01/199"), std::string("E")}) {
    for (const char* end : {"\r\n", "\r", "\n"}) {
      const std::string merged = whole.substr(0, whole.size() - 2) + end;
      WriteFile("KELDO.LOG", merged + last);
      for (int threads : {0, 2}) {
        for (std::size_t block : {3, 17, 64, 4096}) {
          SCOPED_TRACE(std::to_string(threads) + " threads, block " + std::to_string(block));
          ContentHash hash;
          File file = File::OpenRead(HostFileSystem(), "KELDO.LOG");
          LogStart start{0, 0, false, &hash};
          start.holdLastLine = true;
          LogReader reader(file, threads, block, start);
          std::string line;
          std::uint64_t number = 0;
          ASSERT_TRUE(reader.FindBegin(&line, &number));
          LogTally tally;
          SideFiles sides;
          RecordingConsole screen;
          LineSink sink{tally, sides, screen};
          reader.TallyRest(sink);
          EXPECT_TRUE(reader.LastLineHeld());
          EXPECT_EQ(reader.LineEnds(), 31u);
          EXPECT_EQ(hash.size(), merged.size());
          EXPECT_EQ(hash.Digest(), HashOf(merged));
          EXPECT_EQ(tally.lastEndLine, "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantomir
