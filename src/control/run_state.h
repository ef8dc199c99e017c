// Everything one run owns: the switches, the open files, what the log added
// up to, the history's day numbers and files. Only the run sequence sees it;
// each stage is handed exactly the parts it uses.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/content_hash.h"
#include "history/history_header.h"
#include "history/history_step.h"
#include "history/record_files.h"
#include "log/continued_read.h"
#include "log/line_tally.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/out_file.h"
#include "report/event_sections.h"
#include "report/report_switches.h"

namespace vantomir {

inline constexpr const char* kLogName = "KELDO.LOG";
inline constexpr const char* kReportName = "KELDO.RPT";

struct RunState {
  RunState(FileSystem& fs, Console& console) : files(fs), screen(console) {}

  FileSystem& files;
  Console& screen;
  ReportSwitches switches;

  OutFile report;
  SideFiles side;
  FileHandle logFile = -1;  // KELDO.LOG while the log is read

  // The line that ended the scan to the first "BEGIN", when there was one.
  bool beginFound = false;
  std::string scanBeginLine;
  FirstReportingDay first;

  LogTally day;
  DayFiles dayFiles;

  // The history as the run found it, and after the commit as committed.
  History history;
  // The log as the journal knows it: all of it merged already, or the line
  // the read starts at when only its beginning is (0: from the start).
  bool alreadyMerged = false;
  std::uint64_t firstLineRead = 0;
  // A read that goes on: what the earlier reading left, and how the part it
  // read ended.
  std::optional<ReadingState> carried;
  CutPlace cut;
  // Every byte of the log read, for the journal of this run's merge.
  ContentHash logHash;
  MergedLog merged;
  // The commit point passed: a failure from now on leaves the day added.
  bool committed = false;

  // --html=FILE, empty when no page is asked for; what the page shows
  // besides the day: the history as reloaded for the "TO DATE" part, and the
  // event lines as the event boxes copied them.
  std::string htmlFile;
  DayTables historyTables;
  std::array<EventLines, 4> pageEvents;
};

}  // namespace vantomir
