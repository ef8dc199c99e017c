#include "base/ascii_text.h"

#include <algorithm>

namespace vantomir {

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ToLower(c);
  return lower;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToLower(x) == ToLower(y); });
}

std::string_view Trim(std::string_view text, std::string_view set) {
  const std::size_t first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string_view TrimRight(std::string_view text, std::string_view set) {
  const std::size_t last = text.find_last_not_of(set);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string ZeroPadded(long long value, std::size_t digits) {
  const std::string number = std::to_string(value);
  return number.size() >= digits ? number : std::string(digits - number.size(), '0') + number;
}

DigitRun LeadingDigits(std::string_view text) {
  DigitRun run;
  while (run.digits < text.size() && text[run.digits] >= '0' && text[run.digits] <= '9') {
    run.value = run.value * 10 + static_cast<std::uint64_t>(text[run.digits] - '0');
    ++run.digits;
  }
  return run;
}

std::optional<std::uint64_t> DigitsAlone(std::string_view text, std::size_t most) {
  const DigitRun run = LeadingDigits(text);
  if (run.digits == 0 || run.digits != text.size() || run.digits > most) return std::nullopt;
  return run.value;
}

}  // namespace vantomir
