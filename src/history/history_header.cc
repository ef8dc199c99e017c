#include "history/history_header.h"

#include "base/arithmetic.h"
#include "base/failure.h"
#include "base/leading_number.h"
#include "base/text_ops.h"
#include "history/calendar.h"
#include "history/record_files.h"

namespace vantomir {

std::string MakeHistoryHeader(std::string_view beginLine) {
  HeaderFields header;
  try {
    header.month = ToInt16(LeadingNumber(Mid(beginLine, 7, 2)));
    header.day = ToInt16(LeadingNumber(Mid(beginLine, 10, 2)));
    header.year = ToSingle(LeadingNumber(Mid(beginLine, 13, 4)));
  } catch (Failure& failure) {
    failure.reason = "the date of the first BEGIN line does not fit the header of ESTATS.DAT";
    throw;
  }
  return EncodeHeader(header);
}

FirstReportingDay EstablishFirstReportingDay(std::string_view estats, std::string_view beginLine) {
  FirstReportingDay first;
  if (estats.empty()) {
    first.newHeader = MakeHistoryHeader(beginLine);
    estats = first.newHeader;
  }
  const HeaderFields header = DecodeHeader(ReadRecord(estats, 1, kEchoFiles.historyLength).data());
  first.month = header.month;
  first.day = header.day;
  first.year = header.year;
  first.dayNumber = DayNumber(first.year, first.month, first.day);
  return first;
}

}  // namespace vantomir
