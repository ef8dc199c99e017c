#include "control/export_history.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arithmetic.h"
#include "base/failure.h"
#include "control/failure_exits.h"
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/history_header.h"
#include "history/history_step.h"
#include "history/record_files.h"
#include "history/reload.h"
#include "platform/code_page.h"
#include "report/to_date_report.h"
#include "tables/table_sort.h"

namespace vantomir {

namespace {

// One field of the export: null, a text in UTF-8, or a number's digits or
// a truth value, written as they are.
struct Value {
  enum Kind { kNull, kText, kNumber } kind = kNull;
  std::string text;
};

Value Text(std::string text) { return Value{Value::kText, std::move(text)}; }
Value Integer(int value) { return Value{Value::kNumber, std::to_string(value)}; }
Value Truth(bool value) { return Value{Value::kNumber, value ? "true" : "false"}; }

template <typename Real>
Value Number(Real value) {
  if (!std::isfinite(value)) return Value{};
  char digits[64];
  std::to_chars_result end;
  // 1e+05 reads back too, but a byte count is better read as 100000.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed);
  } else {
    end = std::to_chars(digits, digits + sizeof digits, value);
  }
  return Value{Value::kNumber, std::string(digits, end.ptr)};
}

template <typename Real>
Value Number(std::optional<Real> value) {
  return value ? Number(*value) : Value{};
}

using Row = std::vector<Value>;
using Columns = std::vector<const char*>;

struct Rows {
  Columns columns;
  std::vector<Row> rows;
};

struct ExportedDay {
  Value date;
  Value number;
  bool missing = false;  // lost to damage: no totals and no rows
  Row totals;
  PerTable<Rows> rows;
};

struct Exported {
  Row summary;
  PerTable<Rows> history;
  std::vector<ExportedDay> series;
};

const Columns kSummaryColumns = {"firstReportingDay", "firstReportingDayNumber", "lastDay", "lastDayNumber",
                                 "reportingDays"};
const PerTable<Columns> kHistoryColumns{{
    Columns{"tag", "received", "sent", "firstDay", "receivedPerDay"},
    Columns{"node", "packetBytes", "archiveBytes", "dupes", "firstDay", "packetBytesPerDay"},
    Columns{"node", "packetBytes", "firstDay", "packetBytesPerDay"},
}};
const PerTable<Columns> kDayColumns{{
    Columns{"tag", "received", "sent"},
    Columns{"node", "packetBytes", "archiveBytes", "dupes"},
    Columns{"node", "packetBytes"},
}};
const Columns kDayLead = {"date", "dayNumber"};
const Columns kTotalsColumns = {"echoIn", "echoOut", "packetBytesIn", "archiveBytesIn", "bytesOut", "dupes"};
const Columns kTotalsAndMissingColumns = {"echoIn",   "echoOut", "packetBytesIn", "archiveBytesIn",
                                          "bytesOut", "dupes",   "missing"};
const PerTable<const char*> kTableNames{{"echo", "inbound", "outbound"}};
constexpr PerTable<std::size_t> kFirstDayAt{
    {record_bytes::kEchoFirstDay, record_bytes::kInboundFirstDay, record_bytes::kOutboundFirstDay}};

bool IsRealDate(float year, int month, int day) {
  static constexpr int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!(year >= 1 && year <= 9999) || std::trunc(year) != year || month < 1 || month > 12) return false;
  return day >= 1 && day <= kMonthLength[month - 1] && (month != 2 || day < 29 || std::fmod(year, 4.0f) == 0);
}

