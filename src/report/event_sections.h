// The "TODAY'S" event boxes, copied from the side files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/out_file.h"

namespace vantomir {

// The lines of an event box kept for the web page as the box is written:
// the first kKeptEventLines of them, and how many more there were, so that a
// flood of lines costs the page no second read and little memory.
inline constexpr std::size_t kKeptEventLines = 1000;
struct EventLines {
  std::vector<std::string> lines;
  std::uint64_t more = 0;
};

// Closes the side file and copies its lines into a box with `title`; with
// `keep`, keeps them there too.
void WriteEventSection(OutFile& report, FileSystem& fs, std::string_view title, OutFile& side, const char* sideName,
                       EventLines* keep = nullptr);

}  // namespace vantomir
