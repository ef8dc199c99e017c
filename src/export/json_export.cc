// The JSON layout of the export (see export.h).
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "export/export_out.h"
#include "export/export_rows.h"
#include "history/day_series.h"
#include "history/records_in_key_order.h"

namespace vantomir {

namespace {

using namespace export_rows;

void JsonText(ExportOut& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; })) {
    out.Put(text);
    out.Put('"');
    return;
  }
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.Put('\\');
      out.Put(c);
    } else if (b < 0x20) {
      out.Put("\\u00");
      out.Put(kHex[b >> 4]);
      out.Put(kHex[b & 15]);
    } else {
      out.Put(c);
    }
  }
  out.Put('"');
}

// What goes before each member of an object: the separator after the first,
// the quoted name and the colon, laid out once.
class MemberNames {
 public:
  MemberNames(const std::string_view* names, std::size_t count, std::string_view separator) {
    for (std::size_t i = 0; i < count; ++i) {
      std::string& prefix = prefixes_.emplace_back(i > 0 ? separator : std::string_view());
      prefix += '"';
      prefix += names[i];
      prefix += "\": ";
    }
  }
  std::string_view operator[](std::size_t i) const { return prefixes_[i]; }

 private:
  std::vector<std::string> prefixes_;
};

const MemberNames& SummaryNames() {
  static const MemberNames names(kSummaryColumns.data(), kSummaryColumns.size(), ",\n  ");
  return names;
}
const MemberNames& LeadNames() {
  static const MemberNames names(kDayLead.data(), kDayLead.size(), ",\n      ");
  return names;
}
const MemberNames& TotalsNames() {
  static const MemberNames names(kTotalsColumns.data(), kTotals, ", ");
  return names;
}
// A day row's names are the first of its history row's.
const MemberNames& RowNames(Table t) {
  static const PerTable<MemberNames> names{{
      MemberNames(kEchoColumns.data(), kEchoColumns.size(), ", "),
      MemberNames(kInboundColumns.data(), kInboundColumns.size(), ", "),
      MemberNames(kOutboundColumns.data(), kOutboundColumns.size(), ", "),
  }};
  return names[t];
}

const MemberNames& PeriodNames() {
  static const MemberNames names(kPeriodColumns.data(), kPeriodColumns.size(), ",\n  ");
  return names;
}
const MemberNames& MissingNames() {
  static const MemberNames names(kMissingColumns.data(), kMissingColumns.size(), ", ");
  return names;
}
const MemberNames& PeriodRowNames(Table t) {
  static const PerTable<MemberNames> names = [] {
    PerTable<std::array<std::string_view, 8>> columns{
        {PeriodColumns(Table::kEcho), PeriodColumns(Table::kInbound), PeriodColumns(Table::kOutbound)}};
    return PerTable<MemberNames>{{
        MemberNames(columns[Table::kEcho].data(), PeriodColumnCount(Table::kEcho), ", "),
        MemberNames(columns[Table::kInbound].data(), PeriodColumnCount(Table::kInbound), ", "),
        MemberNames(columns[Table::kOutbound].data(), PeriodColumnCount(Table::kOutbound), ", "),
    }};
  }();
  return names[t];
}

// The members of one object, each "name": value.
class JsonMembers {
 public:
  JsonMembers(ExportOut& out, const MemberNames& names) : out_(out), names_(names) {}

  void Null() {
    Name();
    out_.Put("null");
  }
  void Text(std::string_view text) {
    Name();
    JsonText(out_, text);
  }
  template <typename Real>
  void Number(Real value) {
    Name();
    if (!out_.Number(value)) out_.Put("null");
  }
  template <typename Real>
  void Number(std::optional<Real> value) {
    if (!value) return Null();
    Number(*value);
  }
  void Integer(int value) {
    Name();
    out_.Integer(value);
  }
  void Truth(bool value) {
    Name();
    out_.Put(value ? "true" : "false");
  }
  void Date(const DateCell& date) {
    if (!date.known) return Null();
    Text(date.view());
  }

 private:
  void Name() { out_.Put(names_[count_++]); }

  ExportOut& out_;
  const MemberNames& names_;
  std::size_t count_ = 0;
};

