// The reload: the history files as merged read back into the three tables,
// each filled in key order, and the day numbers of the "TO DATE" part.
#pragma once

#include <string_view>

#include "history/record_files.h"
#include "tables/tables.h"

namespace vantomir {

// The day number of the report's day: from the END text (month in
// characters 5-6, day 8-9, year 11-14); without one, from the latest BEGIN
// text, or the BEGIN line that ended the scan (month 7-8, day 10-11, year
// 13-16); without any, that of a date of zeros.
float TodayNumber(std::string_view lastEndLine, std::string_view lastBeginLine, const std::string_view* scanBeginLine);

// Today less the first reporting day, plus one.
float ReportingDays(float todayNumber, float firstDayNumber);

void LoadEchoTable(const std::string& file, EchoTable* table);
void LoadInboundTable(const std::string& file, InboundTable* table);
void LoadOutboundTable(const std::string& file, OutboundTable* table);
void LoadHistory(const HistoryFiles& files, DayTables* tables);

}  // namespace vantomir
