#include "log/log_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "platform/line_reader.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::FaultInjectingFileSystem;
using testing::ScopedTempDir;
using testing::WriteFile;

// One kept line as text, so that two readings compare with EXPECT_EQ.
std::string Describe(std::uint64_t number, Selector kind, std::string_view text, const TrafficCounts& counts,
                     std::string_view key) {
  std::ostringstream out;
  out << number << ' ' << static_cast<int>(kind);
  if (IsTraffic(kind)) {
    out << " m" << counts.malformed;
    if (!counts.malformed) {
      out << " [" << key << "] " << counts.received << ' ' << counts.sent << ' ' << counts.amount << " d"
          << counts.hasDupes;
    }
  } else {
    out << " [" << text << ']';
  }
  return out.str();
}

// What the plain line reader and the handlers' first step make of a file.
std::vector<std::string> Reference(FileSystem& fs, const std::string& name) {
  std::vector<std::string> kept;
  FileHandle file = fs.OpenRead(name);
  LineReader reader(fs, file);
  std::string_view line;
  std::uint64_t number = 0;
  while (reader.Next(&line)) {
    ++number;
    const Selector kind = Classify(line);
    if (kind == Selector::kNone && !Contains(line, "BEGIN")) continue;
    TrafficFields fields;
    if (IsTraffic(kind)) fields = ReadTrafficLine(kind, line);
    kept.push_back(Describe(number, kind, line, fields.counts, fields.key.text));
  }
  fs.Close(file);
  return kept;
}

// The same through LogReader, checking the batch limit on the way.
std::vector<std::string> ReadAhead(LogReader& reader, std::size_t limit) {
  std::vector<std::string> kept;
  LineBatch batch;
  while (reader.Next(&batch)) {
    EXPECT_FALSE(batch.lines.empty());
    EXPECT_LE(batch.lines.size(), limit);
    for (const ReadLine& line : batch.lines) {
      std::string_view key;
      if (IsTraffic(line.kind) && !line.malformed) {
        Table table;
        key = reader.Key(line.keyId, &table).text;
        EXPECT_EQ(table, TableOf(line.kind));
      }
      kept.push_back(Describe(batch.lineBase + line.number, line.kind, line.Text(), line.Counts(), key));
    }
  }
  return kept;
}

std::string TrafficSample() {
  return testing::DosLines({
      "noise before the first line",
      "BEGIN 12/01/1996 03:00:00 toss",
      testing::Columns({{1, "+ ECHO"}, {13, "AREA.ONE "}, {45, "  12"}, {57, "   3"}}),
      testing::Columns({{1, "+ ECHO"}, {13, "AREA.TWO "}, {62, "Dupes=4"}}),
      "   @ O=2:5000/1.0 S=1234b packet",
      "&  Unpacking from 2:5000/7; 99999b archive",
      ">  Packing     2:5000/9 (512b)",
      testing::Columns({{1, "# Netmail"}, {45, "   2"}}),
      testing::Columns({{1, "% PACK: Found"}, {45, "   5"}}),
      "% FORWARD: msg to 2:5000/1 via hub; 10b ok",
      "% REMAP: xx  Netmail to Sysop subj: hi",
      "* AF 2:5000/3 +AREA.ONE",
      "! Bad packet password",
      "   @ O=broken",
      "END 12/01/1996 03:04:00 done",
      "the word BEGIN inside noise",
  });
}

// Logs whose line ends, NULs and long lines fall on every kind of block edge.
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
      // Runs of NULs longer than a block, inside lines and between them, and
      // a CR and an LF with NULs between them (two line ends) on any edge.
      "BEGIN a\r" + std::string(70, '\0') + "\nBEGIN b",
      std::string(9000, '\0') + "BEGIN c" + std::string(5000, '\0') + "\r" + std::string(300, '\0') + "\n+ ECHO  X",
      "+ EC" + std::string(6000, '\0') + "HO      AREA" + std::string(4100, '\0') + "       12\r\nBEGIN\r" +
          std::string(4096, '\0'),
  };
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

