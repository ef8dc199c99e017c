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

#include <cstdint>
#include <string_view>

namespace vantomir {

// Every form of numeral.
double LeadingNumberInFull(std::string_view text);

// Four characters of digits and blanks, the width of a log's count fields,
// as LeadingNumber reads them: the digits in turn, the blanks passed over.
// Without a branch, which the varying leading blanks would mislead; false
// when another character stands among them.
inline bool FourDigitsAndBlanks(const char* text, unsigned* value) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  unsigned v = 0;
  unsigned other = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned digit = p[i] - unsigned{'0'};
    const unsigned isDigit = digit <= 9;
    other |= (isDigit | (p[i] == ' ')) ^ 1u;
    v = isDigit ? v * 10 + digit : v;
  }
  *value = v;
  return other == 0;
}

// Digits and blanks alone, the numbers of a log's fields, are read here in
// one walk; the rest goes to LeadingNumberInFull.
inline double LeadingNumber(std::string_view text) {
  unsigned four;
  if (text.size() == 4 && FourDigitsAndBlanks(text.data(), &four)) return four;
  std::uint64_t whole = 0;
  int digits = 0;
  for (const char c : text) {
    if (static_cast<unsigned char>(c - '0') <= 9) {
      whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      if (++digits > 15) return LeadingNumberInFull(text);
    } else if (c != ' ') {
      // After digits, a character that cannot go on with a numeral ends it.
      const bool ends =
          digits > 0 && c != '.' && c != 'E' && c != 'e' && c != 'D' && c != 'd' && c != '\t' && c != '\n' && c != '\r';
      return ends ? static_cast<double>(whole) : LeadingNumberInFull(text);
    }
  }
  return static_cast<double>(whole);
}

}  // namespace vantomir