std::string Digits(int value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::string DateText(const CalendarDate& date) {
  return Digits(date.year, 4) + "-" + Digits(date.month, 2) + "-" + Digits(date.day, 2);
}

// Day numbers as dates. The first reporting day's number may also be that
// of another date, so it is shown as the header has it.
class Dates {
 public:
  explicit Dates(const FirstReportingDay& first) : firstNumber_(first.dayNumber) {
    if (IsRealDate(first.year, first.month, first.day)) {
      firstDate_ = DateText(CalendarDate{static_cast<int>(first.year), first.month, first.day});
    }
  }
  Value operator()(double number) const {
    if (!firstDate_.empty() && number == firstNumber_) return Text(firstDate_);
    const std::optional<CalendarDate> date = DateOfDayNumber(number);
    return date ? Text(DateText(*date)) : Value{};
  }

 private:
  double firstNumber_;
  std::string firstDate_;
};

// The key field without the blanks (or, in a record the file holds only in
// part, the zero bytes) that fill it.
std::string KeyText(std::string_view field) {
  const std::size_t last = field.find_last_not_of(std::string_view(" \0", 2));
  return ToUtf8(field.substr(0, last == std::string_view::npos ? 0 : last + 1), CodePage::kCp437);
}

// The key and values of a record; a history record begins with the fields
// of a day record.
Row DayValues(Table t, const char* r) {
  Row row{Text(KeyText(std::string_view(r, kLayouts[t]->keyWidth)))};
  if (t == Table::kEcho) {
    row.push_back(Number(record_bytes::GetSingle(r + record_bytes::kEchoReceived)));
    row.push_back(Number(record_bytes::GetSingle(r + record_bytes::kEchoSent)));
  } else if (t == Table::kInbound) {
    row.push_back(Number(record_bytes::GetDouble(r + record_bytes::kInboundPackets)));
    row.push_back(Number(record_bytes::GetDouble(r + record_bytes::kInboundArchives)));
    row.push_back(Integer(record_bytes::GetInt16(r + record_bytes::kInboundDupes)));
  } else {
    row.push_back(Number(record_bytes::GetDouble(r + record_bytes::kOutboundPackets)));
  }
  return row;
}

// The average that the row's "TO DATE" box shows, of the value the reload
// gives it; none when today is not known or the value does not fit.
Value RowAveragePerDay(Table t, const char* r, std::optional<float> today) {
  if (!today) return Value{};
  try {
    const float value = t == Table::kEcho      ? record_bytes::GetSingle(r + record_bytes::kEchoReceived)
                        : t == Table::kInbound ? ToSingle(record_bytes::GetDouble(r + record_bytes::kInboundPackets))
                                               : ToSingle(record_bytes::GetDouble(r + record_bytes::kOutboundPackets));
    return Number(RowAverage(value, DaySpan(*today, record_bytes::GetInt16(r + kFirstDayAt[t]))));
  } catch (const Failure&) {
    return Value{};
  }
}

// Every record of a history file, in the key order of the "TO DATE" boxes.
Rows HistoryRows(Table t, const std::string& image, std::optional<float> today, const Dates& dates) {
  const RecordLayout& layout = *kLayouts[t];
  const std::size_t length = layout.historyLength;
  const std::string whole = WholeRecords(image, length);
  const std::size_t skip = layout.firstData - 1;
  const std::size_t records = whole.size() / length;
  std::vector<std::string_view> keys;
  for (std::size_t j = skip; j < records; ++j)
    keys.push_back(std::string_view(whole).substr(j * length, layout.keyWidth));
  Rows rows{kHistoryColumns[t], {}};
  for (std::size_t k : KeyOrder(keys)) {
    const char* r = whole.data() + (skip + k - 1) * length;
    Row row = DayValues(t, r);
    row.push_back(dates(record_bytes::GetInt16(r + kFirstDayAt[t])));
    row.push_back(RowAveragePerDay(t, r, today));
    rows.rows.push_back(std::move(row));
  }
  return rows;
}

ExportedDay DayOfSeries(const SeriesDay& day, const Dates& dates) {
  ExportedDay out;
  out.date = dates(day.dayNumber);
  out.number = Number(day.dayNumber);
  out.missing = day.lost;
  if (day.lost) return out;
  const DayTotals totals = TotalsOf(day);
  for (double v :
       {totals.echoIn, totals.echoOut, totals.packetBytesIn, totals.archiveBytesIn, totals.bytesOut, totals.dupes}) {
    out.totals.push_back(Number(v));
  }
  for (Table t : kTables) {
    out.rows[t].columns = kDayColumns[t];
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) {
      out.rows[t].rows.push_back(DayValues(t, &day.rows[t][at]));
    }
  }
  return out;
}

