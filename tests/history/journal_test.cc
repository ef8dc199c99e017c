// The journal: its bytes, and what a run does with the log it records — no
// second merge of the same bytes, a log that goes on read from where the last
// merge stopped, and a journal that does not fit the history ignored.
#include "history/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/history_step.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::AnyTemporaryFile;
using testing::Day;
using testing::DosLines;
using testing::Echo;
using testing::FileExists;
using testing::PacketIn;
using testing::PacketOut;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const char* const kHistory[3] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};
const std::string kConsolidating = "                --- Consolidating Current and Historical Data --- \n";
const std::string kNothingAdded = " KELDO.LOG is in the history already: nothing is added\n";

std::string ReadFrom(std::uint64_t line) {
  return " \n Read KELDO.LOG from line " + std::to_string(line) + ": the lines before it are in the history already\n";
}

const std::string kDay1 = Day(
    "12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100), PacketOut("2:250/2", 512), Echo("SYSOP", 4, 0)});
const std::string kDay2 =
    Day("12/15/1994", {Echo("FIDONEWS", 5, 1), Echo("COOKING", 2, 0), PacketIn("250/4", 70), PacketOut("2:250/2", 9)});
const std::string kDay3 = Day("12/16/1994", {Echo("FIDONEWS", 19, 0), PacketIn("250/1", 1)});

Journal SomeJournal() {
  ReadingState state;
  state.beginLine = "BEGIN 12/14/1994 03:00:01 Keldo toss";
  state.inboundKey = "250/1";
  state.lastEndLine = "END 12/14/1994 03:04:27 ";
  state.lastBeginLine = "BEGIN 12/14/1994 13:00:01 ";
  return Journal{MergedLog{123456789012ull, Hash128{0x0102030405060708ull, 0x1112131415161718ull}, 4242, state},
                 Hash128{0xA1A2A3A4A5A6A7A8ull, 0xB1B2B3B4B5B6B7B8ull}, 0x0000C0FFEE000001ull,
                 Hash128{0xC1C2C3C4C5C6C7C8ull, 0xD1D2D3D4D5D6D7D8ull}};
}

// The 64 bytes both versions begin with.
void ExpectFixedFields(const std::string& bytes, std::string_view magic) {
  EXPECT_EQ(bytes.substr(0, 8), magic);
  EXPECT_EQ(bytes.substr(8, 8), testing::Le(123456789012ull, 8));
  EXPECT_EQ(bytes.substr(16, 16), testing::Le(0x0102030405060708ull, 8) + testing::Le(0x1112131415161718ull, 8));
  EXPECT_EQ(bytes.substr(32, 8), testing::Le(4242, 8));
  EXPECT_EQ(bytes.substr(40, 16), testing::Le(0xA1A2A3A4A5A6A7A8ull, 8) + testing::Le(0xB1B2B3B4B5B6B7B8ull, 8));
  EXPECT_EQ(bytes.substr(56, 8), testing::Le(0x0000C0FFEE000001ull, 8));
}

std::string CheckOf(std::string_view bytes) {
  const Hash128 check = HashOf(bytes);
  return testing::Le(check.low, 8) + testing::Le(check.high, 8);
}

TEST(JournalBytes, AreLittleEndianFieldsAfterTheMagicWithTheReadingsStateAndACheck) {
  const Journal journal = SomeJournal();
  const std::string bytes = EncodeJournal(journal);
  const ReadingState& state = *journal.log.state;
  const std::string texts = *state.beginLine + "250/1" + state.lastEndLine + state.lastBeginLine;
  ASSERT_EQ(bytes.size(), 91 + texts.size() + 16);
  ExpectFixedFields(bytes, "VNTMJNL3");
  EXPECT_EQ(bytes.substr(64, 16), testing::Le(0xC1C2C3C4C5C6C7C8ull, 8) + testing::Le(0xD1D2D3D4D5D6D7D8ull, 8));
  EXPECT_EQ(bytes.substr(80, 4), testing::Le(state.beginLine->size(), 4));
  EXPECT_EQ(bytes.substr(84, 1), "\1");
  EXPECT_EQ(bytes.substr(85, 4), testing::Le(5, 4));
  EXPECT_EQ(bytes.substr(89, 1), std::string(1, static_cast<char>(state.lastEndLine.size())));
  EXPECT_EQ(bytes.substr(90, 1), std::string(1, static_cast<char>(state.lastBeginLine.size())));
  EXPECT_EQ(bytes.substr(91, texts.size()), texts);
  EXPECT_EQ(bytes.substr(bytes.size() - 16), CheckOf(std::string_view(bytes).substr(0, bytes.size() - 16)));

  const std::optional<Journal> back = DecodeJournal(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->log.bytes, 123456789012ull);
  EXPECT_EQ(back->log.hash, SomeJournal().log.hash);
  EXPECT_EQ(back->log.lineEnds, 4242u);
  EXPECT_EQ(back->historyHash, SomeJournal().historyHash);
  EXPECT_EQ(back->seriesBytes, 0x0000C0FFEE000001ull);
  EXPECT_EQ(back->seriesEnd, SomeJournal().seriesEnd);
  EXPECT_EQ(back->log.state, SomeJournal().log.state);
}

// No BEGIN line in effect and no current row; an empty key is a key.
TEST(JournalBytes, KeepNoStateApartFromAnEmptyKey) {
  for (const std::optional<std::string> key : {std::optional<std::string>(), std::optional<std::string>("")}) {
    Journal journal = SomeJournal();
    journal.log.state = ReadingState{std::nullopt, key};
    const std::optional<Journal> back = DecodeJournal(EncodeJournal(journal));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->log.state, journal.log.state);
  }
}

