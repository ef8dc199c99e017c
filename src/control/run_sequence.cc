#include "control/run_sequence.h"

#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "base/text_ops.h"
#include "control/catch_up.h"
#include "control/command_texts.h"
#include "control/export_step.h"
#include "control/failure_exits.h"
#include "control/help_pages.h"
#include "control/log_choice.h"
#include "control/log_step.h"
#include "control/output_target.h"
#include "control/page_step.h"
#include "control/publish_step.h"
#include "control/read_only_job.h"
#include "control/report_steps.h"
#include "control/show_report.h"
#include "control/site_step.h"
#include "control/switches.h"
#include "history/history_header.h"
#include "history/history_links.h"
#include "history/history_step.h"
#include "log/log_kind.h"

namespace vantomir {

namespace {

// The date a line of binkd's log without a year is dated by.
LocalDate RunDate(const RunState& run) { return run.date ? *run.date : ReadLocalDate(); }

// The run's steps in order.
int RunSequence(RunState& run, const std::vector<std::string>& arguments) {
  Console& screen = run.screen;
  // 1. The command line: its options first, so that their letters are never
  // taken for words; --show, --export, --summary and --post do only their
  // own job. Then the version or the help pages end the run at once.
  Options options = TakeOptions(arguments);
  if (!options.error.empty()) {
    screen.Alert(options.error);
    return kExitUsage;
  }
  TakeCommandLineTexts(run.encoding, &options);
  screen.SetCodePage(options.codePage);
  if (options.job == Job::kShow) return ShowReport(run.files, screen, options.codePage);
  if (options.job == Job::kExportCsv || options.job == Job::kExportJson)
    return ExportHistory(run.files, screen, options);
  if (options.job == Job::kPublish) return PublishSummary(run.files, screen, options);
  const std::string text = CommandLineText(options.words);
  const bool help = options.help || AsksForHelp(text);
  if (options.version && !help) {
    screen.Line(std::string("VANTOMIR ") + kVersion);
    return kExitNormal;
  }
  // The log: KELDO.LOG, or the file --log names, which is none of the run's own.
  run.source.name = LogNameOf(run.files, options.logFile);
  if (!help && !options.catchUp && run.source.name != kLogName) {
    const std::string refusal = RefuseLogFile(run.files, run.source.name);
    if (!refusal.empty()) {
      screen.Alert("vantomir: --log=" + options.logFile + ": " + refusal);
      return kExitUsage;
    }
  }
  // The page and the site show the title in the code page of the log's texts.
  if (!help && (!options.htmlFile.empty() || !options.siteDir.empty())) {
    if (const std::string refusal = TitleInCodePage(options.codePage, &options); !refusal.empty()) {
      screen.Alert(refusal);
      return kExitUsage;
    }
  }
  if (!help && !options.htmlFile.empty()) {
    std::string refusal = RefuseOutputTarget(run.files, options.htmlFile);
    if (refusal.empty() && run.source.name != kLogName &&
        SamePath(run.files.Examine(options.htmlFile).resolved, run.files.Examine(run.source.name).resolved)) {
      refusal = "it would replace " + run.source.name + ", the log the run reads";
    }
    if (!refusal.empty()) {
      screen.Alert("vantomir: --html=" + options.htmlFile + ": " + refusal);
      return kExitUsage;
    }
    run.htmlFile = options.htmlFile;
  }
  if (!help && !options.siteDir.empty()) {
    const std::string refusal = RefuseSiteDirectory(run.files, options.siteDir, run.source.name);
    if (!refusal.empty()) {
      screen.Alert("vantomir: --site=" + options.siteDir + ": " + refusal);
      return kExitUsage;
    }
    run.siteDir = options.siteDir;
  }
  // The node's zone, which the links of the page and the site take, checked
  // before any file is touched.
  std::optional<int> zone;
  if (!help && (!run.htmlFile.empty() || !run.siteDir.empty())) {
    std::string refusal;
    zone = NodeZone(run.files, options, nullptr, &refusal);
    if (!refusal.empty()) {
      screen.Alert("vantomir: " + refusal);
      return kExitUsage;
    }
  }
  screen.SetColours(kBrightWhite, kBlue);
  screen.SetBorder(kBlue);
  screen.Clear();
  if (help) {
    ShowHelpPages(screen);
    return kExitNormal;
  }

  // 2. The probe of the log, with its first lines, which tell its kind;
  // then the lock: one run at a time in a directory, before any file is
  // touched; then the history, recovered. A catch-up merges its earlier logs
  // under the lock, and its last one is the log of the run.
  std::optional<LogKind> logKind;
  std::string logFile = run.source.name;  // the file the run reads it from
  if (!options.catchUp) {
    try {
      File log = File::OpenRead(run.files, run.source.name);
      logKind = DetectLogKind(log);
      log.Close();
    } catch (const Failure&) {
      return LogMissingExit(screen, run.source.name);
    }
  }
  try {
    run.files.LockDirectory();
  } catch (const Failure& failure) {
    if (failure.code != kFileAlreadyOpen) throw;
    return ActiveRunExit(screen, failure);
  }
  CheckHistoryLinks(run.files);
  std::optional<CatchUp> catchUp;
  UnpackedLogGuard unpacked(run.files, options.catchUp);
  if (options.catchUp) {
    // No failure is written to a log of a catch-up but KELDO.LOG itself.
    run.source.name.clear();
    catchUp = CatchUpEarlierLogs(run.files, screen, options.catchUpLogs, RunDate(run));
    if (!catchUp->lastFile) {
      ShowCatchUpLine(screen, *catchUp);
      return kExitFailure;
    }
    run.source.name = catchUp->lastName;
    logKind = catchUp->lastKind;
    logFile = *catchUp->lastFile;
  }
  const bool page = !run.htmlFile.empty();
  const bool site = !run.siteDir.empty();
  if (page) run.pageFigures = MakePageFigures(options, zone);
  // The site's pages that stand whole take no figures.
  if (site) run.siteFigures = std::make_unique<SiteWork>(WholePages(run.files, run.siteDir), zone);
  HistoryVisitor* figures = page ? static_cast<HistoryVisitor*>(run.pageFigures.get()) : run.siteFigures.get();
  if (page && site) {
    run.bothFigures = std::make_unique<VisitorPair>(*run.pageFigures, *run.siteFigures);
    figures = run.bothFigures.get();
  }
  run.history = OpenHistory(run.files, page || site, figures);
  if (catchUp) {
    // The catch-up's earlier logs made the journal anew; what it found at
    // the start is said after the last one.
    run.history.journalIgnored = run.history.journalIgnored || catchUp->journalIgnored;
    run.history.restored = !run.history.journalIgnored && (run.history.restored || catchUp->restored);
  }
  // A history holds one kind of log.
  const KindChoice kind = ChooseLogKind(run.source.name, logKind, HistoryLogKind(run.history.files[Table::kEcho]));
  if (!kind.error.empty()) {
    screen.Alert(kind.error);
    return kExitUsage;
  }
  run.source.kind = kind.kind;
  // A period of the page is checked against the series as it stands, before
  // any file of the run is created.
  if (page) {
    const SeriesOutline& series = run.history.walk->Outline();
    const PeriodChoice period = ChoosePeriod(AskedPeriod(options), series.span, series.empty);
    if (!period.error.empty()) {
      screen.Alert(period.error);
      return kExitUsage;
    }
    ShowSeriesDamage(screen, series.damage);
  } else if (site) {
    ShowSeriesDamage(screen, run.history.walk->Outline().damage);
  }

  // 3. The switches, the title and the run's files.
  run.switches = SetReportSwitches(text);
  ShowTitle(screen);
  OpenFiles& open = run.open;
  for (SideFile side : kSideFiles) open.side[side].Create(run.files, SideFileName(side));
  open.log = File::OpenRead(run.files, logFile);
  open.report.Create(run.files, kReportName, OutFile::kLargeCapacity);

  // 4. The log.
  run.read = ReadLog(run.files, screen, open, run.history, run.source, RunDate(run));
  // 5. The day: the current-day files and the "TODAY'S" part.
  DayTables& day = run.read.day.tables;
  run.dayFiles = WriteDayFiles(run.files, screen, day);
  run.today = WorkOutToday(day);
  run.events = WriteToday(run.files, screen, open, run.switches, day, run.today, page, run.source.kind);
  // 6. The history, and the page of all the run made.
  run.toDate = RunHistoryStep(run.files, screen, open.report, run.switches, run.read, run.dayFiles, &run.history,
                              &run.committed);
  if (page || site) {
    std::optional<SeriesDayView> added;
    if (run.history.addedDay) {
      added.emplace(SeriesDayView{DatedDay(*run.history.addedDay, run.read.first.dayNumber),
                                  false,
                                  {},
                                  run.history.mergeBase,
                                  {},
                                  run.read.day.events});
      for (Table t : kTables) added->rows[t] = run.dayFiles[t];
    }
    // The site first: the page closes the walk, whose days the site reads
    // again too.
    if (site) {
      if (added) run.siteFigures->Add(*added);
      WriteSite(run.files, run.siteDir, SiteSources{run.history, options, *run.siteFigures});
      if (!page) run.history.walk->Close();
    }
    if (page) {
      WritePage(run.files, run.htmlFile,
                PageSources{run.switches, run.read, run.today, run.events, run.toDate, run.history, options,
                            run.pageFigures.get(), added ? &*added : nullptr});
    }
  }
  // 7. The clean-up.
  CleanUp(run.files, open);
  ShowReadFrom(screen, run.source.name, run.read.firstLineRead);
  ShowSkippedLines(screen, run.source.name, run.read.day);
  if (catchUp) {
    unpacked.Remove();
    CountLastLog(*catchUp, run.read, run.history);
    ShowCatchUpLine(screen, *catchUp);
  }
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
