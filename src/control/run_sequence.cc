#include "control/run_sequence.h"

#include <new>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "base/text_ops.h"
#include "control/failure_exits.h"
#include "control/help_pages.h"
#include "control/switches.h"
#include "history/current_day_files.h"
#include "history/history_header.h"
#include "history/history_links.h"
#include "history/history_step.h"
#include "history/reload.h"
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

// Reads the log: the scan to the first "BEGIN" line, which starts the
// heading and the history header, then every later line to its handler.
void ReadLog(RunState& run) {
  {
    LogPass pass(run.files, run.logFile);
    std::uint64_t number = 0;
    if (pass.FindBegin(&run.scanBeginLine, &number)) {
      run.beginFound = true;
      run.day.lineNumber = number;
      ShowLegendAndHeader(run.screen, run.report, run.scanBeginLine);
      run.first = EstablishFirstReportingDay(run.files, run.scanBeginLine);
      LineSink sink{run.day, run.side, run.screen};
      pass.TallyRest(sink);
    }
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
    events[i] = EventSource{&run.side[kSideFiles[i]], SideFileName(kSideFiles[i])};
  }
  WriteTodaysReport(run.report, run.screen, run.files, run.switches, run.day.tables, events);
}

// The day merged into the history and committed; with the totals on, the
// history reloaded and its "TO DATE" part written, laid out in full first so
// that a failure leaves no part of it in the report.
void RunHistoryStep(RunState& run) {
  run.screen.Line(" ");
  run.screen.Line("                --- Consolidating Current and Historical Data --- ");
  run.history = ConsolidateHistory(run.files, run.dayFiles, run.first.dayNumber);
  if (run.switches.totals) {
    const std::string_view scanned = run.scanBeginLine;
    const float today = TodayNumber(run.day.lastEndLine, run.day.lastBeginLine, run.beginFound ? &scanned : nullptr);
    const float reportingDays = ReportingDays(today, run.first.dayNumber);
    DayTables history;
    LoadHistory(run.history, &history);
    ToDateBoxes boxes;
    WorkOutToDateBoxes(run.switches, history, today, boxes);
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
  if (tally.skippedLines == 1) {
    screen.Line(" Skipped 1 malformed line of KELDO.LOG (line " + std::to_string(tally.firstSkippedLine) + ")");
  } else {
    screen.Line(" Skipped " + std::to_string(tally.skippedLines) + " malformed lines of KELDO.LOG (first: line " +
                std::to_string(tally.firstSkippedLine) + ")");
  }
}

// The run's steps in order.
int RunSequence(RunState& run, const std::vector<std::string>& arguments) {
  Console& screen = run.screen;
  // 1. The command line: the version or the help pages end the run at once.
  const std::string text = CommandLineText(arguments);
  // Without this, "--version" would run the whole analysis with every
  // section switched off.
  if (AsksForVersion(text)) {
    screen.Line(std::string("VANTOMIR ") + kVersion);
    return kExitNormal;
  }
  screen.SetColours(kBrightWhite, kBlue);
  screen.SetBorder(kBlue);
  screen.Clear();
  if (AsksForHelp(text)) {
    ShowHelpPages(screen);
    return kExitNormal;
  }

  // 2. The probe of the log, then the lock: one run at a time in a
  // directory, before any file is touched.
  try {
    run.files.Close(run.files.OpenRead(kLogName));
  } catch (const Failure&) {
    return LogMissingExit(screen);
  }
  run.files.LockDirectory();
  CheckHistoryLinks(run.files);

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
  // 7. The clean-up.
  CleanUp(run);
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
    status = GeneralFailureExit(run, failure.code);
  } catch (const std::bad_alloc&) {
    status = GeneralFailureExit(run, kOutOfMemory);
  }
  fs.UnlockDirectory();
  screen.Restore();
  return status;
}

}  // namespace vantomir