// The journal of earlier versions: 64 bytes and their check, no state.
TEST(JournalBytes, OfTheEarlierVersionAreReadWithoutAState) {
  std::string first = EncodeJournal(SomeJournal()).substr(0, 64);
  first.replace(0, 8, "VNTMJNL1");
  first += CheckOf(first);
  const std::optional<Journal> back = DecodeJournal(first);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->log.bytes, 123456789012ull);
  EXPECT_EQ(back->historyHash, SomeJournal().historyHash);
  EXPECT_FALSE(back->log.state);
  first[70] = static_cast<char>(first[70] ^ 1);
  EXPECT_FALSE(DecodeJournal(first));
}

TEST(JournalBytes, AnyDamageOrCutMakesItNoJournal) {
  const std::string bytes = EncodeJournal(SomeJournal());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(DecodeJournal(bytes.substr(0, length))) << "cut to " << length;
  }
  EXPECT_FALSE(DecodeJournal(bytes + '\0'));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_FALSE(DecodeJournal(damaged)) << "byte " << at;
  }
}

// A merge of another log than KELDO.LOG of the mail processor names it,
// and keeps binkd's sessions open at its end.
TEST(JournalBytes, OfAnotherLogNameItsKindItsNameAndItsOpenSessions) {
  Journal journal = SomeJournal();
  journal.log.source = LogSource{LogKind::kBinkd, "/var/log/binkd/binkd"};
  journal.log.state->sessions = {OpenSession{28202, "2:5020/2"}, OpenSession{1ull << 40, ""}};
  const std::string bytes = EncodeJournal(journal);
  const ReadingState& state = *journal.log.state;
  const std::string texts = *state.beginLine + "250/1" + state.lastEndLine + state.lastBeginLine;
  const std::string sessions =
      testing::Le(28202, 8) + "\x08" + "2:5020/2" + testing::Le(1ull << 40, 8) + std::string(1, '\0');
  ASSERT_EQ(bytes.size(), 100 + texts.size() + journal.log.source.name.size() + sessions.size() + 16);
  ExpectFixedFields(bytes, "VNTMJNL4");
  EXPECT_EQ(bytes.substr(80, 4), testing::Le(state.beginLine->size(), 4));
  EXPECT_EQ(bytes.substr(91, 1), "\1");
  EXPECT_EQ(bytes.substr(92, 4), testing::Le(journal.log.source.name.size(), 4));
  EXPECT_EQ(bytes.substr(96, 4), testing::Le(2, 4));
  EXPECT_EQ(bytes.substr(100, texts.size() + journal.log.source.name.size() + sessions.size()),
            texts + journal.log.source.name + sessions);
  EXPECT_EQ(bytes.substr(bytes.size() - 16), CheckOf(std::string_view(bytes).substr(0, bytes.size() - 16)));

  const std::optional<Journal> back = DecodeJournal(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->log.source, journal.log.source);
  EXPECT_EQ(back->log.state, journal.log.state);
  EXPECT_EQ(back->historyHash, journal.historyHash);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(DecodeJournal(bytes.substr(0, length))) << "cut to " << length;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_FALSE(DecodeJournal(damaged)) << "byte " << at;
  }
  // KELDO.LOG by another name is another log; the mail processor's KELDO.LOG
  // keeps the journal of the version before.
  journal.log.source = LogSource{LogKind::kKeldo, "old/KELDO.LOG"};
  ASSERT_TRUE(DecodeJournal(EncodeJournal(journal)));
  EXPECT_EQ(DecodeJournal(EncodeJournal(journal))->log.source, journal.log.source);
  EXPECT_EQ(EncodeJournal(SomeJournal()).substr(0, 8), "VNTMJNL3");
}

