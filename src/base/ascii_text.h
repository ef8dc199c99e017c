// Plain ASCII on text of any code page: letter case, control characters,
// the characters at a text's ends, decimal digits read and written. A byte
// past 0x7F is never a letter, control, blank or digit here, so that a code
// page's characters pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantomir {

// A to Z as a to z; every other byte as it is.
inline char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ToLower(std::string_view text);

// The same text but for the letter case of A to Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Below the blank, and DEL: a line end, a tab, or a FidoNet kludge's mark.
inline bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The text without the characters of `set` at both ends, or at the right
// end alone.
std::string_view Trim(std::string_view text, std::string_view set);
std::string_view TrimRight(std::string_view text, std::string_view set);

// The same for blanks, which fill the log's fields and the records' keys.
inline std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
inline std::string_view TrimRightBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The run of decimal digits that a text begins with: how many there are (0
// when it begins otherwise) and their value, leading zeros and all. The
// value holds for runs of up to 19 digits; a caller refuses longer ones by
// the count.
struct DigitRun {
  std::size_t digits = 0;
  std::uint64_t value = 0;
};
DigitRun LeadingDigits(std::string_view text);

// The value of a text of decimal digits alone, 1 to `most` of them (at most
// 19); nullopt for any other text.
std::optional<std::uint64_t> DigitsAlone(std::string_view text, std::size_t most);

// A number of 0 or more in decimal digits, at least `digits` of them, zeros
// in front: the fields of a date and a time.
std::string ZeroPadded(long long value, std::size_t digits);

}  // namespace vantomir
