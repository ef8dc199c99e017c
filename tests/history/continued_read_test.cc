// A log that the mail processor is still writing, merged in pieces: each
// run reads on from where the last one stopped, so the pieces add up to one
// run over the whole log. Where a piece ends inside a line, that line counts
// as it stood when it was read, and the rest of it is a skipped line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/journal.h"
#include "log/log_reader.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

// Three sessions: duplicates lines after a session's first packet and
// before the second session's first one, event lines, lines that no handler
// takes before, between and after the sessions.
const std::vector<std::string> kLines = {
    "a line before any session",
    BeginLine("12/14/1994"),
    PacketIn("250/1", 100),
    Dupes("FIDONEWS", 3),
    Echo("FIDONEWS", 12, 3),
    ArchiveIn("2:250/7", 2048),
    Dupes("SYSOP", 2),
    "! Bad password from 2:250/9",
    PacketOut("2:250/2", 512),
    EndLine("12/14/1994"),
    "a line between sessions",
    "BEGIN 12/14/1994 13:00:01 Keldo toss",
    Dupes("COOKING", 4),
    PacketIn("250/4", 70),
    Echo("FIDONEWS", 5, 1),
    Echo("COOKING", 120, 30),
    "END 12/14/1994 13:05:00 toss done",
    BeginLine("12/15/1994"),
    Dupes("COOKING", 1),
    Echo("SYSOP", 4, 0),
    ArchiveIn("2:250/7", 10),
    PacketOut("2:250/3", 300),
    EndLine("12/15/1994"),
};
const std::string kLog = DosLines(kLines);

// The history's records by file and key: their order follows the merges,
// their values do not.
using Kept = std::map<std::string, std::string>;

struct Runs {
  Kept history;
  std::string lastScreen;
};

// Each log of `logs` in turn as KELDO.LOG, one run after the other.
Runs RunEach(const std::vector<std::string>& logs) {
  ScopedTempDir dir;
  Runs runs;
  for (const std::string& log : logs) {
    WriteFile("KELDO.LOG", log);
    RecordingConsole screen;
    EXPECT_EQ(RunProgram(HostFileSystem(), screen, {}), 0) << screen.text();
    runs.lastScreen = screen.text();
  }
  runs.history = HistoryRecordsByKey();
  return runs;
}

// The line a byte offset lies in, from 1, and the offset after that line's end.
std::pair<std::size_t, std::size_t> LineAround(std::size_t at) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (kLog[i] == '\n') ++line;
  }
  std::size_t end = kLog.find("\r\n", at);
  return {line, end + 2};
}

std::string SkippedLine(std::size_t line) {
  return " Skipped 1 malformed line of KELDO.LOG (line " + std::to_string(line) + ")\n";
}

// The log cut at `at`, merged in two pieces, against one run over the whole
// log, or, for a cut inside a line, over the log with that line as it stood;
// a cut line that may still be being written waits for its end, and then
// the whole log is what the pieces add up to.
void ExpectPiecesAddUp(std::size_t at) {
  const bool atLineEnd = kLog[at - 1] == '\n' || kLog[at - 1] == '\r';
  const std::size_t lineStart = kLog.rfind('\n', at - 1) == std::string::npos ? 0 : kLog.rfind('\n', at - 1) + 1;
  const bool waits = !atLineEnd && LastLineWaits(std::string_view(kLog).substr(lineStart, at - lineStart),
                                                 kLog.substr(0, lineStart).find("BEGIN") != std::string::npos, 0);
  const Runs pieces = RunEach({kLog.substr(0, at), kLog});
  if (atLineEnd || waits) {
    EXPECT_EQ(pieces.history, RunEach({kLog}).history);
    EXPECT_EQ(pieces.lastScreen.find("Skipped"), std::string::npos) << pieces.lastScreen;
    return;
  }
  const auto [line, next] = LineAround(at);
  const std::string asItStood = kLog.substr(0, at) + "\r\n" + kLog.substr(next);
  EXPECT_EQ(pieces.history, RunEach({asItStood}).history);
  const bool restHasText = kLog[at] != '\r';
  EXPECT_EQ(pieces.lastScreen.find(SkippedLine(line)) != std::string::npos, restHasText) << pieces.lastScreen;
}

std::size_t After(const std::string& text, std::size_t extra = 0) {
  const std::size_t at = kLog.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  return at + text.size() + extra;
}

struct Cut {
  const char* name;
  std::size_t at;
};

