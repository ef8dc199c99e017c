#include "history/history_step.h"

#include <exception>

#include "history/load_history.h"
#include "history/to_date_report.h"
#include "platform/background_task.h"

namespace vantomir {

namespace {

// Reloads the three tables and works out their boxes, each table on a thread
// of its own; touches no file and writes nothing.
void WorkOutToDateBoxes(RunState& run, ToDateBoxes& boxes) {
  LoadDayNumbers(run);
  BackgroundTask echo;
  BackgroundTask inbound;
  echo.Start([&] {
    LoadEchoTable(run);
    WorkOutEchoBox(run, boxes.echo);
  });
  inbound.Start([&] {
    LoadInboundTable(run);
    WorkOutInboundBox(run, boxes.inbound);
  });
  std::exception_ptr failure;
  try {
    LoadOutboundTable(run);
    WorkOutOutboundBox(run, boxes.outbound);
  } catch (...) {
    failure = std::current_exception();
  }
  // The first failure in the order of the report goes on.
  try {
    echo.Finish();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    inbound.Finish();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void RunHistoryStep(RunState& run) {
  run.screen.Line(" ");
  run.screen.Line("                --- Consolidating Current and Historical Data --- ");
  ConsolidationWork& consolidation = run.consolidation;
  consolidation.AwaitMerge();
  consolidation.Commit();
  if (run.switches.totals) {
    // The boxes are worked out while the new kept files reach the disk; they
    // are written only once the history is safe, as a failure of the commit
    // ends the run first.
    ToDateBoxes boxes;
    try {
      WorkOutToDateBoxes(run, boxes);
    } catch (...) {
      consolidation.Finish();
      throw;
    }
    consolidation.Finish();
    WriteToDateReport(run, boxes);
  } else {
    consolidation.Finish();
  }
  WriteClosingLines(run);
}

}  // namespace vantomir