// An array of rows, a row a line, under a member at `indent`: each row is
// laid out by `row(members)`; `next()` says whether another row follows.
class JsonRows {
 public:
  JsonRows(ExportOut& out, std::string_view indent, std::string_view name) : out_(out), indent_(indent) {
    out_.Put(indent_);
    out_.Put('"');
    out_.Put(name);
    out_.Put("\": [");
  }
  // Starts a row; its members follow.
  void Row() {
    out_.Put(rows_++ == 0 ? "\n" : ",\n");
    out_.Put(indent_);
    out_.Put("  {");
  }
  void EndRow() { out_.Put('}'); }
  void End() {
    if (rows_ > 0) {
      out_.Put('\n');
      out_.Put(indent_);
    }
    out_.Put(']');
  }

 private:
  ExportOut& out_;
  std::string_view indent_;
  std::size_t rows_ = 0;
};

void HistoryRows(ExportOut& out, const ExportSource& source, Table t) {
  JsonRows rows(out, "  ", kTableNames[t]);
  if (const std::optional<CommittedFile>& file = source.history.files[t]) {
    RecordsInKeyOrder records = InKeyOrder(source, t, *file);
    for (const char* r; (r = records.Next()) != nullptr;) {
      rows.Row();
      JsonMembers row(out, RowNames(t));
      Record(t, r, &source.summary, source.codePage, row);
      rows.EndRow();
    }
  }
  rows.End();
}

// The period's summary and the stretches of its days the series does not
// hold.
void PeriodHead(ExportOut& out, const ExportSource& source) {
  const PeriodFigures& f = source.period->figures;
  JsonMembers head(out, PeriodNames());
  PeriodSummary(source.summary, f, head);
  out.Put(",\n");
  JsonRows rows(out, "  ", kMissingName);
  for (const MissingDays& m : f.missing) {
    rows.Row();
    JsonMembers row(out, MissingNames());
    Missing(source.summary, m, row);
    rows.EndRow();
  }
  rows.End();
}

// A table of the period: the rows with traffic, busiest first, then the
// quiet ones in key order.
void PeriodRows(ExportOut& out, const ExportSource& source, Table t) {
  const PeriodFigures& f = source.period->figures;
  JsonRows rows(out, "  ", kTableNames[t]);
  for (const PeriodRow& r : f.tables[t].rows) {
    rows.Row();
    JsonMembers row(out, PeriodRowNames(t));
    ActiveRow(t, r, f, source.codePage, row);
    rows.EndRow();
  }
  QuietRecords(source, t, [&](const char* r) {
    rows.Row();
    JsonMembers row(out, PeriodRowNames(t));
    QuietRow(t, r, f, source.period->tally, source.codePage, row);
    rows.EndRow();
  });
  rows.End();
}

void Day(ExportOut& out, const ExportSource& source, const SeriesDayView& day) {
  out.Put("    {\n      ");
  JsonMembers lead(out, LeadNames());
  lead.Date(DateCell(source.summary.DateOf(day.dayNumber)));
  lead.Number(day.dayNumber);
  if (day.lost) {
    out.Put(",\n      \"missing\": true\n    }");
    return;
  }
  out.Put(",\n      \"totals\": {");
  JsonMembers totals(out, TotalsNames());
  Totals(TotalsOf(day), totals);
  out.Put('}');
  for (Table t : kTables) {
    out.Put(",\n");
    JsonRows rows(out, "      ", kTableNames[t]);
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) {
      rows.Row();
      JsonMembers row(out, RowNames(t));
      Record(t, &day.rows[t][at], nullptr, source.codePage, row);
      rows.EndRow();
    }
    rows.End();
  }
  out.Put("\n    }");
}

}  // namespace

void WriteJson(const ExportSource& source, Console& screen) {
  ExportOut out(screen);
  out.Put("{\n  ");
  if (source.period != nullptr) {
    PeriodHead(out, source);
  } else {
    JsonMembers summary(out, SummaryNames());
    Summary(source.summary, summary);
  }
  out.Put(",\n");
  for (Table t : kTables) {
    if (source.period != nullptr) {
      PeriodRows(out, source, t);
    } else {
      HistoryRows(out, source, t);
    }
    out.Put(",\n");
  }
  out.Put("  \"series\": ");
  std::size_t days = 0;
  ExportedDays(source, std::nullopt, [&](const SeriesDayView& day) {
    out.Put(days++ == 0 ? "[\n" : ",\n");
    Day(out, source, day);
  });
  out.Put(days == 0 ? "[]" : "\n  ]");
  out.Put("\n}\n");
  out.Flush();
}

}  // namespace vantomir
