#include "history/first_reporting_day.h"

#include "history/calendar.h"
#include "history/record_files.h"
#include "log/arithmetic.h"
#include "log/leading_number.h"
#include "log/text_ops.h"

namespace vantomir {

std::string MakeHistoryHeader(std::string_view beginLine) {
  std::string header(kEchoFiles.keptLength, '\0');
  PutInt16(&header[kHeaderMonth], ToInt16(LeadingNumber(Mid(beginLine, 7, 2))));
  PutInt16(&header[kHeaderDay], ToInt16(LeadingNumber(Mid(beginLine, 10, 2))));
  PutSingle(&header[kHeaderYear], ToSingle(LeadingNumber(Mid(beginLine, 13, 4))));
  return header;
}

void EstablishFirstReportingDay(RunState& run) {
  std::string image;
  ReadFileIfPresent(run.files, kEchoFiles.keptName, &image, kEchoFiles.keptLength);
  if (image.empty()) {
    // Made in full before anything is written, then put in place by rename,
    // so that a failure leaves no half-made ESTATS.DAT.
    image = MakeHistoryHeader(run.scanBeginLine);
    const std::string temp = WriteReplacement(run.files, kEchoFiles.keptName, image);
    try {
      run.files.Rename(temp, kEchoFiles.keptName);
    } catch (...) {
      DiscardReplacement(run.files, temp);
      throw;
    }
    run.files.SyncDirectory();
  }
  std::string header = ReadRecord(image, 1, kEchoFiles.keptLength);
  run.firstMonth = GetInt16(&header[kHeaderMonth]);
  run.firstDayOfMonth = GetInt16(&header[kHeaderDay]);
  run.firstYear = GetSingle(&header[kHeaderYear]);
  run.firstDayNumber = DayNumber(run.firstYear, run.firstMonth, run.firstDayOfMonth);
}

}  // namespace vantomir