Exported Gather(const History& history, const std::vector<SeriesDay>& series) {
  const FirstReportingDay first = EstablishFirstReportingDay(history.files[Table::kEcho], "");
  const Dates dates(first);
  // The day of the last merge, which its "TO DATE" boxes ran to.
  std::optional<float> today;
  if (!series.empty() && std::isfinite(series.back().dayNumber)) today = series.back().dayNumber;
  std::optional<float> reportingDays;
  if (today) {
    try {
      reportingDays = ReportingDays(*today, first.dayNumber);
    } catch (const Failure&) {
    }
  }
  Exported out;
  out.summary = {dates(first.dayNumber), Number(first.dayNumber), today ? dates(*today) : Value{}, Number(today),
                 Number(reportingDays)};
  for (Table t : kTables) out.history[t] = HistoryRows(t, history.files[t], today, dates);
  for (const SeriesDay& day : series) out.series.push_back(DayOfSeries(day, dates));
  return out;
}

// JSON

void AppendJson(std::string* out, const Value& v) {
  if (v.kind == Value::kNull) {
    out->append("null");
    return;
  }
  if (v.kind == Value::kNumber) {
    out->append(v.text);
    return;
  }
  static const char* const kHex = "0123456789abcdef";
  out->push_back('"');
  for (const char c : v.text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(c);
    } else if (b < 0x20) {
      out->append("\\u00");
      out->push_back(kHex[b >> 4]);
      out->push_back(kHex[b & 15]);
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

void AppendJsonMember(std::string* out, std::string_view name, const Value& v) {
  out->push_back('"');
  out->append(name);
  out->append("\": ");
  AppendJson(out, v);
}

void AppendJsonObject(std::string* out, const Columns& columns, const Row& row) {
  out->push_back('{');
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out->append(", ");
    AppendJsonMember(out, columns[i], row[i]);
  }
  out->push_back('}');
}

// An array of rows, a row a line, under a member at `indent`.
void AppendJsonRows(std::string* out, const std::string& indent, std::string_view name, const Rows& rows) {
  out->append(indent + "\"");
  out->append(name);
  out->append("\": [");
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    out->append(i == 0 ? "\n" : ",\n");
    out->append(indent + "  ");
    AppendJsonObject(out, rows.columns, rows.rows[i]);
  }
  if (!rows.rows.empty()) out->append("\n" + indent);
  out->push_back(']');
}

std::string Json(const Exported& e) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < kSummaryColumns.size(); ++i) {
    out.append("  ");
    AppendJsonMember(&out, kSummaryColumns[i], e.summary[i]);
    out.append(",\n");
  }
  for (Table t : kTables) {
    AppendJsonRows(&out, "  ", kTableNames[t], e.history[t]);
    out.append(",\n");
  }
  out.append("  \"series\": ");
  if (e.series.empty()) {
    out.append("[]");
  } else {
    out.append("[");
    for (std::size_t d = 0; d < e.series.size(); ++d) {
      const ExportedDay& day = e.series[d];
      out.append(d == 0 ? "\n    {\n      " : ",\n    {\n      ");
      AppendJsonMember(&out, "date", day.date);
      out.append(",\n      ");
      AppendJsonMember(&out, "dayNumber", day.number);
      if (day.missing) {
        out.append(",\n      ");
        AppendJsonMember(&out, "missing", Truth(true));
        out.append("\n    }");
        continue;
      }
      out.append(",\n      \"totals\": ");
      AppendJsonObject(&out, kTotalsColumns, day.totals);
      for (Table t : kTables) {
        out.append(",\n");
        AppendJsonRows(&out, "      ", kTableNames[t], day.rows[t]);
      }
      out.append("\n    }");
    }
    out.append("\n  ]");
  }
  out.append("\n}\n");
  return out;
}

