#include "control/export_step.h"

#include <cstdint>
#include <new>
#include <optional>

#include "base/failure.h"
#include "control/exit_codes.h"
#include "control/failure_exits.h"
#include "control/period_option.h"
#include "export/export.h"
#include "figures/figures.h"
#include "figures/periods.h"
#include "history/day_series.h"
#include "history/history_step.h"
#include "history/record_files.h"

namespace vantomir {

namespace {

// Every day of the series, then every row of the history with its first
// day; the quiet rows are only counted, and the writer tells them as it
// reads the history again.
PeriodFigures TallyPeriod(FileSystem& fs, const CommittedHistory& history, PeriodTally& tally) {
  SeriesReader series(fs, history.series);
  for (SeriesDayView day; series.Next(&day);) tally.Add(day);
  series.Close();
  tally.AddHistory(fs, history.files);
  return tally.Finish();
}

int Export(FileSystem& fs, Console& screen, const Options& options) {
  try {
    fs.LockDirectory();
  } catch (const Failure& failure) {
    return QuietFailureExit(screen, failure);
  }
  const CommittedHistory history = ReadCommittedHistory(fs);
  const std::optional<CommittedFile>& estats = history.files[Table::kEcho];
  if (!estats || estats->length == 0) {
    screen.Alert("No history in the current directory: ESTATS.DAT is missing or empty.");
    return kExitNoHistory;
  }
  // A period the series does not reach is refused before any output, in
  // its one line alone.
  std::optional<SeriesSpan> span;
  PeriodChoice choice;
  if (options.days || options.month) {
    bool empty = true;
    span = ReadSeriesSpan(fs, history.series, &empty);
    choice = ChoosePeriod(options, span, empty);
    if (!choice.error.empty()) {
      screen.Alert(choice.error);
      return kExitUsage;
    }
  }
  for (const std::string& line : SeriesDamageLines(history.seriesDamage)) screen.Alert(line);
  const ExportSummary summary = WorkOutExportSummary(CommittedFirstReportingDay(fs, *estats), history.seriesLastDay);
  const ExportFormat format = options.job == Job::kExportCsv ? ExportFormat::kCsv : ExportFormat::kJson;
  if (!choice.period) {
    WriteExport(format, ExportSource{fs, history, summary, options.codePage}, screen);
    return kExitNormal;
  }
  PeriodTally tally(*choice.period, span->last);
  tally.KeepQuiet(0);  // the writers read the quiet rows again, in key order
  const PeriodFigures figures = TallyPeriod(fs, history, tally);
  const ExportPeriod period{figures, tally};
  WriteExport(format, ExportSource{fs, history, summary, options.codePage, &period}, screen);
  return kExitNormal;
}

}  // namespace

int ExportHistory(FileSystem& fs, Console& screen, const Options& options) {
  try {
    return Export(fs, screen, options);
  } catch (const Failure& failure) {
    return QuietFailureExit(screen, failure);
  } catch (const std::bad_alloc&) {
    return QuietFailureExit(screen, Failure{kOutOfMemory});
  }
}

}  // namespace vantomir