TEST(PiecesOfALog, AddUpToOneRunOverTheWholeLog) {
  const Cut cuts[] = {
      {"BeforeTheDupesAfterASessionsFirstPacket", After(PacketIn("250/1", 100) + "\r\n")},
      {"BeforeTheDupesBeforeASessionsFirstPacket", After("BEGIN 12/14/1994 13:00:01 Keldo toss\r\n")},
      {"AfterACr", After(PacketIn("250/4", 70) + "\r")},
      {"InsideATrafficLine", After(Echo("COOKING", 120, 30).substr(0, 46))},
      {"InsideADupesLine", After(Dupes("SYSOP", 2).substr(0, 66))},
      {"InsideAPacketLine", After(PacketIn("250/4", 70).substr(0, 10))},
      {"InsideTheFirstBeginLine", After("a line before any session\r\nBEG")},
      {"InsideALaterBeginLine", After("a line between sessions\r\nBEGIN 12/1")},
      {"InsideAnEndLine", After("END 12/14/1994 13:0")},
      {"InsideALineNoHandlerTakes", After("a line betw")},
      {"JustBeforeALinesEnd", After(Echo("SYSOP", 4, 0))},
      {"BetweenSessions", After(EndLine("12/14/1994") + "\r\n")},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    ExpectPiecesAddUp(cut.at);
  }
  // And at every line end.
  for (std::size_t at = kLog.find('\n'); at + 1 < kLog.size(); at = kLog.find('\n', at + 1)) {
    SCOPED_TRACE("after line end at " + std::to_string(at));
    ExpectPiecesAddUp(at + 1);
  }
}

// Three pieces: the session left open carries through a piece that holds no
// line a handler takes.
TEST(PiecesOfALog, ASessionStaysOpenThroughAPieceOfNothing) {
  const std::size_t first = After(Dupes("COOKING", 4) + "\r\n");
  const std::string nothing = "a line that no handler takes\r\n";
  const std::string whole = kLog.substr(0, first) + nothing + kLog.substr(first);
  EXPECT_EQ(RunEach({kLog.substr(0, first), kLog.substr(0, first) + nothing, whole}).history, RunEach({whole}).history);
}

// The journals of earlier versions kept no reading state, or no END and
// BEGIN texts: the first run after the upgrade works it out from the merged
// part, and reads on from there instead of merging the log in full again.
TEST(PiecesOfALog, AfterAnUpgradeTheStateIsWorkedOutFromTheMergedPart) {
  const std::size_t at = After(PacketIn("250/1", 100) + "\r\n");
  for (const char* version : {"VNTMJNL1", "VNTMJNL2"}) {
    SCOPED_TRACE(version);
    ScopedTempDir dir;
    WriteFile("KELDO.LOG", kLog.substr(0, at));
    RecordingConsole first;
    ASSERT_EQ(RunProgram(HostFileSystem(), first, {}), 0);
    std::optional<Journal> journal = DecodeJournal(ReadFile("VANTOMIR.JNL"));
    ASSERT_TRUE(journal);
    std::string earlier = EncodeJournal(*journal).substr(0, 64);
    earlier.replace(0, 8, version);
    if (std::string(version) == "VNTMJNL2") {
      // Its BEGIN line in effect and node key, as it kept them.
      const std::string begin = BeginLine("12/14/1994"), key = "250/1";
      earlier += Le(begin.size(), 4) + std::string(1, '\1') + Le(key.size(), 4) + begin + key;
    }
    const Hash128 check = HashOf(earlier);
    WriteFile("VANTOMIR.JNL", earlier + Le(check.low, 8) + Le(check.high, 8));
    journal = DecodeJournal(ReadFile("VANTOMIR.JNL"));
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->log.state);

    WriteFile("KELDO.LOG", kLog);
    RecordingConsole second;
    ASSERT_EQ(RunProgram(HostFileSystem(), second, {}), 0);
    EXPECT_NE(second.text().find(" Read KELDO.LOG from line 4: "), std::string::npos) << second.text();
    EXPECT_EQ(HistoryRecordsByKey(), RunEach({kLog}).history);
    journal = DecodeJournal(ReadFile("VANTOMIR.JNL"));
    ASSERT_TRUE(journal && journal->log.state);
    EXPECT_EQ(journal->log.state->inboundKey, "2:250/7");
    EXPECT_EQ(journal->log.state->beginLine, BeginLine("12/15/1994"));
    EXPECT_EQ(journal->log.state->lastEndLine, EndLine("12/15/1994").substr(0, 24));
    EXPECT_EQ(journal->log.state->lastBeginLine, BeginLine("12/15/1994").substr(0, 26));
  }
}

// A journal that records no bytes of the log reads it in full, as a first
// run does: no line number to read from.
TEST(PiecesOfALog, AMergedPartOfNoBytesIsNoContinuedRead) {
  const std::vector<std::string> logs = {"", kLog};
  const Runs runs = RunEach(logs);
  EXPECT_EQ(runs.lastScreen.find(" Read KELDO.LOG from line"), std::string::npos) << runs.lastScreen;
  EXPECT_EQ(runs.history, RunEach({kLog}).history);
}

}  // namespace
}  // namespace vantomir::testing
