// LeadingNumber: the value of the numeral at the start of a text.
//
// Blanks, tabs, LFs and CRs are skipped in front of the numeral and between
// its characters. A decimal numeral is an optional sign, digits with at most
// one decimal point, and an optional exponent (E or D, either case, an
// optional sign and digits; a letter with no digits after it is ignored).
// "&H" introduces hexadecimal digits, "&O" or "&" directly followed by digits
// octal digits 0 to 7; their value is an unsigned whole number of any length,
// and a sign before the "&" gives 0. Text without digits gives 0.
#pragma once

#include <string_view>

namespace vantomir {

double LeadingNumber(std::string_view text);

}  // namespace vantomir
