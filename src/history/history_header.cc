#include "history/history_header.h"

#include "base/arithmetic.h"
#include "base/failure.h"
#include "base/leading_number.h"
#include "base/text_ops.h"
#include "history/calendar.h"
#include "history/record_files.h"

namespace vantomir {

namespace {

// In the header's bytes that earlier versions left zero: a history of the
// mail processor's log, as every earlier one is, keeps them so.
constexpr std::string_view kBinkdMark = "binkd";
constexpr std::size_t kMarkAt = 8;

}  // namespace

std::string MakeHistoryHeader(std::string_view beginLine, LogKind kind) {
  HeaderFields header;
  try {
    header.month = ToInt16(LeadingNumber(Mid(beginLine, 7, 2)));
    header.day = ToInt16(LeadingNumber(Mid(beginLine, 10, 2)));
    header.year = ToSingle(LeadingNumber(Mid(beginLine, 13, 4)));
  } catch (Failure& failure) {
    failure.reason = "the date of the first BEGIN line does not fit the header of ESTATS.DAT";
    throw;
  }
  std::string bytes = EncodeHeader(header);
  if (kind == LogKind::kBinkd) bytes.replace(kMarkAt, kBinkdMark.size(), kBinkdMark);
  return bytes;
}

FirstReportingDay EstablishFirstReportingDay(std::string_view estats, std::string_view beginLine, LogKind kind) {
  FirstReportingDay first;
  if (estats.empty()) {
    first.newHeader = MakeHistoryHeader(beginLine, kind);
    estats = first.newHeader;
  }
  const HeaderFields header = DecodeHeader(ReadRecord(estats, 1, kEchoFiles.historyLength).data());
  first.month = header.month;
  first.day = header.day;
  first.year = header.year;
  first.dayNumber = DayNumber(first.year, first.month, first.day);
  return first;
}

std::optional<LogKind> HistoryLogKind(std::string_view estats) {
  if (estats.empty()) return std::nullopt;
  const bool marked =
      estats.size() >= kMarkAt + kBinkdMark.size() && estats.substr(kMarkAt, kBinkdMark.size()) == kBinkdMark;
  return marked ? LogKind::kBinkd : LogKind::kKeldo;
}

}  // namespace vantomir
