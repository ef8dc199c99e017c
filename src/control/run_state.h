// Everything one run owns: the switches, the open files, what the log added
// up to, the history's day numbers and files. Only the run sequence sees it;
// each stage is handed exactly the parts it uses.
#pragma once

#include <string>

#include "history/history_header.h"
#include "history/record_files.h"
#include "log/line_tally.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/out_file.h"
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

  // The day's tables; after the reload, the history's.
  LogTally day;
  DayFiles dayFiles;
  HistoryFiles history;
};

}  // namespace vantomir