TEST(HistoryHashes, TellAMissingFileFromAnEmptyOneAndMovedBytes) {
  HistoryFiles files;
  PerTable<bool> present{{true, true, true}};
  files[Table::kEcho] = "AB";
  const Hash128 base = HistoryHash(files, present);
  PerTable<bool> missing = present;
  missing[Table::kOutbound] = false;
  EXPECT_NE(HistoryHash(files, missing), base);
  HistoryFiles moved;
  moved[Table::kEcho] = "A";
  moved[Table::kInbound] = "B";
  EXPECT_NE(HistoryHash(moved, present), base);
}

// Whole runs in a scratch directory, the log written before each.
class Rerun : public ::testing::Test {
 protected:
  struct Outcome {
    int status;
    std::string screen;
  };
  Outcome Run(const std::string& log) {
    WriteFile("KELDO.LOG", log);
    RecordingConsole console;
    const int status = RunProgram(HostFileSystem(), console, {});
    return Outcome{status, console.text()};
  }
  static std::vector<std::string> History() {
    std::vector<std::string> files;
    for (const char* name : kHistory) files.push_back(FileExists(name) ? ReadFile(name) : "(none)");
    return files;
  }
  // The history made by each log merged in full, one after the other (each
  // without the journal of the one before).
  static std::vector<std::string> SeparateDays(const std::vector<std::string>& logs) {
    ScopedTempDir other;
    for (const std::string& log : logs) {
      std::filesystem::remove("VANTOMIR.JNL");
      WriteFile("KELDO.LOG", log);
      RecordingConsole console;
      EXPECT_EQ(RunProgram(HostFileSystem(), console, {}), 0);
    }
    return History();
  }

  ScopedTempDir dir;
};

TEST_F(Rerun, TheSameLogAgainAddsNothingAndSaysSo) {
  ASSERT_EQ(Run(kDay1).status, 0);
  const std::vector<std::string> once = History();
  const std::string journal = ReadFile("VANTOMIR.JNL");
  const std::string report = ReadFile("KELDO.RPT");
  for (int again = 0; again < 2; ++again) {
    const Outcome run = Run(kDay1);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.screen.find(kConsolidating + kNothingAdded), std::string::npos) << run.screen;
    EXPECT_EQ(History(), once);
    EXPECT_EQ(ReadFile("VANTOMIR.JNL"), journal);
    // The report is that of the first run: TODAY'S from the log, TO DATE from the history.
    EXPECT_EQ(ReadFile("KELDO.RPT"), report);
  }
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(Rerun, ALogAppendedToOverThreeDaysCountsEachDayOnce) {
  ASSERT_EQ(Run(kDay1).status, 0);
  Outcome run = Run(kDay1 + kDay2);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(7)), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find(kNothingAdded), std::string::npos);
  run = Run(kDay1 + kDay2 + kDay3);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(13)), std::string::npos) << run.screen;
  EXPECT_EQ(History(), SeparateDays({kDay1, kDay2, kDay3}));
  // The "TODAY'S" part holds the new day alone.
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_EQ(report.find("COOKING"), report.rfind("COOKING")) << "only in the TO DATE box";
}

