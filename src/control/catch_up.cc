#include "control/catch_up.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>

#include "base/failure.h"
#include "control/failure_exits.h"
#include "control/log_choice.h"
#include "control/log_step.h"
#include "control/report_steps.h"
#include "history/calendar.h"
#include "history/current_day_files.h"
#include "history/history_header.h"
#include "history/history_step.h"
#include "history/reload.h"
#include "log/binkd_lines.h"
#include "log/log_kind.h"
#include "platform/file.h"
#include "platform/gzip.h"
#include "platform/held_file.h"
#include "tables/table_sort.h"

namespace vantomir {

namespace {

// The part of a log its first BEGIN line is looked for in.
constexpr std::size_t kStartBytes = std::size_t{4} << 20;
constexpr std::size_t kStartPiece = std::size_t{64} << 10;
// An archive is unpacked a little at a time for its start: its first lines
// are most often all it takes.
constexpr std::size_t kUnpackStep = std::size_t{4} << 10;
// A commit at least this often, and after this many logs.
constexpr auto kCommitEvery = std::chrono::seconds(3);
constexpr std::size_t kLogsPerCommit = 100;
// An archive that unpacks to no more than this is read from memory.
constexpr std::size_t kHeldBytes = std::size_t{64} << 20;

// The screen of a log that writes no report: nothing is shown.
class Quiet : public Console {
 public:
  void Write(std::string_view) override {}
  void WriteLogText(std::string_view) override {}
  void LineEnd() override {}
  void Mark(char) override {}
  void Marks(std::string_view, int (*)(char)) override {}
  void Alert(std::string_view) override {}
  void SetColours(int, int) override {}
  void SetBorder(int) override {}
  void Clear() override {}
  void WaitKey() override {}
  void Flush() override {}
  void Restore() override {}
};

// A log of the catch-up as the plan finds it.
struct Planned {
  std::string name;  // as the run names it
  bool gzip = false;
  std::optional<LogKind> kind;
  std::optional<float> firstDay;  // of its first BEGIN line
  std::string failure;            // why it cannot be read; empty when it can
};

// Whether the start of a log holds what dates it: a whole line that holds
// "BEGIN", or a piece's worth of binkd's lines.
bool StartTells(std::string_view start) {
  const std::size_t begin = start.find("BEGIN");
  return start.size() >= kStartPiece || (begin != std::string_view::npos && start.find('\n', begin) != start.npos);
}

// The first bytes of a log, unpacked when it is gzip, as far as they tell
// its first day; and whether it is gzip.
std::string StartOf(FileSystem& fs, Planned& log) {
  std::string start;
  File file = File::OpenRead(fs, log.name);
  for (bool more = true; more;) {
    const std::size_t at = start.size();
    start.resize(std::min(at + kStartPiece, kStartBytes));
    const std::size_t wanted = start.size() - at;
    start.resize(at + file.ReadFullAt(at, start.data() + at, wanted));
    log.gzip = IsGzipStart(start);
    more = !log.gzip && start.size() == at + wanted && start.size() < kStartBytes && !StartTells(start);
  }
  file.Close();
  if (!log.gzip) return start;
  start.clear();
  Unpack(
      fs, log.name,
      [&](std::string_view piece) {
        start.append(piece.substr(0, kStartBytes - start.size()));
        return start.size() < kStartBytes && !StartTells(start);
      },
      kUnpackStep);
  return start;
}

// The day of the first line that opens a day: the first that holds
// "BEGIN", or binkd's first line, dated as a run on it dates it.
std::optional<float> FirstDayOf(std::string_view start, LogKind kind, const LocalDate& today) {
  for (std::size_t at = 0; at < start.size();) {
    const std::size_t end = std::min(start.find('\n', at), start.size());
    std::string_view line = start.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string begin;
    if (kind == LogKind::kBinkd) {
      BinkdLine binkd;
      if (!ReadBinkdLine(line, &binkd)) continue;
      begin = BinkdBeginText(binkd.stamp, BinkdYear(binkd.stamp, today));
    } else {
      if (line.find("BEGIN") == std::string_view::npos) continue;
      begin.assign(line);
    }
    const std::string_view text = begin;
    try {
      const float day = TodayNumber("", "", &text);
      if (std::isfinite(day)) return day;
    } catch (const Failure&) {
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// The logs in the order they are merged: those whose first day is not
// known (no BEGIN line, or none can be read) first, then by first day; in
// the order given where that does not tell.
std::vector<Planned> Plan(FileSystem& fs, const std::vector<std::string>& names, const LocalDate& today) {
  std::vector<Planned> plan;
  // Each file's place found once, for the name it is read by and the check
  // that it is none of the run's own.
  const OwnPlaces own(fs);
  const std::string keldo = fs.Examine(kLogName).resolved;
  for (const std::string& given : names) {
    Planned& log = plan.emplace_back();
    const std::string place = fs.Examine(given).resolved;
    const bool isKeldo = given == kLogName || (!place.empty() && SamePath(place, keldo));
    log.name = isKeldo ? kLogName : given;
    try {
      const std::string refusal = isKeldo ? std::string() : own.RefuseResolved(place);
      if (!refusal.empty()) throw Failure{kBadFileName, refusal};
      const std::string start = StartOf(fs, log);
      log.kind = KindOfLogStart(start);
      log.firstDay = FirstDayOf(start, log.kind.value_or(LogKind::kKeldo), today);
    } catch (const Failure& failure) {
      log.failure = FailureReason(failure);
    }
  }
  std::stable_sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) {
    if (a.firstDay.has_value() != b.firstDay.has_value()) return !a.firstDay.has_value();
    return a.firstDay && *a.firstDay < *b.firstDay;
  });
  return plan;
}

std::string DateText(float day) {
  const std::optional<CalendarDate> date = DateOfDayNumber(day);
  return date ? FormatDate(*date) : std::string("an unknown date");
}

// Megabytes a second, to a tenth.
std::string Rate(double bytes, double seconds) {
  const auto tenths = static_cast<long long>(std::llround(seconds > 0 ? bytes / seconds / 1e5 : 0.0));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB/s";
}

// The log's bytes as the run reads them: the log itself, or its unpacked
// copy beside the history.
std::string Prepare(FileSystem& fs, const Planned& log) {
  if (!log.gzip) return log.name;
  Gunzip(fs, log.name, kUnpackedLogName);
  return kUnpackedLogName;
}

}  // namespace

CatchUp CatchUpEarlierLogs(FileSystem& fs, Console& screen, const std::vector<std::string>& logs,
                           const LocalDate& today) {
  CatchUp catchUp;
  std::vector<Planned> plan = Plan(fs, logs, today);
  for (const Planned& log : plan) catchUp.order.push_back(log.name);
  // The one the daily run reads: the last one merged.
  std::size_t last = plan.size();
  for (std::size_t k = plan.size(); k-- > 0;) {
    if (plan[k].failure.empty()) {
      last = k;
      break;
    }
  }

  History history = OpenHistory(fs, true);
  catchUp.journalIgnored = history.journalIgnored;
  catchUp.restored = history.restored;
  if (history.walk && history.walk->Outline().span) catchUp.latestDay = history.walk->Outline().span->last;
  history.walk.reset();
  history.seriesTotals.reset();

  Quiet quiet;
  const auto started = std::chrono::steady_clock::now();
  auto lastCommit = started;
  std::size_t waiting = 0;
  double bytesRead = 0;
  bool committed = false;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    const Planned& log = plan[k];
    if (!log.failure.empty()) {
      catchUp.unreadable.emplace_back(log.name, log.failure);
      continue;
    }
    if (k == last) break;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    screen.Progress("Catching up: " + std::to_string(k + 1) + " of " + std::to_string(plan.size()) + " logs, " +
                    log.name + (log.firstDay ? " of " + DateText(*log.firstDay) : std::string()) + ", " +
                    Rate(bytesRead, seconds));

    // A log that cannot be read, or is of the other kind than the
    // history's, is left out; the others go on.
    LogRead read;
    try {
      const KindChoice kind = ChooseLogKind(log.name, log.kind, HistoryLogKind(history.files[Table::kEcho]));
      if (!kind.error.empty()) {
        const std::string_view prefix = "vantomir: ";
        throw Failure{kBadFileName, kind.error.starts_with(prefix) ? kind.error.substr(prefix.size()) : kind.error};
      }
      // An archive of a usual size is read from memory, a larger one from
      // its copy unpacked beside the history.
      std::optional<HeldFileSystem> held;
      FileSystem* from = &fs;
      std::string file = log.name;
      if (log.gzip) {
        std::string bytes;
        bool fits = true;
        Unpack(fs, log.name, [&](std::string_view piece) {
          fits = bytes.size() + piece.size() <= kHeldBytes;
          if (fits) bytes.append(piece);
          return fits;
        });
        file = kUnpackedLogName;
        if (fits) {
          from = &held.emplace(fs, file, std::move(bytes));
        } else {
          Gunzip(fs, log.name, file);
        }
      }
      OpenFiles open;
      open.log = File::OpenRead(*from, file);
      read = ReadLog(*from, quiet, open, history, LogSource{kind.kind, log.name}, today);
    } catch (const Failure& failure) {
      catchUp.unreadable.emplace_back(log.name, FailureReason(failure));
      continue;
    }
    bytesRead += static_cast<double>(read.merged.bytes);
    if (read.alreadyMerged) {
      catchUp.inHistory.push_back(log.name);
      continue;
    }
    SortDayTables(read.day.tables);
    const std::optional<float> dayNumber = SeriesDayOf(read);
    MergeDay(history, DayFilesOf(read.day.tables), read.day.events, read.first, read.merged, dayNumber);
    ++catchUp.merged;
    if (dayNumber && std::isfinite(*dayNumber)) {
      if (catchUp.latestDay && *dayNumber < *catchUp.latestDay) catchUp.older.push_back(log.name);
      catchUp.latestDay = std::max(catchUp.latestDay.value_or(*dayNumber), *dayNumber);
    }
    const auto now = std::chrono::steady_clock::now();
    if (++waiting >= kLogsPerCommit || now - lastCommit >= kCommitEvery) {
      history = CommitHistory(fs, std::move(history), &committed);
      waiting = 0;
      lastCommit = now;
    }
  }
  if (history.pending.any) history = CommitHistory(fs, std::move(history), &committed);
  screen.Progress("");

