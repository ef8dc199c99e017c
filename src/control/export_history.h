// --export=csv and --export=json: the history on standard output, read as
// the last commit left it, with nothing merged and no file changed.
//
// What is exported: the first reporting day, the last day of the day series
// (the day of the last merge, which the "TO DATE" averages run to) and the
// reporting days between them; every row of the three history files in key
// order, with its key, its values, its first day and its average per day as
// the "TO DATE" boxes work it out; and the day series, day by day with its
// totals and rows, a day lost to damage in VANTOMIR.DAY marked missing with
// its date and number when they are known and no totals or rows. Keys lose
// the blanks that fill their field and are shown as UTF-8 through the code
// page 437 table. Whole numbers below 10^15 are written in plain digits,
// every other number in the shortest form that reads back as the value
// stored (a single as a single); a value that is not known (no day series, a
// date out of range, a number that is not finite) is null, an empty field in
// CSV. Dates are YYYY-MM-DD.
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
#pragma once

#include "control/exit_codes.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

enum class ExportFormat { kCsv, kJson };

// Takes the directory lock as a run does, so that no commit is seen half
// done, and writes the export; a history without ESTATS.DAT, or with an
// empty one, holds no first reporting day and is none. Days lost to damage
// in the day series are counted in one line on standard error. Returns the
// exit status.
int ExportHistory(FileSystem& fs, Console& screen, ExportFormat format);

}  // namespace vantomir
