#include "control/log_choice.h"

#include <chrono>
#include <vector>

#include "control/page_step.h"
#include "control/run_state.h"
#include "fido/packet.h"

namespace vantomir {

namespace {

std::string KindName(LogKind kind) {
  return kind == LogKind::kBinkd ? "binkd's log" : "the mail processor's log (KELDO.LOG)";
}

}  // namespace

std::string LogNameOf(FileSystem& fs, const std::string& file) {
  if (file.empty() || file == kLogName) return kLogName;
  const std::string resolved = fs.Examine(file).resolved;
  return !resolved.empty() && SamePath(resolved, fs.Examine(kLogName).resolved) ? kLogName : file;
}

std::string RefuseLogFile(FileSystem& fs, const std::string& file) {
  const std::string resolved = fs.Examine(file).resolved;
  if (resolved.empty()) return {};
  for (const std::string& name : OwnNames()) {
    if (name == kLogName) continue;
    if (SamePath(resolved, fs.Examine(name).resolved)) return "it is " + name + ", a file of Vantomir's own";
  }
  return {};
}

KindChoice ChooseLogKind(const std::string& log, std::optional<LogKind> ofLog, std::optional<LogKind> ofHistory) {
  KindChoice choice;
  choice.kind = ofLog.value_or(ofHistory.value_or(LogKind::kKeldo));
  if (ofLog && ofHistory && *ofLog != *ofHistory) {
    choice.error = "vantomir: " + log + " is " + KindName(*ofLog) + ", and the history in this directory holds " +
                   KindName(*ofHistory) + ": a history holds one kind of log";
  }
  return choice;
}

LocalDate ReadLocalDate() {
  using namespace std::chrono;
  const PostTime now = CurrentPostTime();
  const sys_seconds local{seconds{now.unixSeconds + std::int64_t{now.utcOffsetMinutes} * 60}};
  const year_month_day date{floor<days>(local)};
  return LocalDate{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day()))};
}

}  // namespace vantomir
