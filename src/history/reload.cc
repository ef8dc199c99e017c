#include "history/reload.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/arithmetic.h"
#include "base/failure.h"
#include "base/leading_number.h"
#include "base/text_ops.h"
#include "history/calendar.h"
#include "history/record_files.h"
#include "tables/table_sort.h"

namespace vantomir {

namespace {

float DateNumber(std::string_view text, Column month, Column day, Column year, const char* whose) {
  try {
    return DayNumber(ToSingle(LeadingNumber(Mid(text, year, 4))), ToSingle(LeadingNumber(Mid(text, month, 2))),
                     ToSingle(LeadingNumber(Mid(text, day, 2))));
  } catch (Failure& failure) {
    failure.reason = std::string("the date of the ") + whose + " gives a day number beyond single precision";
    throw;
  }
}

// A byte total read back: every one that the merge checked fits; one of a
// history merged already is checked here.
float Bytes(const RecordLayout& layout, std::size_t record, double value) {
  if (!FitsSingle(value)) {
    throw Failure{kOverflow, std::string(layout.historyName) + " record " + std::to_string(record) +
                                 ": a byte count beyond single precision"};
  }
  return static_cast<float>(value);
}

// The count of a reloaded table: the file length divided by the record
// length, in double and rounded to single once; it may hold a fraction.
float ReloadedCount(std::size_t length, std::size_t recordLength, double less) {
  return ToSingle(static_cast<double>(length) / static_cast<double>(recordLength) - less);
}

// Record j of an image, in place when the file holds it whole.
std::string_view RecordView(const std::string& image, std::size_t j, std::size_t L, std::string& scratch) {
  if (j * L <= image.size()) return std::string_view(image.data() + (j - 1) * L, L);
  scratch = ReadRecord(image, j, L);
  return scratch;
}

// The record each row of a reloaded table comes from, rows 1 to `rows`
// holding records first to first + rows - 1: the rows the sort reaches in
// key order, the rest as they are. The table is thus filled sorted, which
// gives the same rows as filling it and sorting it, without moving them.
std::vector<std::size_t> RecordOfRow(const std::string& image, std::size_t L, std::size_t first, std::size_t rows,
                                     std::size_t keyWidth, std::size_t sorted) {
  std::string partial;  // a last record the file holds only in part
  std::vector<std::string_view> keys(sorted);
  for (std::size_t r = 1; r <= sorted; ++r)
    keys[r - 1] = RecordView(image, first + r - 1, L, partial).substr(0, keyWidth);
  std::vector<std::size_t> record(rows + 1);
  std::size_t r = 1;
  if (sorted >= 2) {
    for (std::size_t row : KeyOrder(keys)) record[r++] = first + row - 1;
  }
  for (; r <= rows; ++r) record[r] = first + r - 1;
  return record;
}

// Fills rows 1 to `rows` of a table from the records of the file from its
// first data record on, in key order: the key from the record's key field,
// the rest by `values(row, record bytes, record number)`.
template <typename TableType, typename Values>
void LoadTable(const std::string& image, const RecordLayout& layout, std::size_t rows, float count, TableType& t,
               Values values) {
  const std::size_t L = layout.historyLength;
  ResizeRows(t, rows);
  t.count = count;
  const std::vector<std::size_t> record =
      RecordOfRow(image, L, layout.firstData, rows, layout.keyWidth, RowsToSort(t, rows));
  std::string scratch;
  for (std::size_t i = 1; i <= rows; ++i) {
    const std::string_view r = RecordView(image, record[i], L, scratch);
    t.Keys()[i].assign(r.data(), layout.keyWidth);
    values(i, r, record[i]);
  }
}

}  // namespace

void LoadEchoTable(const std::string& image, EchoTable* table) {
  const std::size_t n = RecordCount(image.size(), kEchoFiles.historyLength);
  // An empty file holds no header either: its count is 0, not -1.
  const float count = image.empty() ? 0.0f : ReloadedCount(image.size(), kEchoFiles.historyLength, 1.0);
  EchoTable& t = *table;
  LoadTable(image, kEchoFiles, n > 1 ? n - 1 : 0, count, t, [&](std::size_t i, std::string_view r, std::size_t) {
    const EchoFields f = DecodeEcho(r.data(), true);
    t.received[i] = f.received;
    t.sent[i] = f.sent;
    t.firstDay[i] = f.firstDay;
  });
}

void LoadInboundTable(const std::string& image, InboundTable* table) {
  const std::size_t L = kInboundFiles.historyLength;
  InboundTable& t = *table;
  LoadTable(image, kInboundFiles, RecordCount(image.size(), L), ReloadedCount(image.size(), L, 0.0), t,
            [&](std::size_t i, std::string_view r, std::size_t record) {
              const InboundFields f = DecodeInbound(r.data(), true);
              t.packetBytes[i] = Bytes(kInboundFiles, record, f.packetBytes);
              t.archiveBytes[i] = Bytes(kInboundFiles, record, f.archiveBytes);
              t.dupes[i] = f.dupes;
              t.firstDay[i] = f.firstDay;
            });
}

void LoadOutboundTable(const std::string& image, OutboundTable* table) {
  const std::size_t L = kOutboundFiles.historyLength;
  OutboundTable& t = *table;
  LoadTable(image, kOutboundFiles, RecordCount(image.size(), L), ReloadedCount(image.size(), L, 0.0), t,
            [&](std::size_t i, std::string_view r, std::size_t record) {
              const OutboundFields f = DecodeOutbound(r.data(), true);
              t.packetBytes[i] = Bytes(kOutboundFiles, record, f.packetBytes);
              t.firstDay[i] = f.firstDay;
            });
}

float TodayNumber(std::string_view lastEndLine, std::string_view lastBeginLine, const std::string_view* scanBeginLine) {
  if (!lastEndLine.empty()) return DateNumber(lastEndLine, 5, 8, 11, "last END line");
  if (!lastBeginLine.empty()) return DateNumber(lastBeginLine, 7, 10, 13, "last BEGIN line");
  if (scanBeginLine != nullptr) return DateNumber(*scanBeginLine, 7, 10, 13, "BEGIN line");
  return DayNumber(0, 0, 0);
}

float ReportingDays(float todayNumber, float firstDayNumber) {
  return ToSingle(static_cast<double>(todayNumber) - firstDayNumber + 1.0);
}

void LoadHistory(const HistoryFiles& files, DayTables* tables) {
  LoadEchoTable(files[Table::kEcho], &tables->echo);
  LoadInboundTable(files[Table::kInbound], &tables->inbound);
  LoadOutboundTable(files[Table::kOutbound], &tables->outbound);
}

}  // namespace vantomir
