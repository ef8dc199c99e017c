// --export=csv and --export=json: the history on standard output, as the
// last commit left it, with nothing merged and no file changed. The writers
// here lay out what history/ reads and figures/ works out, and nothing else.
//
// What is exported: the first reporting day, the last day of the day series
// (the day of the last merge, which the "TO DATE" averages run to) and the
// reporting days between them (ExportSummary); every row of the three
// history files in key order (RecordsInKeyOrder), with its key, its values,
// its first day and its average per day as the "TO DATE" boxes work it out
// (RowAveragePerDay); and the day series (SeriesReader), day by day with
// its totals and rows, a day lost to damage in VANTOMIR.DAY marked missing
// with its date and number when they are known and no totals or rows. Keys
// lose the blanks that fill their field and are shown as UTF-8 through the
// table of the log's code page (--charset, 437 unless told). Whole numbers
// below 10^15 are written in plain digits, every other number in the
// shortest form that reads back as the value stored (a single as a single);
// a value that is not known (no day series, a date out of range, a number
// that is not finite) is null, an empty field in CSV. Dates are YYYY-MM-DD.
//
// With a period (--days=N, --month=YYYY-MM; ExportPeriod), the summary and
// the history's rows give way to the period's figures (PeriodFigures):
// its first and last days ("periodFirstDay", "periodFirstDayNumber",
// "periodLastDay", "periodLastDayNumber"), its "reportingDays" (those the
// series holds, up to its last day: a later day of a month is not yet in
// it, and neither missing nor counted) and "lostWithoutDate" (the lost
// stretches of the whole series whose day is not known, any of which may
// lie in the period); "missingDays", the stretches of the period the series
// does not hold, each its "reason" ("before the series" or "lost") and its
// "firstDay", "firstDayNumber", "lastDay" and "lastDayNumber"; then for
// echo, inbound and outbound the rows with traffic in the period, busiest
// first (of equal traffic in key order), then the history's rows with none,
// in key order: each its key and its sums over the period's days (the
// columns of a day's row), "share" (its messages in and out, or its bytes,
// of the table's, in percent rounded to one decimal), "perDay" (the same
// over the reporting days; null without one), "new" (its first day lies in
// the period) and "quiet" (no traffic in it: sums, share and perDay 0).
// Then the series' days whose number lies in the period, as above; a lost
// stretch whose day is not known is in no period.
//
// CSV: eight tables, each a header line and its rows, one empty line
// between them (or the one table --table names, alone): the summary, the echo, inbound and outbound rows, the days
// of the series with their totals and a last column "missing" (true or
// false; a missing day's totals are empty), and the series' echo, inbound
// and outbound rows, each led by its day's date and number; with a period,
// nine: the period's summary, its missing days and its echo, inbound and
// outbound rows in place of the first four. A text is quoted (RFC 4180)
// when it holds a comma, a quote or a line end, or is empty; a text that
// begins with "=", "+", "-", "@", a tab or a CR gets a leading apostrophe,
// so that a spreadsheet never takes it for a formula.
// JSON: one object whose keys are the same column names, the period's
// missing days under "missingDays"; a missing day is {"date", "dayNumber",
// "missing": true}. Lines end in LF.
//
// The output is streamed: written a buffer at a time as the rows are read,
// the history files a batch of records and the series a block at a time, so
// that the export of any history takes a few megabytes. Each history file
// is read once in key order, from the prefixes of its keys taken as the
// decision hashed it (a file past the prefixes it holds, kHeldKeyBytes,
// reads its own first). The series is walked for the days the export shows, or
// (of a period) was walked for its figures, and its days come again from
// their places; CSV reads each table's rows of them once more.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "figures/figures.h"
#include "figures/periods.h"
#include "history/committed_history.h"
#include "history/day_series.h"
#include "history/records_in_key_order.h"
#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

enum class ExportFormat { kCsv, kJson };

// The tables of the CSV export in the order it writes them, each by the
// name --table takes: the summary (of a period, with one), the period's
// missing days, the three tables of rows, the series' days and its rows.
enum class CsvTable { kSummary, kMissing, kEcho, kInbound, kOutbound, kDays, kDayEcho, kDayInbound, kDayOutbound };
inline constexpr std::array<std::string_view, 9> kCsvTableNames = {
    "summary", "missing", "echo", "inbound", "outbound", "days", "day-echo", "day-inbound", "day-outbound"};
// The table of a name in any letter case; none for a name of none.
std::optional<CsvTable> CsvTableNamed(std::string_view name);

// A period's figures, and the tally they came from, which tells the
// history's rows with no traffic in the period as they are read again.
struct ExportPeriod {
  const PeriodFigures& figures;
  const PeriodTally& tally;
};

// What the export lays out: the history as committed, read through `fs`,
// its summary, the code page of its keys and the period asked for, if any;
// each file's key prefixes, which its read in key order takes; and the
// series, walked already when there is a period, else to be walked.
struct ExportSource {
  FileSystem& fs;
  const CommittedHistory& history;
  const ExportSummary& summary;
  CodePage codePage = CodePage::kCp437;
  const ExportPeriod* period = nullptr;
  PerTable<std::optional<KeyPrefixes>>* keys = nullptr;
  SeriesReader* series = nullptr;
  // CSV: one table alone, without the empty lines between tables.
  std::optional<CsvTable> table;
};

// The two layouts, the bytes handed to `out` a buffer at a time.
void WriteCsv(const ExportSource& source, Console& out);
void WriteJson(const ExportSource& source, Console& out);
void WriteExport(ExportFormat format, const ExportSource& source, Console& out);

}  // namespace vantomir
