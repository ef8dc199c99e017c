#include "control/log_choice.h"

#include <vector>

#include "control/own_files.h"
#include "control/run_state.h"
#include "platform/clock.h"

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

OwnPlaces::OwnPlaces(FileSystem& fs) {
  for (const std::string& name : OwnFileNames()) {
    if (name != kLogName) places_.emplace_back(name, fs.Examine(name).resolved);
  }
}

std::string OwnPlaces::Refuse(FileSystem& fs, const std::string& file) const {
  return RefuseResolved(fs.Examine(file).resolved);
}

std::string OwnPlaces::RefuseResolved(const std::string& resolved) const {
  if (resolved.empty()) return {};
  for (const auto& [name, place] : places_) {
    if (SamePath(resolved, place)) return "it is " + name + ", a file of Vantomir's own";
  }
  return {};
}

std::string RefuseLogFile(FileSystem& fs, const std::string& file) { return OwnPlaces(fs).Refuse(fs, file); }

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
  const LocalTime now = LocalTimeOf(ReadWallClock());
  return LocalDate{now.year, now.month, now.day};
}

}  // namespace vantomir
