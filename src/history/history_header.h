// The first reporting day of the history: the HistoryHeader of ESTATS.DAT,
// made from the first "BEGIN" line when the file is still empty, read back,
// and turned into a day number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vantomir {

struct FirstReportingDay {
  float year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  float dayNumber = 0;
};

// The 35 bytes of a HistoryHeader for the date in columns 7-8 (month), 10-11
// (day) and 13-16 (year) of a BEGIN line.
std::string MakeHistoryHeader(std::string_view beginLine);

// Reads the header, writing it first (a new file, renamed into place) when
// ESTATS.DAT is missing or empty.
FirstReportingDay EstablishFirstReportingDay(FileSystem& fs, std::string_view beginLine);

}  // namespace vantomir
