// The start every read-only job shares (the export, the summary and the
// post): the directory lock, so that no commit is seen half done, then the
// history decided and read once, with the figures the job asks for; a
// history without ESTATS.DAT, or with an empty one, holds no first
// reporting day and is none.
#pragma once

#include <optional>
#include <string>

#include "control/switches.h"
#include "figures/history_figures.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

// The period that `options` ask for.
PeriodAsked AskedPeriod(const Options& options);

// The node's own zone, which a link's key without one takes in the views:
// --zone, else the post's settings (`post`, when it posts), else the zone or
// the address of vantomir.ini; none when nothing tells it. A bad one of
// vantomir.ini's is the line of `refusal`.
std::optional<int> NodeZone(FileSystem& fs, const Options& options, const PostSettings* post, std::string* refusal);

// The view, or none with the exit status in `status`: the lock refused, or
// no history (its line on standard error, status 2). `walk` as WorkOutView
// has it. A failure of the system is thrown to the job's exit.
std::optional<HistoryView> StartReadOnlyJob(FileSystem& fs, Console& screen, const FiguresAsked& asked, bool walk,
                                            int* status);

}  // namespace vantomir