TEST(LogReader, KeepsEveryLineTheHandlersNeedInOrder) {
  ScopedTempDir dir;
  FileSystem& fs = HostFileSystem();
  const std::vector<std::string> samples = Samples();
  for (std::size_t s = 0; s < samples.size(); ++s) {
    WriteFile("KELDO.LOG", samples[s]);
    const std::vector<std::string> expected = Reference(fs, "KELDO.LOG");
    for (int threads : {0, 1, 3}) {
      for (std::size_t block : {1, 5, 64, 4096}) {
        for (std::size_t limit : {1, 3, 16384}) {
          SCOPED_TRACE("sample " + std::to_string(s) + ", threads " + std::to_string(threads) + ", block " +
                       std::to_string(block) + ", limit " + std::to_string(limit));
          FileHandle file = fs.OpenRead("KELDO.LOG");
          {
            LogReader reader(fs, file, threads, block, limit);
            EXPECT_EQ(ReadAhead(reader, limit), expected);
          }
          fs.Close(file);
        }
      }
    }
  }
}

// However many of its threads start (none, some readers and no feeder,
// all), the reader keeps the same lines, and waits for no thread that is
// not there.
TEST(LogReader, ReadsTheWholeLogWithTheThreadsThatStart) {
  ScopedTempDir dir;
  FileSystem& fs = HostFileSystem();
  std::string log;
  for (int i = 0; i < 40; ++i) log += TrafficSample();
  WriteFile("KELDO.LOG", log);
  const std::vector<std::string> expected = Reference(fs, "KELDO.LOG");
  // A reader that waited for a missing thread would hang: the alarm ends it.
  ::alarm(120);
  constexpr int kReaders = 3;
  for (int startable = 0; startable <= kReaders + 1; ++startable) {
    for (bool memory : {false, true}) {
      SCOPED_TRACE(std::to_string(startable) + " threads start, then " + (memory ? "no memory" : "no thread"));
      int started = 0;
      const ThreadStarter start = [&](std::function<void()> body) {
        if (started == startable) {
          if (memory) throw std::bad_alloc();
          throw std::system_error(EAGAIN, std::generic_category(), "thread");
        }
        ++started;
        return std::thread(std::move(body));
      };
      FileHandle file = fs.OpenRead("KELDO.LOG");
      {
        LogReader reader(fs, file, kReaders, 64, 16384, LogStart{}, start);
        EXPECT_EQ(ReadAhead(reader, 16384), expected);
      }
      fs.Close(file);
      EXPECT_EQ(started, startable);
    }
  }
  ::alarm(0);
}

TEST(LogReader, AReadFailureComesAfterTheWholeLinesReadBeforeIt) {
  ScopedTempDir dir;
  const std::string log = TrafficSample() + TrafficSample();
  constexpr std::size_t kBlockSize = 50;
  for (int threads : {0, 2}) {
    for (std::size_t reads = 1; reads * kBlockSize < log.size(); ++reads) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", failing read " + std::to_string(reads));
      // What was read before the failure holds its whole lines; a CR as its
      // last byte already ends one.
      std::string prefix = log.substr(0, (reads - 1) * kBlockSize);
      prefix.erase(prefix.find_last_of("\r\n") + 1);
      WriteFile("PREFIX.LOG", prefix);
      const std::vector<std::string> expected = Reference(HostFileSystem(), "PREFIX.LOG");
      WriteFile("KELDO.LOG", log);
      FaultInjectingFileSystem fs(HostFileSystem());
      FileHandle file = fs.OpenRead("KELDO.LOG");
      fs.FailAt(fs.operations() + reads, EIO);
      std::vector<std::string> kept;
      try {
        LogReader reader(fs, file, threads, kBlockSize, 16384);
        LineBatch batch;
        while (reader.Next(&batch)) {
          for (const ReadLine& line : batch.lines) {
            std::string_view key;
            if (IsTraffic(line.kind) && !line.malformed) {
              Table table;
              key = reader.Key(line.keyId, &table).text;
            }
            kept.push_back(Describe(batch.lineBase + line.number, line.kind, line.Text(), line.Counts(), key));
          }
        }
        ADD_FAILURE() << "no failure";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, FailureCodeForErrno(EIO));
      }
      EXPECT_EQ(kept, expected);
      fs.FailAt(0, 0);
      fs.Close(file);
    }
  }
}

}  // namespace
}  // namespace vantomir
