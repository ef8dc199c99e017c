// The lines of an event box, kept for the web page as the report writes the
// box: the first kKeptEventLines of them, and how many more there were, so
// that a flood of lines costs the page no second read and little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantomir {

inline constexpr std::size_t kKeptEventLines = 1000;
struct EventLines {
  std::vector<std::string> lines;
  std::uint64_t more = 0;
};

}  // namespace vantomir
