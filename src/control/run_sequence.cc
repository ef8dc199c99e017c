#include "control/run_sequence.h"

#include <new>
#include <optional>

#include "control/failure_exits.h"
#include "control/help_pages.h"
#include "control/switches.h"
#include "history/consolidation.h"
#include "history/first_reporting_day.h"
#include "history/history_step.h"
#include "log/event_handlers.h"
#include "log/log_reader.h"
#include "log/selectors.h"
#include "log/text_ops.h"
#include "log/traffic_handlers.h"
#include "platform/failure.h"
#include "platform/line_reader.h"
#include "report/todays_report.h"

namespace vantomir {

namespace {

const std::string kBlanks28(28, ' ');

void ShowTitle(Console& screen) {
  screen.Line(std::string("            VANTOMIR - Keldo.log Analyzer - ") + kMakerCredit);
  screen.Line("                                 Ver. 1.1");
  screen.Line(" ");
  screen.Line(" ");
}

void ShowLegendAndHeader(RunState& run, std::string_view beginLine) {
  Console& screen = run.screen;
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

  run.report.Write(kBlanks28);
  run.report.WriteLine(Left(beginLine, 26));
  run.report.WriteLine(" ");
  screen.Line(" ");
}

void CleanUp(RunState& run) {
  run.report.Close();
  for (OutFile& side : run.side) side.Close();
  for (const char* name : {"CESTATS.DAT", "CINSTATS.DAT", "CONSTATS.DAT"}) run.files.Remove(name);
  for (const char* name : kSideFileNames) run.files.Remove(name);
}

void ShowSkippedLines(RunState& run) {
  if (run.skippedLines == 0) return;
  run.screen.Line(" ");
  const std::string line =
      run.skippedLines == 1
          ? " Skipped 1 malformed line of KELDO.LOG (line " + std::to_string(run.firstSkippedLine) + ")"
          : " Skipped " + std::to_string(run.skippedLines) + " malformed lines of KELDO.LOG (first: line " +
                std::to_string(run.firstSkippedLine) + ")";
  run.screen.Line(line);
  run.screen.Alert(line);
}

// The end of the scan: the first "BEGIN" line was found.
void StartMainLoop(RunState& run, std::uint64_t lineNumber, std::string_view beginLine) {
  run.lineNumber = lineNumber;
  run.beginFound = true;
  run.scanBeginLine.assign(beginLine);
  ShowLegendAndHeader(run, run.scanBeginLine);
  EstablishFirstReportingDay(run);
  StartConsolidation(run);
}

// A log of one block is read line by line on this thread: for so few lines,
// the read-ahead threads and their key numbers cost more than they save.
void ReadSmallLog(RunState& run) {
  LineReader reader(run.files, run.logFile);
  std::string_view line;
  std::uint64_t number = 0;
  while (!run.beginFound && reader.Next(&line)) {
    ++number;
    if (Contains(line, "BEGIN")) StartMainLoop(run, number, line);
  }
  if (!run.beginFound) return;
  while (reader.Next(&line)) {
    run.lineNumber = ++number;
    DispatchLine(run, line);
  }
}

void ReadLargeLog(RunState& run) {
  LogReader reader(run.files, run.logFile);
  LineBatch batch;
  std::size_t i = 0;
  bool found = false;
  while (!found && reader.Next(&batch)) {
    for (i = 0; i < batch.lines.size() && !Contains(batch.lines[i].Text(), "BEGIN"); ++i) {
    }
    found = i < batch.lines.size();
  }
  if (found) {
    StartMainLoop(run, batch.lineBase + batch.lines[i].number, batch.lines[i].Text());
    // The row of each key number, 0 until the first line that names it.
    std::vector<std::size_t> rows;
    for (++i;; i = 0) {
      for (; i < batch.lines.size(); ++i) {
        const ReadLine& line = batch.lines[i];
        // The lines were read on other cores: fetch them ahead.
        __builtin_prefetch(&line + 12);
        run.lineNumber = batch.lineBase + line.number;
        if (!IsTraffic(line.kind)) {
          DispatchEventLine(run, line.kind, line.Text());
        } else if (line.malformed) {
          std::size_t none = 0;
          TallyTrafficLine(run, line.kind, line.Counts(), TrafficKey{}, none);
        } else {
          if (line.key >= rows.size()) rows.resize(2 * line.key + 64, 0);
          std::size_t& row = rows[line.key];
          int table;
          TallyTrafficLine(run, line.kind, line.Counts(), row != 0 ? TrafficKey{} : reader.Key(line.key, &table), row);
        }
      }
      if (!reader.Next(&batch)) break;
    }
  }
}

// Reads the log: the scan to the first "BEGIN" line, then the main loop.
void ReadLog(RunState& run) {
  const std::optional<std::uint64_t> size = run.files.SizeHint(run.logFile);
  if (size && *size <= LogReader::kBlock) {
    ReadSmallLog(run);
  } else {
    ReadLargeLog(run);
  }
  FileHandle log = run.logFile;
  run.logFile = -1;
  run.files.Close(log);
}

int RunSequence(RunState& run, const std::vector<std::string>& arguments) {
  Console& screen = run.screen;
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

  try {
    run.files.Close(run.files.OpenRead(kLogName));
  } catch (const Failure&) {
    return LogMissingExit(screen);
  }
  // One run at a time in a directory, before any file is touched.
  try {
    run.files.LockDirectory();
  } catch (const Failure& failure) {
    if (failure.code != kFileAlreadyOpen) throw;
    return ActiveRunExit(screen);
  }

  run.switches = SetReportSwitches(text);
  ShowTitle(screen);

  for (int i = 0; i < kSideFiles; ++i) run.side[i].Create(run.files, kSideFileNames[i]);
  run.logFile = run.files.OpenRead(kLogName);
  run.report.Create(run.files, kReportName);

  ReadLog(run);
  WriteTodaysReport(run);
  RunHistoryStep(run);
  CleanUp(run);
  ShowSkippedLines(run);
  return kExitNormal;
}

}  // namespace

void DispatchEventLine(RunState& run, Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kForward:
      return HandleForwardLine(run, line);
    case Selector::kRemap:
      return HandleRemapLine(run, line);
    case Selector::kAreafix:
      return HandleAreafixLine(run, line);
    case Selector::kBegin:
      return HandleBeginLine(run, line);
    case Selector::kEnd:
      return HandleEndLine(run, line);
    case Selector::kError:
      return HandleErrorLine(run, line);
    default:
      return;
  }
}

void DispatchLine(RunState& run, std::string_view line) {
  const Selector kind = Classify(line);
  if (!IsTraffic(kind)) return DispatchEventLine(run, kind, line);
  HandleTrafficLine(run, kind, line);
}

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
    // The new kept files are dropped before the exit touches any file.
    run.consolidation.Abandon();
    status = GeneralFailureExit(run, failure.code);
  } catch (const std::bad_alloc&) {
    run.consolidation.Abandon();
    status = GeneralFailureExit(run, kOutOfMemory);
  }
  fs.UnlockDirectory();
  screen.Restore();
  return status;
}

}  // namespace vantomir
