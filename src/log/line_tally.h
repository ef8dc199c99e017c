// What the lines of a log add up to, and where each line's handler puts it:
// the day's tables, the kept BEGIN and END texts, the skipped lines, the four
// side files and the progress marks on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/selectors.h"
#include "platform/console.h"
#include "platform/out_file.h"
#include "tables/event_counts.h"
#include "tables/tables.h"

namespace vantomir {

// The side files that keep the day's event lines for the report.
enum class SideFile : std::uint8_t { kError, kForward, kRemap, kAreafix };
inline constexpr std::array<SideFile, 4> kSideFiles = {SideFile::kError, SideFile::kForward, SideFile::kRemap,
                                                       SideFile::kAreafix};
inline constexpr std::array<const char*, 4> kSideFileNames = {"KELDO.ERR", "FORWARD.ERR", "REMAP.ERR", "AF.ERR"};
inline const char* SideFileName(SideFile side) { return kSideFileNames[static_cast<std::size_t>(side)]; }

struct SideFiles {
  std::array<OutFile, 4> files;
  OutFile& operator[](SideFile side) { return files[static_cast<std::size_t>(side)]; }
};

struct LogTally {
  DayTables tables;
  std::string lastBeginLine;
  std::string lastEndLine;
  // The line being handled, counted from 1, and the malformed traffic lines
  // skipped so far.
  std::uint64_t lineNumber = 0;
  std::uint64_t skippedLines = 0;
  std::uint64_t firstSkippedLine = 0;
  // The error lines that KELDO.ERR holds without a begin header before
  // them: those before the first BEGIN line the tally handles. Each later
  // one follows its header there.
  std::uint64_t errorsBeforeHeader = 0;
  // The BEGIN line in effect: the one the scan stopped at, then each later
  // BEGIN-handler line that contains "BEGIN" (see ReadingState).
  std::optional<std::string> beginInEffect;
  // In a read that goes on from an earlier one: the node whose inbound row
  // was current when that one ended, which a duplicates line before this
  // read's first packet or archive line counts for.
  std::optional<std::string> carriedInboundKey;
  // The event lines handled: those the side files take.
  EventCounts events{};
};

// What a line handler writes to.
struct LineSink {
  LogTally& tally;
  SideFiles& side;
  Console& screen;
};

// The main loop's step: the line goes to the one handler its first matching
// selector names.
void DispatchLine(LineSink& sink, std::string_view line);
// The handler of a line whose selector is none of the six traffic ones.
void DispatchEventLine(LineSink& sink, Selector kind, std::string_view line);

}  // namespace vantomir
