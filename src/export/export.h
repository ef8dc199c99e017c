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
// table of the log's code page (--charset, 437 unless told). Whole numbers below 10^15 are written in plain
// digits, every other number in the shortest form that reads back as the
// value stored (a single as a single); a value that is not known (no day
// series, a date out of range, a number that is not finite) is null, an
// empty field in CSV. Dates are YYYY-MM-DD.
//
// CSV: eight tables, each a header line and its rows, one empty line
// between them: the summary, the echo, inbound and outbound rows, the days
// of the series with their totals and a last column "missing" (true or
// false; a missing day's totals are empty), and the series' echo, inbound
// and outbound rows, each led by its day's date and number. A text is quoted
// (RFC 4180) when it holds a comma, a quote or a line end, or is empty; a
// text that begins with "=", "+", "-", "@", a tab or a CR gets a leading
// apostrophe, so that a spreadsheet never takes it for a formula.
// JSON: one object whose keys are the same column names; a missing day is
// {"date", "dayNumber", "missing": true}. Lines end in LF.
//
// The output is streamed: written a buffer at a time as the rows are read,
// the history files a batch of records and the series a block at a time, so
// that the export of any history takes a few megabytes. CSV reads the series
// once for each of its four tables of days.
#pragma once

#include "figures/figures.h"
#include "history/history_step.h"
#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

enum class ExportFormat { kCsv, kJson };

// What the export lays out: the history as committed, read through `fs`,
// its summary, and the code page of its keys.
struct ExportSource {
  FileSystem& fs;
  const CommittedHistory& history;
  const ExportSummary& summary;
  CodePage codePage = CodePage::kCp437;
};

// The two layouts, the bytes handed to `out` a buffer at a time.
void WriteCsv(const ExportSource& source, Console& out);
void WriteJson(const ExportSource& source, Console& out);
void WriteExport(ExportFormat format, const ExportSource& source, Console& out);

}  // namespace vantomir
