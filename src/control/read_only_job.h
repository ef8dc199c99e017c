// The start every read-only job shares (the export, the summary and the
// post): the directory lock, so that no commit is seen half done, then the
// history decided and read once, with the figures the job asks for; a
// history without ESTATS.DAT, or with an empty one, holds no first
// reporting day and is none.
#pragma once

#include <optional>

#include "control/switches.h"
#include "figures/history_figures.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

// The period that `options` ask for.
PeriodAsked AskedPeriod(const Options& options);

// The view, or none with the exit status in `status`: the lock refused, or
// no history (its line on standard error, status 2). `walk` as WorkOutView
// has it. A failure of the system is thrown to the job's exit.
std::optional<HistoryView> StartReadOnlyJob(FileSystem& fs, Console& screen, const FiguresAsked& asked, bool walk,
                                            int* status);

}  // namespace vantomir
