// The first reporting day of the history: the HistoryHeader of ESTATS.DAT,
// made from the first "BEGIN" line when the file is still empty, read back,
// and turned into firstDayNumber.
#pragma once

#include <string>
#include <string_view>

#include "control/run_state.h"

namespace vantomir {

// The 35 bytes of a HistoryHeader for the date in columns 7-8 (month), 10-11
// (day) and 13-16 (year) of a BEGIN line.
std::string MakeHistoryHeader(std::string_view beginLine);

void EstablishFirstReportingDay(RunState& run);

}  // namespace vantomir
