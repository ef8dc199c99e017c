// What one run holds. The run sequence owns it; each step is handed the
// parts it uses and returns what it makes, which the sequence keeps here to
// the end of the run (whose memory the system takes back at the exit).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "control/command_texts.h"
#include "figures/figures.h"
#include "figures/history_figures.h"
#include "figures/report_switches.h"
#include "figures/site_figures.h"
#include "history/history_header.h"
#include "history/history_step.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "log/binkd_lines.h"
#include "log/line_tally.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/out_file.h"
#include "report/event_sections.h"
#include "tables/log_source.h"

namespace vantomir {

inline constexpr const char* kLogName = kKeldoLogName;
inline constexpr const char* kReportName = "KELDO.RPT";

// The files a run keeps open across its steps; the failure exit closes them.
struct OpenFiles {
  OutFile report;
  SideFiles side;
  File log;  // the log while it is read
};

// What the read of the log made.
struct LogRead {
  LogTally day;
  // The line that ended the scan to the first "BEGIN", or the BEGIN line of
  // the session a read went on in, when there was one.
  bool beginFound = false;
  std::string scanBeginLine;
  FirstReportingDay first;
  // The log as the journal knows it: all of it merged already, or the line
  // the read started at when only its beginning is (0: from the start).
  bool alreadyMerged = false;
  std::uint64_t firstLineRead = 0;
  // The bytes read and what the reading left, for the journal of the merge.
  MergedLog merged;
};

// The "TO DATE" part: the history reloaded in key order and its figures.
struct ToDate {
  DayTables history;
  ToDateFigures figures;
};

struct RunState {
  RunState(FileSystem& fs, Console& console) : files(fs), screen(console) {}

  FileSystem& files;
  Console& screen;
  // How the command line's texts come: main sets it from the platform.
  CommandLineEncoding encoding;
  OpenFiles open;
  // The commit point passed: a failure from now on leaves the day added.
  bool committed = false;

  // The log the run reads: KELDO.LOG, or the file --log names, and its kind.
  LogSource source;
  // The date a line of binkd's log without a year is dated by: the clock's,
  // unless set.
  std::optional<LocalDate> date;
  ReportSwitches switches;
  std::string htmlFile;  // --html=FILE; empty when no page is asked for
  std::string siteDir;   // --site=DIR; empty when no site is asked for
  History history;       // as the run found it; after the commit as committed
  LogRead read;
  DayFiles dayFiles;
  TodayFigures today;
  std::array<EventLines, 4> events;  // as the event boxes copied them, for the page
  std::optional<ToDate> toDate;
  // The page's period, worked out as the history is read at the start and
  // finished once the day is merged.
  std::unique_ptr<FiguresWork> pageFigures;
  // The site's figures, worked out as the page's are; with both, the read
  // at the start hands itself to the two.
  std::unique_ptr<SiteWork> siteFigures;
  std::unique_ptr<VisitorPair> bothFigures;
};

}  // namespace vantomir
