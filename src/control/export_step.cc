#include "control/export_step.h"

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "base/failure.h"
#include "control/exit_codes.h"
#include "control/failure_exits.h"
#include "control/read_only_job.h"
#include "export/export.h"
#include "figures/figures.h"
#include "figures/history_figures.h"
#include "history/day_series.h"

namespace vantomir {

namespace {

int Export(FileSystem& fs, Console& screen, const Options& options) {
  std::string refusal;
  const std::optional<int> zone = NodeZone(fs, options, nullptr, &refusal);
  if (!refusal.empty()) {
    screen.Alert("vantomir: " + refusal);
    return kExitUsage;
  }
  FiguresAsked asked;
  asked.zone = zone;
  asked.period = AskedPeriod(options);
  asked.quietKept = 0;  // the writers tell the quiet rows as they read the history in key order
  asked.keys = true;
  // A period's figures need the series walked; the whole history's export
  // walks it as it writes its days.
  int status = kExitNormal;
  std::optional<HistoryView> view = StartReadOnlyJob(fs, screen, asked, asked.period.Any(), &status);
  if (!view) return status;
  // A period the series does not reach is refused before any output, in
  // its one line alone.
  if (!view->choice.error.empty()) {
    screen.Alert(view->choice.error);
    return kExitUsage;
  }
  const ExportSummary summary =
      WorkOutExportSummary(view->first, view->lastDay.value_or(std::numeric_limits<float>::quiet_NaN()));
  const ExportFormat format = options.job == Job::kExportCsv ? ExportFormat::kCsv : ExportFormat::kJson;
  if (!view->choice.period) {
    SeriesReader series(fs, std::move(view->history.seriesFile), view->history.series);
    WriteExport(
        format,
        ExportSource{fs, view->history, summary, options.codePage, nullptr, &view->keys, &series, options.csvTable},
        screen);
    series.Close();
    for (const std::string& line : SeriesDamageLines(series.Outline().damage)) screen.Alert(line);
    return kExitNormal;
  }
  for (const std::string& line : SeriesDamageLines(view->history.Outline()->damage)) screen.Alert(line);
  const ExportPeriod period{view->figures, *view->tally};
  WriteExport(format,
              ExportSource{fs, view->history, summary, options.codePage, &period, &view->keys, view->history.walk.get(),
                           options.csvTable},
              screen);
  view->history.walk->Close();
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