// CSV

void AppendCsv(std::string* out, const Value& v) {
  if (v.kind != Value::kText) {
    out->append(v.text);
    return;
  }
  // A spreadsheet would take a text that begins so for a formula: an echo
  // tag from a remote link could then run one.
  const bool formulaLike = !v.text.empty() && std::string_view("=+-@\t\r").find(v.text[0]) != std::string_view::npos;
  const std::string_view text = v.text;
  // An empty text is quoted, so that it differs from a null.
  if (!text.empty() && text.find_first_of(",\"\r\n") == std::string::npos) {
    if (formulaLike) out->push_back('\'');
    out->append(text);
    return;
  }
  out->push_back('"');
  if (formulaLike) out->push_back('\'');
  for (const char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendCsvHeader(std::string* out, const Columns& lead, const Columns& columns) {
  std::string_view separator;
  for (const Columns* part : {&lead, &columns}) {
    for (const char* name : *part) {
      out->append(separator);
      out->append(name);
      separator = ",";
    }
  }
  out->push_back('\n');
}

void AppendCsvLine(std::string* out, const Row& lead, const Row& row) {
  std::string_view separator;
  for (const Row* part : {&lead, &row}) {
    for (const Value& v : *part) {
      out->append(separator);
      AppendCsv(out, v);
      separator = ",";
    }
  }
  out->push_back('\n');
}

std::string Csv(const Exported& e) {
  const std::vector<ExportedDay>& days = e.series;
  std::string out;
  AppendCsvHeader(&out, {}, kSummaryColumns);
  AppendCsvLine(&out, {}, e.summary);
  for (Table t : kTables) {
    out.push_back('\n');
    AppendCsvHeader(&out, {}, e.history[t].columns);
    for (const Row& row : e.history[t].rows) AppendCsvLine(&out, {}, row);
  }
  out.push_back('\n');
  AppendCsvHeader(&out, kDayLead, kTotalsAndMissingColumns);
  for (const ExportedDay& day : days) {
    Row totals = day.missing ? Row(kTotalsColumns.size()) : day.totals;
    totals.push_back(Truth(day.missing));
    AppendCsvLine(&out, {day.date, day.number}, totals);
  }
  for (Table t : kTables) {
    out.push_back('\n');
    AppendCsvHeader(&out, kDayLead, kDayColumns[t]);
    for (const ExportedDay& day : days) {
      for (const Row& row : day.rows[t].rows) AppendCsvLine(&out, {day.date, day.number}, row);
    }
  }
  return out;
}

int Export(FileSystem& fs, Console& screen, ExportFormat format) {
  try {
    fs.LockDirectory();
  } catch (const Failure& failure) {
    return QuietFailureExit(screen, failure);
  }
  const History history = ReadCommittedHistory(fs);
  if (!history.present[Table::kEcho] || history.files[Table::kEcho].empty()) {
    screen.Alert("No history in the current directory: ESTATS.DAT is missing or empty.");
    return kExitNoHistory;
  }
  const std::vector<SeriesDay> series = ReadSeries(fs, history.seriesBytes);
  std::size_t lost = 0;
  for (const SeriesDay& day : series) lost += day.lost;
  if (lost > 0) screen.Alert(SeriesDamageLine(lost));
  const Exported exported = Gather(history, series);
  screen.Write(format == ExportFormat::kCsv ? Csv(exported) : Json(exported));
  return kExitNormal;
}

}  // namespace

int ExportHistory(FileSystem& fs, Console& screen, ExportFormat format) {
  try {
    return Export(fs, screen, format);
  } catch (const Failure& failure) {
    return QuietFailureExit(screen, failure);
  } catch (const std::bad_alloc&) {
    return QuietFailureExit(screen, Failure{kOutOfMemory});
  }
}

}  // namespace vantomir
