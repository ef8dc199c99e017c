// --show: KELDO.RPT on standard output as UTF-8 text, for a pager or mail.
#pragma once

#include "control/exit_codes.h"
#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

// Writes the report with each byte as its glyph in the log's code page (the
// frames are the same in both) and each CR LF as LF, and nothing else; reads
// KELDO.RPT and touches no other file. Takes no lock: the report belongs to
// no commit. Returns the exit status.
int ShowReport(FileSystem& fs, Console& screen, CodePage logTexts);

}  // namespace vantomir
