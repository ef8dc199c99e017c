#include "control/export_step.h"

#include <new>
#include <optional>

#include "base/failure.h"
#include "control/exit_codes.h"
#include "control/failure_exits.h"
#include "export/export.h"
#include "figures/figures.h"
#include "history/day_series.h"
#include "history/history_step.h"

namespace vantomir {

namespace {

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
  if (history.seriesLostDays > 0) screen.Alert(SeriesDamageLine(history.seriesLostDays));
  const ExportSummary summary = WorkOutExportSummary(CommittedFirstReportingDay(fs, *estats), history.seriesLastDay);
  const ExportFormat format = options.job == Job::kExportCsv ? ExportFormat::kCsv : ExportFormat::kJson;
  WriteExport(format, ExportSource{fs, history, summary, options.codePage}, screen);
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
