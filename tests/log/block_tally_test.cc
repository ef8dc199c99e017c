#include "log/block_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/key_store.h"
#include "platform/console.h"
#include "support/log_lines.h"

namespace vantomir {
namespace {

std::string Cell(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
  return text;
}

// Every row and cell of the tables, the current rows and the screen.
std::string Describe(const LogTally& tally, const RecordingConsole& screen) {
  std::ostringstream out;
  const DayTables& t = tally.tables;
  for (std::size_t r = 0; r < t.echo.tag.size(); ++r) {
    out << "E[" << t.echo.tag[r] << "] " << Cell(t.echo.received[r]) << ' ' << Cell(t.echo.sent[r]) << '\n';
  }
  for (std::size_t r = 0; r < t.inbound.node.size(); ++r) {
    out << "I[" << t.inbound.node[r] << "] " << Cell(t.inbound.packetBytes[r]) << ' ' << Cell(t.inbound.archiveBytes[r])
        << ' ' << Cell(t.inbound.dupes[r]) << '\n';
  }
  for (std::size_t r = 0; r < t.outbound.node.size(); ++r) {
    out << "O[" << t.outbound.node[r] << "] " << Cell(t.outbound.packetBytes[r]) << '\n';
  }
  out << "current " << t.echo.currentRow << ' ' << t.inbound.currentRow << ' ' << t.outbound.currentRow << '\n';
  out << "skipped " << tally.skippedLines << " first " << tally.firstSkippedLine << '\n';
  out << "screen " << screen.text() << '\n';
  return out.str();
}

struct Run {
  LogTally tally;
  SideFiles sides;
  RecordingConsole screen;
  LineSink sink{tally, sides, screen};
};

// The lines in blocks that end at `cuts`, each added as a BlockTally as the
// log reader adds them, and line by line where the block declines.
std::string InBlocks(const std::vector<std::string>& lines, const std::vector<std::size_t>& cuts, int* declined) {
  Run run;
  KeyStore store;
  KeyCache cache;
  std::vector<std::uint32_t> rows;
  BlockTally block;
  std::size_t from = 0;
  for (std::size_t n = 0; from < lines.size(); ++n) {
    const std::size_t to = std::min(n < cuts.size() ? cuts[n] : lines.size(), lines.size());
    block.Clear();
    cache.StartBlock();
    for (std::size_t i = from; i < to; ++i) {
      const Selector kind = Classify(lines[i]);
      if (!IsTraffic(kind)) {
        if (kind != Selector::kNone) block.AddEvent(kind, lines[i]);
        continue;
      }
      const TrafficFields fields = ReadTrafficLine(kind, lines[i]);
      std::uint32_t place = 0;
      if (!fields.counts.malformed) {
        KeyCache::Entry& entry = cache.Find(store, fields.key.text, TableOf(kind));
        if (!cache.Placed(entry, &place)) {
          place = block.AddKey(entry.id, TableOf(kind));
          cache.Place(entry, place);
        }
      }
      block.AddTraffic(kind, fields.counts, place, static_cast<std::uint32_t>(i - from + 1));
    }
    if (!block.exact() || !block.AddTo(run.sink, store, rows, from)) {
      ++*declined;
      for (std::size_t i = from; i < to; ++i) {
        run.tally.lineNumber = i + 1;
        DispatchLine(run.sink, lines[i]);
      }
    }
    from = to;
  }
  return Describe(run.tally, run.screen);
}

std::string OneByOne(const std::vector<std::string>& lines) {
  Run run;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    run.tally.lineNumber = i + 1;
    DispatchLine(run.sink, lines[i]);
  }
  return Describe(run.tally, run.screen);
}

// Counts that bring cells to just under 2^24 and past it, where single
// precision starts to round and the order of additions shows: every way of
// cutting the lines into blocks must tally as line by line, a block that
// would not declining.
TEST(BlockTally, AddsUpAsLineByLineOrDeclines) {
  using testing::ArchiveIn;
  using testing::Dupes;
  using testing::Echo;
  std::vector<std::string> lines;
  // 16,768,323 duplicates for node X, 8,893 short of 2^24.
  lines.push_back(ArchiveIn("X", 10));
  for (int i = 0; i < 1677; ++i) lines.push_back(Dupes("T", 9999));
  lines.push_back(ArchiveIn("X", 10));
  const std::size_t head = lines.size();
  // Duplicates carried to X into a block, then X again: each sum fits
  // alone, both together do not.
  lines.push_back(Dupes("T", 5000));
  lines.push_back(ArchiveIn("X", 10));
  for (int n : {5001, 1, 1, 1}) lines.push_back(Dupes("T", n));
  lines.push_back(">  Packing     2:5000/9 (1e38b)");
  lines.push_back(Echo("E", 9999, 1));
  lines.push_back(">  Packing     2:5000/9 without its bytes");
  lines.push_back(ArchiveIn("Y", 10));
  for (int n : {3, 1, 1, 1}) lines.push_back(Dupes("U", n));
  lines.push_back(">  Packing     2:5000/9 (3e38b)");
  lines.push_back("   @ O=2:5000/1.0 S=2b");
  const std::string expected = OneByOne(lines);
  std::mt19937 random(11);
  int declined = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::size_t> cuts = {head - random() % 3};
    while (cuts.back() < lines.size()) cuts.push_back(cuts.back() + 1 + random() % 6);
    ASSERT_EQ(InBlocks(lines, cuts, &declined), expected) << "round " << round;
  }
  // Some blocks must decline.
  EXPECT_GT(declined, 0);
}

}  // namespace
}  // namespace vantomir
