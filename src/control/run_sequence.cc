#include "control/run_sequence.h"

#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "base/text_ops.h"
#include "control/export_history.h"
#include "control/failure_exits.h"
#include "control/help_pages.h"
#include "control/html_step.h"
#include "control/show_report.h"
#include "control/switches.h"
#include "history/current_day_files.h"
#include "history/day_series.h"
#include "history/history_header.h"
#include "history/history_links.h"
#include "history/history_step.h"
#include "history/reload.h"
#include "log/continued_read.h"
#include "log/log_prefix.h"
#include "log/read_log.h"
#include "report/to_date_report.h"
#include "report/todays_report.h"
#include "tables/table_sort.h"

namespace vantomir {

namespace {

const std::string kBlanks28(28, ' ');

void ShowTitle(Console& screen) {
  screen.Line(std::string("            VANTOMIR - Keldo.log Analyzer - ") + kMakerCredit);
  screen.Line("                                 Ver. 1.1");
  screen.Line(" ");
  screen.Line(" ");
}

void ShowLegendAndHeader(Console& screen, OutFile& report, std::string_view beginLine) {
  screen.Write(std::string(11, ' '));
  screen.SetColours(kBrightWhite, kGreen);
  screen.Write("a");
  screen.SetColours(kLightGrey, kBlue);
  screen.Write("= Unpacked Archive   ");
  screen.SetColours(kBrightWhite, kCyan);
  screen.Write("u");
  screen.SetColours(kLightGrey, kBlue);
  screen.Write("= Unpacked Packet ");
  screen.SetColours(kBrightWhite, kRed);
  screen.Write("p");
  screen.SetColours(kLightGrey, kBlue);
  screen.Write("= Packed Packet");
  screen.LineEnd();
  screen.Line(" ");
  screen.Line(" ");
  screen.SetColours(kBrightWhite, kBlue);
  screen.Line("                --- Reading and logging contents of KELDO.LOG --- ");
  screen.Line(" ");
  screen.Write(kBlanks28);
  screen.WriteLogText(Left(beginLine, 26));
  screen.LineEnd();

  report.Write(kBlanks28);
  report.WriteLine(Left(beginLine, 26));
  report.WriteLine(" ");
  screen.Line(" ");
}

// Where the read of the log starts: with a journal that applies, after the
// bytes it records when the log begins with them and goes on; the whole log
// otherwise (also when it is all merged already, for the "TODAY'S" part, and
// when the journal records none of it).
LogStart PlaceLogStart(RunState& run, std::uint64_t* lineEndsBefore) {
  *lineEndsBefore = 0;
  if (!run.history.journal) return LogStart{0, 0, false, &run.logHash};
  const MergedLog& known = run.history.journal->log;
  const PrefixCheck check = CheckLogPrefix(run.files, run.logFile, known.bytes, known.hash, &run.logHash);
  if (check.same && check.goesOn && known.bytes > 0) {
    *lineEndsBefore = known.lineEnds;
    run.firstLineRead = known.lineEnds + 1;
    // A journal of an earlier version kept no state: it is worked out once.
    run.carried = known.state ? *known.state : DeriveReadingState(run.files, run.logFile, known.bytes);
    run.cut = LookAtCut(run.files, run.logFile, known.bytes);
    return LogStart{known.bytes, known.lineEnds, check.endsWithCr, &run.logHash};
  }
  run.alreadyMerged = check.same && !check.goesOn;
  if (run.alreadyMerged) return LogStart{};
  // From the start again, with a hash of its own.
  run.logHash.Reset();
  return LogStart{0, 0, false, &run.logHash};
}

// What this reading leaves for a later one: of a reading whose scan never
// ended, what it carried on.
ReadingState StateLeft(const LogTally& day, bool scanEnded, const ReadingState& carried) {
  ReadingState left;
  left.beginLine = scanEnded ? day.beginInEffect : carried.beginLine;
  const InboundTable& in = day.tables.inbound;
  if (in.currentRow != 0) {
    left.inboundKey = in.node[in.currentRow];
  } else {
    left.inboundKey = carried.inboundKey;
  }
  if (left.inboundKey && left.inboundKey->size() > kKeptInboundKeyBytes) left.inboundKey.reset();
  return left;
}

// Reads the log: the scan to the first "BEGIN" line, which starts the
// heading and the first reporting day, then every later line to its handler.
// A read that goes on from an earlier merge drops the rest of a line that
// merge ended inside, and may go on in the session it left open.
void ReadLog(RunState& run) {
  std::uint64_t lineEndsBefore = 0;
  const LogStart start = PlaceLogStart(run, &lineEndsBefore);
  const ReadingState carried = run.carried.value_or(ReadingState{});
  LogTally& day = run.day;
  {
    LogPass pass(run.files, run.logFile, start);
    std::uint64_t number = 0;
    Opening opening;
    if (run.carried) {
      const GoingOn on{carried.beginLine ? &*carried.beginLine : nullptr, run.cut.insideLine, run.cut.restHasText};
      if (on.dropCutRest && on.restHasText) {
        ++day.skippedLines;
        day.firstSkippedLine = lineEndsBefore + 1;
      }
      day.carriedInboundKey = carried.inboundKey;
      opening = pass.Open(on, &run.scanBeginLine, &number);
    } else {
      opening = pass.FindBegin(&run.scanBeginLine, &number) ? Opening::kBeginFound : Opening::kNoBegin;
    }
    if (opening != Opening::kNoBegin) {
      run.beginFound = true;
      day.lineNumber = number;
      day.beginInEffect.emplace(Left(run.scanBeginLine, kKeptBeginBytes));
      ShowLegendAndHeader(run.screen, run.report, run.scanBeginLine);
      run.first = EstablishFirstReportingDay(run.history.files[Table::kEcho], run.scanBeginLine);
      LineSink sink{day, run.side, run.screen};
      pass.TallyRest(sink);
    }
    run.merged = MergedLog{run.logHash.size(), run.logHash.Digest(), lineEndsBefore + pass.LineEnds(),
                           StateLeft(day, opening != Opening::kNoBegin, carried)};
  }
  run.files.Close(std::exchange(run.logFile, -1));
}

// The day's tables in key order, written as the current-day files.
void WriteDayFiles(RunState& run) {
  run.screen.SetColours(kBrightWhite, kBlue);
  run.screen.Line(" ");
  run.screen.Line(" ");
  run.screen.Line("                --- Sorting Stats, Writing Current Statistics --- ");
  SortDayTables(run.day.tables);
  run.dayFiles = WriteCurrentDayFiles(run.files, run.day.tables);
}

void WriteToday(RunState& run) {
  EventSources events;
  for (std::size_t i = 0; i < kSideFiles.size(); ++i) {
    events[i] = EventSource{&run.side[kSideFiles[i]], SideFileName(kSideFiles[i]),
                            run.htmlFile.empty() ? nullptr : &run.pageEvents[i]};
  }
  WriteTodaysReport(run.report, run.screen, run.files, run.switches, run.day.tables, events);
}

// The day merged into the history and committed; with the totals on, the
// history reloaded and its "TO DATE" part written, laid out in full first so
// that a failure leaves no part of it in the report.
void RunHistoryStep(RunState& run) {
  run.screen.Line(" ");
  run.screen.Line("                --- Consolidating Current and Historical Data --- ");
  if (run.history.journalIgnored) {
    const char* const line = " VANTOMIR.JNL does not match the history files: KELDO.LOG is added in full";
    run.screen.Line(line);
    run.screen.Alert(line);
  }
  const std::string_view scanned = run.scanBeginLine;
  auto today = [&] {
    return TodayNumber(run.day.lastEndLine, run.day.lastBeginLine, run.beginFound ? &scanned : nullptr);
  };
  if (run.alreadyMerged) {
    run.screen.Line(" KELDO.LOG is in the history already: nothing is added");
  } else {
    // A log without a BEGIN line holds no day for the series. A date that
    // does not fit still lets the day count; its block then has no number.
    std::optional<float> dayNumber;
    if (run.beginFound) {
      try {
        dayNumber = today();
      } catch (const Failure&) {
        dayNumber = std::numeric_limits<float>::quiet_NaN();
      }
    }
    run.history = ConsolidateHistory(run.files, std::move(run.history), run.dayFiles, run.first, run.merged, dayNumber,
                                     &run.committed);
  }
  if (run.switches.totals) {
    const float todayNumber = today();
    const float reportingDays = ReportingDays(todayNumber, run.first.dayNumber);
    DayTables& history = run.historyTables;
    LoadHistory(run.history.files, &history);
    ToDateBoxes boxes;
    WorkOutToDateBoxes(run.switches, history, todayNumber, boxes);
    WriteToDateReport(run.report, run.screen, reportingDays, boxes);
  }
  WriteClosingLines(run.report, run.screen, run.day.lastEndLine);
}

void CleanUp(RunState& run) {
  run.report.Close();
  for (OutFile& side : run.side.files) side.Close();
  for (Table t : kTables) run.files.Remove(kLayouts[t]->dayName);
  for (const char* name : kSideFileNames) run.files.Remove(name);
}

void ShowSkippedLines(Console& screen, const LogTally& tally) {
  if (tally.skippedLines == 0) return;
  screen.Line(" ");
  const std::string line =
      tally.skippedLines == 1
          ? " Skipped 1 malformed line of KELDO.LOG (line " + std::to_string(tally.firstSkippedLine) + ")"
          : " Skipped " + std::to_string(tally.skippedLines) + " malformed lines of KELDO.LOG (first: line " +
                std::to_string(tally.firstSkippedLine) + ")";
  screen.Line(line);
  screen.Alert(line);
}

// Said once, at the start: the page reads the same series again later and
// only leaves the lost days out.
void ShowSeriesDamage(Console& screen, std::size_t lostDays) {
  const std::string line = std::string(" ").append(SeriesDamageLine(lostDays));
  screen.Line(line);
  screen.Line(" ");
  screen.Alert(line);
}

// The run's steps in order.
int RunSequence(RunState& run, const std::vector<std::string>& arguments) {
  Console& screen = run.screen;
  // 1. The command line: its options first, so that their letters are never
  // taken for words; --show and --export do only their own job. Then the
  // version or the help pages end the run at once.
  const Options options = TakeOptions(arguments);
  if (!options.error.empty()) {
    screen.Alert(options.error);
    return kExitUsage;
  }
  if (options.job == Job::kShow) return ShowReport(run.files, screen, CodePage::kCp437);
  if (options.job == Job::kExportCsv) return ExportHistory(run.files, screen, ExportFormat::kCsv);
  if (options.job == Job::kExportJson) return ExportHistory(run.files, screen, ExportFormat::kJson);
  const std::string text = CommandLineText(options.words);
  const bool help = options.help || AsksForHelp(text);
  if (options.version && !help) {
    screen.Line(std::string("VANTOMIR ") + kVersion);
    return kExitNormal;
  }
  if (!help && !options.htmlFile.empty()) {
    const std::string refusal = RefusePageTarget(run.files, options.htmlFile);
    if (!refusal.empty()) {
      screen.Alert("vantomir: --html=" + options.htmlFile + ": " + refusal);
      return kExitUsage;
    }
    run.htmlFile = options.htmlFile;
  }
  screen.SetColours(kBrightWhite, kBlue);
  screen.SetBorder(kBlue);
  screen.Clear();
  if (help) {
    ShowHelpPages(screen);
    return kExitNormal;
  }

  // 2. The probe of the log, then the lock: one run at a time in a
  // directory, before any file is touched; then the history, recovered.
  try {
    run.files.Close(run.files.OpenRead(kLogName));
  } catch (const Failure&) {
    return LogMissingExit(screen);
  }
  try {
    run.files.LockDirectory();
  } catch (const Failure& failure) {
    if (failure.code != kFileAlreadyOpen) throw;
    return ActiveRunExit(screen, failure);
  }
  CheckHistoryLinks(run.files);
  run.history = OpenHistory(run.files);
  if (run.history.seriesLostDays > 0) ShowSeriesDamage(screen, run.history.seriesLostDays);

  // 3. The switches, the title and the run's files.
  run.switches = SetReportSwitches(text);
  ShowTitle(screen);
  for (SideFile side : kSideFiles) run.side[side].Create(run.files, SideFileName(side));
  run.logFile = run.files.OpenRead(kLogName);
  run.report.Create(run.files, kReportName);

  // 4. The log.
  ReadLog(run);
  // 5. The day: the current-day files and the "TODAY'S" part.
  WriteDayFiles(run);
  WriteToday(run);
  // 6. The history.
  RunHistoryStep(run);
  WriteHtmlPage(run);
  // 7. The clean-up.
  CleanUp(run);
  if (run.firstLineRead != 0) {
    screen.Line(" ");
    screen.Line(" Read KELDO.LOG from line " + std::to_string(run.firstLineRead) +
                ": the lines before it are in the history already");
  }
  ShowSkippedLines(screen, run.day);
  return kExitNormal;
}

}  // namespace

int RunProgram(FileSystem& fs, Console& screen, const std::vector<std::string>& arguments) {
  RunState run(fs, screen);
  return RunProgram(run, arguments);
}

int RunProgram(RunState& run, const std::vector<std::string>& arguments) {
  FileSystem& fs = run.files;
  Console& screen = run.screen;
  int status;
  try {
    status = RunSequence(run, arguments);
  } catch (const Failure& failure) {
    status = GeneralFailureExit(run, failure);
  } catch (const std::bad_alloc&) {
    status = GeneralFailureExit(run, Failure{kOutOfMemory});
  }
  fs.UnlockDirectory();
  screen.Restore();
  return status;
}

}  // namespace vantomir
