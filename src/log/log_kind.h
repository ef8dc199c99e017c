// Which kind of log a file is, known by its lines: binkd's when its first
// line of text has binkd's layout, the mail processor's otherwise.
#pragma once

#include <optional>
#include <string_view>

#include "platform/file.h"
#include "tables/log_source.h"

namespace vantomir {

// The kind of the log just opened in `log`, from its first 64 KiB, read on
// from where the file stands: none while it cannot be told, when the log
// holds no line of text yet, or only the beginning of one that may still
// become a line of binkd's.
std::optional<LogKind> DetectLogKind(File& log);

// The same of a log's first bytes.
std::optional<LogKind> KindOfLogStart(std::string_view bytes);

}  // namespace vantomir
