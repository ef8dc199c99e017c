// Text operations on log lines. Columns count from 1. A length below 0 or a
// start column below 1 is a failure with code 5; callers that must not fail
// check those conditions first.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantomir {

using Column = std::int64_t;

[[noreturn]] void FailBadArgument();

// The text from column p of length n: fewer characters if the text ends
// first, empty if p lies beyond its end.
inline std::string_view Mid(std::string_view text, Column p, Column n) {
  if (n < 0 || p < 1) FailBadArgument();
  const auto size = static_cast<Column>(text.size());
  if (p > size) return {};
  const Column available = size - p + 1;
  return text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n < available ? n : available));
}

// The first n characters (the whole text if it is shorter).
std::string_view Left(std::string_view text, Column n);

// The text without its first n characters.
std::string_view DropLeft(std::string_view text, Column n);

// The column where the first occurrence of `what` at or after column p
// begins, or 0 if there is none (also when p lies beyond the end).
inline Column Search(std::string_view text, Column p, std::string_view what) {
  if (p < 1) FailBadArgument();
  if (p > static_cast<Column>(text.size())) return 0;
  std::size_t hit = what.size() == 1 ? text.find(what[0], static_cast<std::size_t>(p - 1))
                                     : text.find(what, static_cast<std::size_t>(p - 1));
  return hit == std::string_view::npos ? 0 : static_cast<Column>(hit) + 1;
}
inline Column Search(std::string_view text, std::string_view what) { return Search(text, 1, what); }

inline bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

inline bool BeginsWith(std::string_view text, std::string_view what) {
  return text.size() >= what.size() && text.substr(0, what.size()) == what;
}

}  // namespace vantomir
