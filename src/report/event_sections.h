// The "TODAY'S" event boxes, copied from the side files.
#pragma once

#include <string_view>

#include "figures/event_lines.h"
#include "platform/file_system.h"
#include "platform/out_file.h"

namespace vantomir {

// Closes the side file and copies its lines into a box with `title`; with
// `keep`, keeps them there too.
void WriteEventSection(OutFile& report, FileSystem& fs, std::string_view title, OutFile& side, const char* sideName,
                       EventLines* keep = nullptr);

}  // namespace vantomir