TEST_F(Rerun, TheReadFromLineStandsBetweenTheClosingLinesAndTheSkippedLines) {
  ASSERT_EQ(Run(kDay1).status, 0);
  const std::string day2 = Day("12/15/1994", {Echo("A", 1, 0), "   @ O=2:250/1.0 no size here"});
  const Outcome run = Run(kDay1 + day2);
  ASSERT_EQ(run.status, 0);
  // Line numbers count from the start of the file: the malformed line is line 9.
  const std::string tail = "                             END 12/15/1994 03:04:27 \n" + ReadFrom(7) +
                           " \n Skipped 1 malformed line of KELDO.LOG (line 9)\n";
  ASSERT_GE(run.screen.size(), tail.size());
  EXPECT_EQ(run.screen.substr(run.screen.size() - tail.size()), tail) << run.screen;
}

TEST_F(Rerun, ALogWhoseEarlierPartChangedIsMergedInFull) {
  ASSERT_EQ(Run(kDay1).status, 0);
  std::string changed = kDay1;
  changed[changed.find("FIDONEWS")] = 'X';
  const Outcome run = Run(changed + kDay2);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.screen.find("Read KELDO.LOG from line"), std::string::npos);
  EXPECT_EQ(History(), SeparateDays({kDay1, changed + kDay2}));
}

TEST_F(Rerun, ALogCutShorterThanTheMergedPartIsMergedInFull) {
  ASSERT_EQ(Run(kDay1 + kDay2).status, 0);
  const Outcome run = Run(kDay1);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.screen.find(kNothingAdded), std::string::npos);
  EXPECT_EQ(History(), SeparateDays({kDay1 + kDay2, kDay1}));
}

// The journal applies only to the history it records.
TEST_F(Rerun, AHistoryRestoredFromACopyIgnoresTheNewerJournal) {
  ASSERT_EQ(Run(kDay1).status, 0);
  const std::vector<std::string> copy = History();
  ASSERT_EQ(Run(kDay1 + kDay2).status, 0);
  for (int i = 0; i < 3; ++i) WriteFile(kHistory[i], copy[i]);
  // The journal says day 1 and day 2 are in: it no longer describes these files.
  const Outcome run = Run(kDay1 + kDay2);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.screen.find(kNothingAdded), std::string::npos);
  EXPECT_EQ(History(), SeparateDays({kDay1, kDay1 + kDay2}));
}

TEST_F(Rerun, ADamagedEmptyOrTruncatedJournalIsIgnored) {
  const std::vector<std::string> twice = SeparateDays({kDay1, kDay1});
  for (const char* damage : {"damaged", "empty", "truncated", "deleted"}) {
    SCOPED_TRACE(damage);
    ScopedTempDir fresh;
    ASSERT_EQ(Run(kDay1).status, 0);
    std::string journal = ReadFile("VANTOMIR.JNL");
    const std::string kind = damage;
    if (kind == "damaged") journal[20] = static_cast<char>(journal[20] ^ 1);
    if (kind == "empty") journal.clear();
    if (kind == "truncated") journal.resize(40);
    if (kind == "deleted") {
      std::filesystem::remove("VANTOMIR.JNL");
    } else {
      WriteFile("VANTOMIR.JNL", journal);
    }
    // Merged again in full, and the journal made anew for the next run.
    ASSERT_EQ(Run(kDay1).status, 0);
    EXPECT_EQ(History(), twice);
    EXPECT_NE(Run(kDay1).screen.find(kNothingAdded), std::string::npos);
    EXPECT_EQ(History(), twice);
  }
}

