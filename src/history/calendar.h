// The history's own calendar: every year 365 days, only the current year's
// 29 February counted, every multiple of 4 a leap year; 1 January 1993 is
// day 1. The firstDay stamps already on disk were made with it, so it must
// not be "corrected". Each step is computed in double precision and rounded
// to single; a step that leaves the single-precision range (or is not a
// number) is an overflow, code 6.
#pragma once

namespace vantomir {

float DayNumber(float year, float month, float day);

}  // namespace vantomir
