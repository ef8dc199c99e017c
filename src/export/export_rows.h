// The export's columns and the fields of each of its rows, in column order,
// for both layouts: a row is handed field by field to a writer's row, which
// lays each one out (see csv_export.cc, json_export.cc).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "export/export.h"
#include "export/export_out.h"
#include "figures/figures.h"
#include "figures/periods.h"
#include "history/record_files.h"
#include "history/records_in_key_order.h"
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

// A period's export: its summary, the stretches of its days the series
// does not hold, and each table's rows, a day row's columns and these.
inline constexpr std::array<std::string_view, 6> kPeriodColumns = {"periodFirstDay", "periodFirstDayNumber",
                                                                   "periodLastDay",  "periodLastDayNumber",
                                                                   "reportingDays",  "lostWithoutDate"};
inline constexpr std::string_view kMissingName = "missingDays";
inline constexpr std::array<std::string_view, 5> kMissingColumns = {"reason", "firstDay", "firstDayNumber", "lastDay",
                                                                    "lastDayNumber"};
inline constexpr std::array<std::string_view, 4> kPeriodTail = {"share", "perDay", "new", "quiet"};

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

// A period row's columns: its day row's, then kPeriodTail.
inline std::array<std::string_view, 8> PeriodColumns(Table t) {
  std::array<std::string_view, 8> columns{};
  const std::array<std::string_view, 6> lead = HistoryColumns(t);
  std::copy_n(lead.begin(), kDayColumnCount[t], columns.begin());
  std::copy(kPeriodTail.begin(), kPeriodTail.end(), columns.begin() + static_cast<std::ptrdiff_t>(kDayColumnCount[t]));
  return columns;
}
inline std::size_t PeriodColumnCount(Table t) { return kDayColumnCount[t] + kPeriodTail.size(); }

// Whether a day of the series is exported: every day, or those of the period.
inline bool Exported(const ExportSource& source, float dayNumber) {
  return source.period == nullptr || source.period->figures.period.Holds(dayNumber);
}

// The days the export shows, in file order, to `each`, with the rows of
// `table` alone when one is given: the walk itself the first time, then
// again from the places it kept.
template <typename Each>
void ExportedDays(const ExportSource& source, std::optional<Table> table, Each each) {
  SeriesReader& series = *source.series;
  if (!series.Ended()) {
    for (SeriesDayView day; series.Next(&day);) {
      if (Exported(source, day.dayNumber)) each(day);
    }
    return;
  }
  series.Again([&](float number, bool) { return Exported(source, number); }, table, each);
}

// The records of a history file in key order, of the prefixes the decision
// took when there are any.
inline RecordsInKeyOrder InKeyOrder(const ExportSource& source, Table t, const CommittedFile& file) {
  std::optional<KeyPrefixes>* prefixes = source.keys != nullptr ? &(*source.keys)[t] : nullptr;
  if (prefixes == nullptr || !*prefixes) return RecordsInKeyOrder(source.fs, file.name, file.length, *kLayouts[t]);
  KeyPrefixes taken = std::move(**prefixes);
  prefixes->reset();
  return RecordsInKeyOrder(source.fs, file.name, file.length, std::move(taken));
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
void PeriodSummary(const ExportSummary& s, const PeriodFigures& f, Row& row) {
  row.Date(DateCell(s.DateOf(f.period.first)));
  row.Number(f.period.first);
  row.Date(DateCell(s.DateOf(f.period.last)));
  row.Number(f.period.last);
  row.Number(static_cast<double>(f.reportingDays));
  row.Number(static_cast<double>(f.lostUndated));
}

template <typename Row>
void Missing(const ExportSummary& s, const MissingDays& m, Row& row) {
  row.Text(m.why == MissingDays::Why::kLost ? "lost" : "before the series");
  row.Date(DateCell(s.DateOf(m.first)));
  row.Number(m.first);
  row.Date(DateCell(s.DateOf(m.last)));
  row.Number(m.last);
}

// A row with traffic in the period: its key, its sums, its share in percent
// to one decimal, its average per reporting day (none without a reporting
// day), whether it is new, and that it is not quiet.
template <typename Row>
void ActiveRow(Table t, const PeriodRow& r, const PeriodFigures& f, CodePage page, Row& row) {
  row.Text(KeyText(r.key, page).view());
  row.Number(r.first);
  if (t != Table::kOutbound) row.Number(r.second);
  if (t == Table::kInbound) row.Number(r.dupes);
  row.Number(std::round(r.share * 10) / 10);
  if (f.reportingDays > 0) {
    row.Number(r.perDay);
  } else {
    row.Null();
  }
  row.Truth(r.isNew);
  row.Truth(false);
}

// A row of the history with no traffic in the period, from its record: its
// key (a link's joined), zero sums, share and average (none without a
// reporting day), whether its first day lies in the period, and that it is
// quiet.
template <typename Row>
void QuietRow(Table t, const char* r, const PeriodFigures& f, const PeriodTally& tally, CodePage page, Row& row) {
  std::int16_t firstDay = 0;
  if (t == Table::kEcho) {
    const EchoFields e = DecodeEcho(r, true);
    row.Text(KeyText(e.tag, page).view());
    firstDay = e.firstDay;
  } else if (t == Table::kInbound) {
    const InboundFields in = DecodeInbound(r, true);
    row.Text(KeyText(tally.Joined(in.node).View(), page).view());
    firstDay = in.firstDay;
  } else {
    const OutboundFields out = DecodeOutbound(r, true);
    row.Text(KeyText(tally.Joined(out.node).View(), page).view());
    firstDay = out.firstDay;
  }
  for (std::size_t i = 1; i < kDayColumnCount[t]; ++i) row.Number(0.0);
  row.Number(0.0);
  if (f.reportingDays > 0) {
    row.Number(0.0);
  } else {
    row.Null();
  }
  row.Truth(f.period.Holds(firstDay));
  row.Truth(true);
}

// The history's rows of `t` with no traffic in the period, in key order, to
// `each(record)`, a link once; the file is not read again when none is
// quiet.
template <typename Each>
void QuietRecords(const ExportSource& source, Table t, Each each) {
  const std::optional<CommittedFile>& file = source.history.files[t];
  if (!file || source.period->figures.tables[t].quietRows == 0) return;
  RecordsInKeyOrder records = InKeyOrder(source, t, *file);
  const std::size_t keyWidth = kLayouts[t]->keyWidth;
  for (const char* r; (r = records.Next()) != nullptr;) {
    if (source.period->tally.IsQuiet(t, std::string_view(r, keyWidth))) each(r);
  }
}

template <typename Row>
void Totals(const DayTotals& totals, Row& row) {
  for (double v :
       {totals.echoIn, totals.echoOut, totals.packetBytesIn, totals.archiveBytesIn, totals.bytesOut, totals.dupes}) {
    row.Number(v);
  }
}

}  // namespace vantomir::export_rows
