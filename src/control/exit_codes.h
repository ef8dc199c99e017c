// The program's exit status, one table for every way a run ends.
#pragma once

namespace vantomir {

inline constexpr int kExitNormal = 0;
// A failure ended the run; its message says which.
inline constexpr int kExitFailure = 1;
// Nothing to work on or a command line to mend; no file was touched:
// KELDO.LOG cannot be opened, --show finds no KELDO.RPT, --export no
// history, or an option or its value is wrong.
inline constexpr int kExitLogMissing = 2;
inline constexpr int kExitNoReport = 2;
inline constexpr int kExitNoHistory = 2;
inline constexpr int kExitUsage = 2;

}  // namespace vantomir
