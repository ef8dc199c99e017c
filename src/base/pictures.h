// Field pictures: how every value of the report is laid out in its field.
//
// A numeric picture is a run of "#", possibly followed by ",", one position
// per character. The value is rounded to a whole number, halves away from
// zero; "," puts separators between groups of three digits; a negative value
// gets "-" before its first digit; the result is right-aligned. A value that
// needs more positions than the field is printed in full after "%" when it
// needs at most four more, and otherwise as "%", a blank (or "-"), the
// field's width minus one significant digits, "E", the exponent's sign and
// two digits. A value that rounds to zero prints as "0", without a sign.
//
// A text picture of w positions cuts a text to w characters or fills it with
// blanks on the right.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantomir {

// Lays out `value` at `out`, which has room for picture.size() + kNumberRoom
// characters (a value too wide for its picture takes up to 6 more, and the
// usual case writes whole blocks past its end); returns the end of its field.
inline constexpr std::size_t kQuickWidth = 32;
inline constexpr std::size_t kNumberRoom = kQuickWidth;
char* PutNumber(char* out, std::string_view picture, double value);
void AppendNumber(std::string* out, std::string_view picture, double value);
std::string FormatNumber(std::string_view picture, double value);

// A value in full, in no field: rounded as a picture rounds it, its digits
// grouped by three with ",", "-" before a negative one, and never the "%" or
// the exponent form of a value too wide for a field. `out` has room for
// kFullNumberRoom characters (the largest double has 309 digits); returns
// the end.
inline constexpr std::size_t kFullNumberRoom = 420;
char* PutFullNumber(char* out, double value);
void AppendFullNumber(std::string* out, double value);

// Lays out `text` in `width` positions at `out`; returns the end of the field.
char* PutTextField(char* out, std::size_t width, std::string_view text);
void AppendText(std::string* out, std::size_t width, std::string_view text);

}  // namespace vantomir
