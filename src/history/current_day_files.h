// WriteCurrentDayFiles: the day's three tables as CESTATS.DAT, CINSTATS.DAT
// and CONSTATS.DAT, row i in record i.
#pragma once

#include <string>

#include "history/record_files.h"
#include "platform/file_system.h"
#include "tables/tables.h"

namespace vantomir {

std::string EchoDayFile(const EchoTable& table);
std::string InboundDayFile(const InboundTable& table);
std::string OutboundDayFile(const OutboundTable& table);

// The three files' bytes, for a merge that writes no files of the day.
DayFiles DayFilesOf(const DayTables& tables);

// Writes the three files and returns their bytes, so that the merge need not
// read them back.
DayFiles WriteCurrentDayFiles(FileSystem& fs, const DayTables& tables);

}  // namespace vantomir