  if (last < plan.size()) {
    catchUp.lastName = plan[last].name;
    catchUp.lastKind = plan[last].kind;
    try {
      catchUp.lastFile = Prepare(fs, plan[last]);
    } catch (const Failure& failure) {
      catchUp.unreadable.emplace_back(plan[last].name, FailureReason(failure));
    }
  }
  return catchUp;
}

void CountLastLog(CatchUp& catchUp, const LogRead& read, const History& history) {
  if (read.alreadyMerged) {
    catchUp.inHistory.push_back(catchUp.lastName);
    return;
  }
  ++catchUp.merged;
  const std::optional<float> day = history.addedDay;
  if (day && std::isfinite(*day) && catchUp.latestDay && *day < *catchUp.latestDay) {
    catchUp.older.push_back(catchUp.lastName);
  }
}

void ShowCatchUpLine(Console& screen, const CatchUp& catchUp) {
  auto names = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& name : list) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  auto logs = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " log" : " logs"); };
  std::string line = " Catch-up: " + logs(catchUp.merged) + " merged";
  if (!catchUp.inHistory.empty()) {
    line += "; " + logs(catchUp.inHistory.size()) + " in the history already (" + names(catchUp.inHistory) + ")";
  }
  if (!catchUp.older.empty()) {
    line += "; " + logs(catchUp.older.size()) + " older than days merged before (" + names(catchUp.older) + ")";
  }
  if (!catchUp.unreadable.empty()) {
    std::string why;
    for (const auto& [name, reason] : catchUp.unreadable) {
      // A reason that names the file already is not given its name twice.
      why += why.empty() ? "" : ", ";
      if (reason.starts_with(name + " ")) {
        why += reason;
      } else {
        why += name + ": " + (reason.starts_with(name + ": ") ? reason.substr(name.size() + 2) : reason);
      }
    }
    line += "; " + logs(catchUp.unreadable.size()) + " could not be read (" + why + ")";
  }
  screen.Line(" ");
  screen.Line(line);
  if (!catchUp.unreadable.empty()) screen.Alert(line);
}

UnpackedLogGuard::~UnpackedLogGuard() {
  try {
    Remove();
  } catch (const Failure&) {
    // A copy left behind is emptied and used again by the next catch-up.
  }
}

void UnpackedLogGuard::Remove() {
  if (!armed_) return;
  armed_ = false;
  RemoveIfPresent(fs_, kUnpackedLogName);
}

}  // namespace vantomir
