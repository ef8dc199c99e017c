// The log a run reads: KELDO.LOG, or the file --log=FILE names, whose kind
// its lines tell; a history holds one kind of log.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/binkd_lines.h"
#include "platform/file_system.h"
#include "tables/log_source.h"

namespace vantomir {

// The name the run reads the log by: FILE, or KELDO.LOG when none is given
// or FILE is this directory's KELDO.LOG by another name.
std::string LogNameOf(FileSystem& fs, const std::string& file);

// Why --log=FILE cannot be read as the log, or empty when it can: it must
// not be, once links, "." and ".." are resolved, one of the run's own
// files in this directory but KELDO.LOG.
std::string RefuseLogFile(FileSystem& fs, const std::string& file);

// The same for many files: the own files' places found once.
class OwnPlaces {
 public:
  explicit OwnPlaces(FileSystem& fs);
  std::string Refuse(FileSystem& fs, const std::string& file) const;
  // Of a file whose place is found already.
  std::string RefuseResolved(const std::string& resolved) const;

 private:
  std::vector<std::pair<std::string, std::string>> places_;  // name, resolved
};

// The kind the log is read as: its own where its lines tell, else the
// history's, else the mail processor's. A log of the other kind than the
// history's is refused with the line that names both.
struct KindChoice {
  LogKind kind = LogKind::kKeldo;
  std::string error;  // for standard error; empty when the run goes on
};
KindChoice ChooseLogKind(const std::string& log, std::optional<LogKind> ofLog, std::optional<LogKind> ofHistory);

// The local clock's date now.
LocalDate ReadLocalDate();

}  // namespace vantomir
