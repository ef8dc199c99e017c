// The export's columns and the fields of each of its rows, in column order,
// for both layouts: a row is handed field by field to a writer's row, which
// lays each one out (see csv_export.cc, json_export.cc).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "export/export_out.h"
#include "figures/figures.h"
#include "history/record_files.h"
#include "tables/tables.h"

namespace vantomir::export_rows {

inline constexpr std::array<std::string_view, 5> kSummaryColumns = {"firstReportingDay", "firstReportingDayNumber",
                                                                    "lastDay", "lastDayNumber", "reportingDays"};
inline constexpr std::array<std::string_view, 5> kEchoColumns = {"tag", "received", "sent", "firstDay",
                                                                 "receivedPerDay"};
inline constexpr std::array<std::string_view, 6> kInboundColumns = {"node",  "packetBytes", "archiveBytes",
                                                                    "dupes", "firstDay",    "packetBytesPerDay"};
inline constexpr std::array<std::string_view, 4> kOutboundColumns = {"node", "packetBytes", "firstDay",
                                                                     "packetBytesPerDay"};
// A day row's columns are the first ones of its history row's.
inline constexpr PerTable<std::size_t> kDayColumnCount{{3, 4, 2}};
inline constexpr std::array<std::string_view, 2> kDayLead = {"date", "dayNumber"};
inline constexpr std::array<std::string_view, 7> kTotalsColumns = {
    "echoIn", "echoOut", "packetBytesIn", "archiveBytesIn", "bytesOut", "dupes", "missing"};
inline constexpr std::size_t kTotals = 6;  // the totals' columns, "missing" not among them
inline constexpr PerTable<std::string_view> kTableNames{{"echo", "inbound", "outbound"}};

// A history row's columns, of which a day row has the first kDayColumnCount.
inline std::array<std::string_view, 6> HistoryColumns(Table t) {
  std::array<std::string_view, 6> columns{};
  if (t == Table::kEcho) std::copy(kEchoColumns.begin(), kEchoColumns.end(), columns.begin());
  if (t == Table::kInbound) std::copy(kInboundColumns.begin(), kInboundColumns.end(), columns.begin());
  if (t == Table::kOutbound) std::copy(kOutboundColumns.begin(), kOutboundColumns.end(), columns.begin());
  return columns;
}
inline std::size_t HistoryColumnCount(Table t) {
  return t == Table::kEcho      ? kEchoColumns.size()
         : t == Table::kInbound ? kInboundColumns.size()
                                : kOutboundColumns.size();
}

template <typename Row>
void Summary(const ExportSummary& s, Row& row) {
  row.Date(DateCell(s.DateOf(s.firstDayNumber)));
  row.Number(s.firstDayNumber);
  row.Date(DateCell(s.lastDay ? s.DateOf(*s.lastDay) : std::nullopt));
  row.Number(s.lastDay);
  row.Number(s.reportingDays);
}

// The key (its texts in `page`) and values of a record; with `s`, a history
// record's first day and average per day after them.
template <typename Row>
void Record(Table t, const char* r, const ExportSummary* s, CodePage page, Row& row) {
  const bool kept = s != nullptr;
  std::int16_t firstDay = 0;
  double value = 0;  // what the average is of
  if (t == Table::kEcho) {
    const EchoFields f = DecodeEcho(r, kept);
    row.Text(KeyText(f.tag, page).view());
    row.Number(f.received);
    row.Number(f.sent);
    firstDay = f.firstDay;
    value = f.received;
  } else if (t == Table::kInbound) {
    const InboundFields f = DecodeInbound(r, kept);
    row.Text(KeyText(f.node, page).view());
    row.Number(f.packetBytes);
    row.Number(f.archiveBytes);
    row.Integer(f.dupes);
    firstDay = f.firstDay;
    value = f.packetBytes;
  } else {
    const OutboundFields f = DecodeOutbound(r, kept);
    row.Text(KeyText(f.node, page).view());
    row.Number(f.packetBytes);
    firstDay = f.firstDay;
    value = f.packetBytes;
  }
  if (!kept) return;
  row.Date(DateCell(s->DateOf(firstDay)));
  row.Number(RowAveragePerDay(value, firstDay, s->lastDay));
}

template <typename Row>
void Totals(const DayTotals& totals, Row& row) {
  for (double v :
       {totals.echoIn, totals.echoOut, totals.packetBytesIn, totals.archiveBytesIn, totals.bytesOut, totals.dupes}) {
    row.Number(v);
  }
}

}  // namespace vantomir::export_rows
