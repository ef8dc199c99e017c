// The CSV layout of the export (see export.h).
#include <algorithm>
#include <string>
#include <string_view>

#include "export/export.h"
#include "export/export_out.h"
#include "export/export_rows.h"
#include "history/day_series.h"
#include "history/records_in_key_order.h"

namespace vantomir {

namespace {

using namespace export_rows;

void CsvText(ExportOut& out, std::string_view text) {
  // A spreadsheet would take a text that begins so for a formula: an echo
  // tag from a remote link could then run one.
  const bool formulaLike = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                                             text[0] == '\t' || text[0] == '\r');
  // An empty text is quoted, so that it differs from a null.
  if (!text.empty() &&
      std::none_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; })) {
    if (formulaLike) out.Put('\'');
    out.Put(text);
    return;
  }
  out.Put('"');
  if (formulaLike) out.Put('\'');
  for (const char c : text) {
    if (c == '"') out.Put('"');
    out.Put(c);
  }
  out.Put('"');
}

// The fields of one line, joined by commas; a null is an empty field.
class CsvFields {
 public:
  explicit CsvFields(ExportOut& out, bool led = false) : out_(out), count_(led ? 1 : 0) {}

  void Null() { Next(); }
  void Text(std::string_view text) {
    Next();
    CsvText(out_, text);
  }
  template <typename Real>
  void Number(Real value) {
    Next();
    out_.Number(value);
  }
  template <typename Real>
  void Number(std::optional<Real> value) {
    if (!value) return Null();
    Number(*value);
  }
  void Integer(int value) {
    Next();
    out_.Integer(value);
  }
  void Truth(bool value) {
    Next();
    out_.Put(value ? "true" : "false");
  }
  void Date(const DateCell& date) {
    if (!date.known) return Null();
    Text(date.view());
  }
  void End() { out_.Put('\n'); }

 private:
  void Next() {
    if (count_++ > 0) out_.Put(',');
  }

  ExportOut& out_;
  std::size_t count_;
};

void Header(ExportOut& out, bool lead, const std::string_view* columns, std::size_t count) {
  std::string_view separator;
  if (lead) {
    for (std::string_view name : kDayLead) {
      out.Put(separator);
      out.Put(name);
      separator = ",";
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    out.Put(separator);
    out.Put(columns[i]);
    separator = ",";
  }
  out.Put('\n');
}

// A day's date and number, the fields that lead its lines, laid out once: a
// date (digits and dashes) never needs quotes or an apostrophe.
std::string DayLead(const ExportSummary& summary, const SeriesDayView& day) {
  std::string lead;
  const DateCell date(summary.DateOf(day.dayNumber));
  if (date.known) lead.append(date.view());
  lead += ',';
  if (std::isfinite(day.dayNumber)) {
    char digits[kNumberRoom];
    lead.append(digits, NumberDigits(day.dayNumber, digits));
  }
  return lead;
}

// Where each table starts: after an empty line unless it is the first
// written; false for a table other than the one --table asks for.
class TableStarts {
 public:
  TableStarts(ExportOut& out, std::optional<CsvTable> only) : out_(out), only_(only) {}
  bool operator()(CsvTable table) {
    if (only_ && *only_ != table) return false;
    if (!first_) out_.Put('\n');
    first_ = false;
    return true;
  }

 private:
  ExportOut& out_;
  std::optional<CsvTable> only_;
  bool first_ = true;
};

CsvTable RowsTable(Table t) { return static_cast<CsvTable>(static_cast<int>(CsvTable::kEcho) + static_cast<int>(t)); }
CsvTable DayRowsTable(Table t) {
  return static_cast<CsvTable>(static_cast<int>(CsvTable::kDayEcho) + static_cast<int>(t));
}

// The summary and the rows of the three history files.
void HistoryTables(ExportOut& out, const ExportSource& source, TableStarts& starts) {
  if (starts(CsvTable::kSummary)) {
    Header(out, false, kSummaryColumns.data(), kSummaryColumns.size());
    CsvFields summary(out);
    Summary(source.summary, summary);
    summary.End();
  }
  for (Table t : kTables) {
    if (!starts(RowsTable(t))) continue;
    const std::array<std::string_view, 6> columns = HistoryColumns(t);
    Header(out, false, columns.data(), HistoryColumnCount(t));
    const std::optional<CommittedFile>& file = source.history.files[t];
    if (!file) continue;
    RecordsInKeyOrder records = InKeyOrder(source, t, *file);
    for (const char* r; (r = records.Next()) != nullptr;) {
      CsvFields row(out);
      Record(t, r, &source.summary, source.codePage, row);
      row.End();
    }
  }
}

// The period's summary, the stretches of its days the series does not hold,
// and its three tables: the rows with traffic, busiest first, then the quiet
// ones in key order.
void PeriodTables(ExportOut& out, const ExportSource& source, TableStarts& starts) {
  const PeriodFigures& f = source.period->figures;
  if (starts(CsvTable::kSummary)) {
    Header(out, false, kPeriodColumns.data(), kPeriodColumns.size());
    CsvFields summary(out);
    PeriodSummary(source.summary, f, summary);
    summary.End();
  }
  if (starts(CsvTable::kMissing)) {
    Header(out, false, kMissingColumns.data(), kMissingColumns.size());
    for (const MissingDays& m : f.missing) {
      CsvFields row(out);
      Missing(source.summary, m, row);
      row.End();
    }
  }
  for (Table t : kTables) {
    if (!starts(RowsTable(t))) continue;
    const std::array<std::string_view, 8> columns = PeriodColumns(t);
    Header(out, false, columns.data(), PeriodColumnCount(t));
    for (const PeriodRow& r : f.tables[t].rows) {
      CsvFields row(out);
      ActiveRow(t, r, f, source.codePage, row);
      row.End();
    }
    QuietRecords(source, t, [&](const char* r) {
      CsvFields row(out);
      QuietRow(t, r, f, source.period->tally, source.codePage, row);
      row.End();
    });
  }
}

}  // namespace

void WriteCsv(const ExportSource& source, Console& screen) {
  ExportOut out(screen);
  TableStarts starts(out, source.table);
  if (source.period != nullptr) {
    PeriodTables(out, source, starts);
  } else {
    HistoryTables(out, source, starts);
  }

  if (starts(CsvTable::kDays)) {
    Header(out, true, kTotalsColumns.data(), kTotalsColumns.size());
    ExportedDays(source, std::nullopt, [&](const SeriesDayView& day) {
      out.Put(DayLead(source.summary, day));
      CsvFields totals(out, true);
      if (day.lost) {
        for (std::size_t i = 0; i < kTotals; ++i) totals.Null();
      } else {
        Totals(TotalsOf(day), totals);
      }
      totals.Truth(day.lost);
      totals.End();
    });
  }
  for (Table t : kTables) {
    if (!starts(DayRowsTable(t))) continue;
    const std::array<std::string_view, 6> columns = HistoryColumns(t);
    Header(out, true, columns.data(), kDayColumnCount[t]);
    const std::size_t length = kLayouts[t]->dayLength;
    ExportedDays(source, t, [&](const SeriesDayView& day) {
      if (day.rows[t].empty()) return;
      const std::string lead = DayLead(source.summary, day);
      for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) {
        out.Put(lead);
        CsvFields row(out, true);
        Record(t, &day.rows[t][at], nullptr, source.codePage, row);
        row.End();
      }
    });
  }
  out.Flush();
}

}  // namespace vantomir
