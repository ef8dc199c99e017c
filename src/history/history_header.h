// The first reporting day of the history: the HistoryHeader of ESTATS.DAT,
// made from the first "BEGIN" line when the file is still empty, and turned
// into a day number. A new header reaches the disk with the day's commit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tables/log_source.h"

namespace vantomir {

struct FirstReportingDay {
  float year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  float dayNumber = 0;
  std::string newHeader;  // the header to write, when ESTATS.DAT holds none
};

// The 35 bytes of a HistoryHeader for the date in columns 7-8 (month), 10-11
// (day) and 13-16 (year) of a BEGIN line; a history of binkd's log says so
// in the bytes after the date (see record_files.h).
std::string MakeHistoryHeader(std::string_view beginLine, LogKind kind = LogKind::kKeldo);

// From the bytes of ESTATS.DAT (empty when it is missing), or from the
// BEGIN line when they are empty.
FirstReportingDay EstablishFirstReportingDay(std::string_view estats, std::string_view beginLine,
                                             LogKind kind = LogKind::kKeldo);

// The kind of log a history holds, from the bytes of ESTATS.DAT; none while
// it has no header.
std::optional<LogKind> HistoryLogKind(std::string_view estats);

}  // namespace vantomir
