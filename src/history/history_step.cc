#include "history/history_step.h"

#include "history/consolidation.h"
#include "history/load_history.h"
#include "history/to_date_report.h"

namespace vantomir {

void RunHistoryStep(RunState& run) {
  run.screen.Line(" ");
  run.screen.Line("                --- Consolidating Current and Historical Data --- ");
  ConsolidateHistory(run);
  if (run.switches.totals) {
    LoadHistory(run);
    WriteToDateReport(run);
  }
  WriteClosingLines(run);
}

}  // namespace vantomir
