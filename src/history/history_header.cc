#include "history/history_header.h"

#include "base/arithmetic.h"
#include "base/failure.h"
#include "base/leading_number.h"
#include "base/text_ops.h"
#include "history/calendar.h"
#include "history/record_files.h"

namespace vantomir {

std::string MakeHistoryHeader(std::string_view beginLine) {
  std::string header(kEchoFiles.historyLength, '\0');
  try {
    PutInt16(&header[kHeaderMonth], ToInt16(LeadingNumber(Mid(beginLine, 7, 2))));
    PutInt16(&header[kHeaderDay], ToInt16(LeadingNumber(Mid(beginLine, 10, 2))));
    PutSingle(&header[kHeaderYear], ToSingle(LeadingNumber(Mid(beginLine, 13, 4))));
  } catch (Failure& failure) {
    failure.reason = "the date of the first BEGIN line does not fit the header of ESTATS.DAT";
    throw;
  }
  return header;
}

FirstReportingDay EstablishFirstReportingDay(std::string_view estats, std::string_view beginLine) {
  FirstReportingDay first;
  if (estats.empty()) {
    first.newHeader = MakeHistoryHeader(beginLine);
    estats = first.newHeader;
  }
  const std::string header = ReadRecord(estats, 1, kEchoFiles.historyLength);
  first.month = GetInt16(&header[kHeaderMonth]);
  first.day = GetInt16(&header[kHeaderDay]);
  first.year = GetSingle(&header[kHeaderYear]);
  first.dayNumber = DayNumber(first.year, first.month, first.day);
  return first;
}

}  // namespace vantomir