TEST_F(Rerun, LeftoversOfAnInterruptedCommitAreRolledForwardOrRemoved) {
  ASSERT_EQ(Run(kDay1).status, 0);
  const std::vector<std::string> before = History();
  const std::string oldJournal = ReadFile("VANTOMIR.JNL");
  ASSERT_EQ(Run(kDay1 + kDay2).status, 0);
  const std::vector<std::string> after = History();
  const std::string newJournal = ReadFile("VANTOMIR.JNL");

  // Killed after the new journal was renamed into place, ESTATS.DAT renamed
  // too, the other two still beside their files: rolled forward.
  for (int i = 1; i < 3; ++i) {
    WriteFile(std::string(kHistory[i]) + ".tmp", after[i]);
    WriteFile(kHistory[i], before[i]);
  }
  OpenHistory(HostFileSystem());
  EXPECT_EQ(History(), after);
  EXPECT_FALSE(AnyTemporaryFile());

  // Killed before the journal's rename: the new versions and the new journal
  // beside the files are dropped.
  for (int i = 0; i < 3; ++i) {
    WriteFile(std::string(kHistory[i]) + ".tmp", after[i]);
    WriteFile(kHistory[i], before[i]);
  }
  WriteFile("VANTOMIR.JNL", oldJournal);
  WriteFile("VANTOMIR.JNL.tmp", newJournal);
  OpenHistory(HostFileSystem());
  EXPECT_EQ(History(), before);
  EXPECT_EQ(ReadFile("VANTOMIR.JNL"), oldJournal);
  EXPECT_FALSE(AnyTemporaryFile());

  // A new version left half written is never rolled forward.
  WriteFile("VANTOMIR.JNL", newJournal);
  WriteFile("TINSTATS.DAT.tmp", after[1].substr(0, after[1].size() / 2));
  OpenHistory(HostFileSystem());
  EXPECT_EQ(History(), before);
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(Rerun, TheSeamKeepsACrLfOneLineEnd) {
  // The merged part ends with a CR whose LF comes later.
  const std::string day1 = kDay1.substr(0, kDay1.size() - 1);
  ASSERT_EQ(day1.back(), '\r');
  ASSERT_EQ(Run(day1).status, 0);
  const std::vector<std::string> once = History();
  // Only the LF follows: nothing new is read, and the line still shows.
  Outcome run = Run(kDay1);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(7)), std::string::npos) << run.screen;
  EXPECT_EQ(History(), once);
  // The day after it starts on line 7, not on an empty line 7.
  run = Run(kDay1 + kDay2);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(7)), std::string::npos) << run.screen;
  EXPECT_EQ(History(), SeparateDays({kDay1, kDay2}));
}

TEST_F(Rerun, AMergedPartThatEndsInsideALineKeepsThatLinesNumber) {
  // The first merge read half of day 2's second line.
  const std::string half = kDay1 + kDay2.substr(0, kDay2.find("\r\n") + 12);
  ASSERT_EQ(Run(half).status, 0);
  const Outcome run = Run(kDay1 + kDay2 + Day("12/16/1994", {Echo("BAD", 1, 0), "   @ O=2:250/1.0 no size here"}));
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(8)), std::string::npos) << run.screen;
  // The rest of the cut line 8 is dropped as a skipped line; day 2 holds 6
  // lines, so the day after starts at line 13 and its malformed packet line
  // is line 15.
  EXPECT_NE(run.screen.find(" Skipped 2 malformed lines of KELDO.LOG (first: line 8)"), std::string::npos)
      << run.screen;
}

TEST_F(Rerun, AfterAFailurePastTheCommitTheSameLogAddsOnlyTheFailureLine) {
  ASSERT_EQ(Run(kDay1).status, 0);
  const std::vector<std::string> once = History();
  // The failure line a failed run appends is all that is new in the log.
  const std::string failed = kDay1 + " An error of type  61  in module VANTOMIR {MAIN} has occurred.\r\n";
  const Outcome run = Run(failed);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(7)), std::string::npos) << run.screen;
  EXPECT_EQ(History(), once);
  EXPECT_NE(Run(failed).screen.find(kNothingAdded), std::string::npos);
}

// A merged part of many megabytes is read ahead on several threads.
TEST_F(Rerun, ALargeMergedPartIsCheckedWholeWhereverItDiffers) {
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(Echo("AREA." + std::to_string(i % 500), 1, 0) + " padding");
  const std::string big = Day("12/14/1994", lines);
  ASSERT_GT(big.size(), std::size_t{20} << 20);
  ASSERT_EQ(Run(big).status, 0);
  const std::vector<std::string> once = History();

  Outcome run = Run(big + kDay2);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find(ReadFrom(lines.size() + 3)), std::string::npos);
  EXPECT_EQ(History(), SeparateDays({big, kDay2}));

  // A byte changed in any piece, the last one too: merged in full.
  for (std::size_t at : {std::size_t{100}, big.size() / 2, big.size() - 3}) {
    SCOPED_TRACE(at);
    ScopedTempDir fresh;
    ASSERT_EQ(Run(big).status, 0);
    std::string changed = big;
    changed[at] = changed[at] == 'X' ? 'Y' : 'X';
    ASSERT_EQ(Run(changed + kDay2).status, 0);
    EXPECT_EQ(History(), SeparateDays({big, changed + kDay2}));
  }

  // A read that fails in the middle of the check ends the run before any change.
  ScopedTempDir fresh;
  ASSERT_EQ(Run(big).status, 0);
  WriteFile("KELDO.LOG", big + kDay2);
  testing::FaultInjectingFileSystem faulty(HostFileSystem());
  faulty.FailAtKind("read", 12, EIO);
  RecordingConsole console;
  EXPECT_EQ(RunProgram(faulty, console, {}), 1);
  EXPECT_NE(console.text().find("An error of type  57 "), std::string::npos);
  EXPECT_EQ(History(), once);
}

