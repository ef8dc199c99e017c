#include "control/read_only_job.h"

#include "base/failure.h"
#include "control/exit_codes.h"
#include "control/failure_exits.h"

namespace vantomir {

PeriodAsked AskedPeriod(const Options& options) { return PeriodAsked{options.days, options.month}; }

std::optional<int> NodeZone(FileSystem& fs, const Options& options, const PostSettings* post, std::string* refusal) {
  if (options.zone) return *options.zone;
  if (post != nullptr) return post->LinkZone();
  const ZoneSetting setting = ReadZoneSetting(fs);
  *refusal = setting.problem;
  if (setting.zone) return *setting.zone;
  return std::nullopt;
}

std::optional<HistoryView> StartReadOnlyJob(FileSystem& fs, Console& screen, const FiguresAsked& asked, bool walk,
                                            int* status) {
  try {
    fs.LockDirectory();
  } catch (const Failure& failure) {
    *status = QuietFailureExit(screen, failure);
    return std::nullopt;
  }
  HistoryView view = WorkOutView(fs, asked, walk);
  const std::optional<CommittedFile>& estats = view.history.files[Table::kEcho];
  if (!estats || estats->length == 0) {
    screen.Alert("No history in the current directory: ESTATS.DAT is missing or empty.");
    *status = kExitNoHistory;
    return std::nullopt;
  }
  return view;
}

}  // namespace vantomir
