// --catch-up FILE...: years of rotated logs, plain or gzip, merged in one
// run, oldest first by the date of each one's first BEGIN line; each as a
// daily run of its own would merge it, the last one by the daily run itself.
// The earlier ones write no report: they are merged in memory and committed
// every few seconds or every hundred logs, so that a kill loses only what
// followed the last commit, which the next catch-up takes again (the series'
// ledger knows every log merged before).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/run_state.h"
#include "log/binkd_lines.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

// Where a gzip log is unpacked to be read, beside the history.
inline constexpr const char* kUnpackedLogName = "VANTOMIR.LOG.tmp";

// What a catch-up did with its logs.
struct CatchUp {
  // The logs in the order they are merged: their names as given.
  std::vector<std::string> order;
  // The file the daily run reads for the last log that can be read (the
  // log itself or its unpacked copy), and that log's name; none when no log
  // can be read.
  std::optional<std::string> lastFile;
  std::string lastName;
  std::optional<LogKind> lastKind;  // as its first line tells it
  std::size_t merged = 0;
  std::vector<std::string> inHistory;
  std::vector<std::string> older;                               // older than days the series held when they were merged
  std::vector<std::pair<std::string, std::string>> unreadable;  // name and why
  // The latest day the series holds after the earlier logs.
  std::optional<float> latestDay;
  // What the history was found to be at the start, which the run's lines
  // say after the last log: a journal that did not match, or restored files.
  bool journalIgnored = false;
  bool restored = false;
};

// Orders the logs and merges all but the last one that can be read,
// committing as it goes; a progress line on `screen` meanwhile. A failure
// to read a log (or unpack it) leaves it out; any other failure fails the
// run, what was committed before it kept. The last log is unpacked for the
// daily run when it is gzip; when that fails, there is no last file.
// Lines of binkd's log are dated by `today`.
CatchUp CatchUpEarlierLogs(FileSystem& fs, Console& screen, const std::vector<std::string>& logs,
                           const LocalDate& today);

// Counts the daily run's log as merged, in the history already or older,
// by what its run made.
void CountLastLog(CatchUp& catchUp, const LogRead& read, const History& history);

// The catch-up's closing line: the logs merged, those in the history
// already, those older than days merged already and those that could not
// be read, each named; on standard error too when a log could not be read.
void ShowCatchUpLine(Console& screen, const CatchUp& catchUp);

// The unpacked copy of a gzip log removed once the catch-up is done with
// it, or at the end of a run that fails.
class UnpackedLogGuard {
 public:
  UnpackedLogGuard(FileSystem& fs, bool catchUp) : fs_(fs), armed_(catchUp) {}
  ~UnpackedLogGuard();
  UnpackedLogGuard(const UnpackedLogGuard&) = delete;
  UnpackedLogGuard& operator=(const UnpackedLogGuard&) = delete;
  // Removes it now; a failure to is the run's.
  void Remove();

 private:
  FileSystem& fs_;
  bool armed_;
};

}  // namespace vantomir