// The log's reads counted, and its size as the run sees it when it starts
// (a mail processor may append just after).
class LogWatch : public testing::FaultInjectingFileSystem {
 public:
  LogWatch() : FaultInjectingFileSystem(HostFileSystem()) {}
  FileHandle OpenRead(const std::string& name) override {
    const FileHandle file = FaultInjectingFileSystem::OpenRead(name);
    if (name == "KELDO.LOG") log_ = file;
    return file;
  }
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    const std::size_t got = FaultInjectingFileSystem::ReadAt(file, offset, buffer, n);
    if (file == log_) logBytesRead += got;
    return got;
  }
  std::optional<std::uint64_t> SizeHint(FileHandle file) override {
    if (file == log_ && sizeSeen) return sizeSeen;
    return FaultInjectingFileSystem::SizeHint(file);
  }

  std::uint64_t logBytesRead = 0;
  std::optional<std::uint64_t> sizeSeen;

 private:
  FileHandle log_{};
};

// A log as long as the part merged is read once, hashed as it is read, and
// only its end tells whether it is that part.
TEST_F(Rerun, ALogOfTheMergedLengthIsReadOnceAndDecidedAtItsEnd) {
  ASSERT_EQ(Run(kDay1).status, 0);
  const std::vector<std::string> once = History();
  {
    LogWatch fs;
    RecordingConsole console;
    ASSERT_EQ(RunProgram(fs, console, {}), 0);
    EXPECT_NE(console.text().find(kNothingAdded), std::string::npos);
    EXPECT_EQ(fs.logBytesRead, kDay1.size());
    EXPECT_EQ(History(), once);
  }
  // The same length, a byte changed: a log of its own, merged in full.
  std::string changed = kDay1;
  changed[changed.find("FIDONEWS")] = 'X';
  ASSERT_EQ(changed.size(), kDay1.size());
  const Outcome run = Run(changed);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.screen.find(kNothingAdded), std::string::npos);
  EXPECT_EQ(History(), SeparateDays({kDay1, changed}));
}

TEST_F(Rerun, WhatIsAppendedWhileALogOfTheMergedLengthIsReadGoesToTheNextRun) {
  ASSERT_EQ(Run(kDay1).status, 0);
  WriteFile("KELDO.LOG", kDay1 + kDay2);
  LogWatch fs;
  fs.sizeSeen = kDay1.size();
  RecordingConsole console;
  ASSERT_EQ(RunProgram(fs, console, {}), 0);
  EXPECT_NE(console.text().find(kNothingAdded), std::string::npos);
  EXPECT_EQ(fs.logBytesRead, kDay1.size());

  const Outcome next = Run(kDay1 + kDay2);
  ASSERT_EQ(next.status, 0);
  EXPECT_NE(next.screen.find(ReadFrom(7)), std::string::npos) << next.screen;
  EXPECT_EQ(History(), SeparateDays({kDay1, kDay2}));
}

TEST_F(Rerun, ALogWithoutBeginIsRecordedToo) {
  const std::string noBegin = DosLines({Echo("A", 1, 0)});
  ASSERT_EQ(Run(noBegin).status, 0);
  EXPECT_TRUE(FileExists("VANTOMIR.JNL"));
  EXPECT_NE(Run(noBegin).screen.find(kNothingAdded), std::string::npos);
}

}  // namespace
}  // namespace vantomir
