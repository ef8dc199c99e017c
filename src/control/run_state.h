// Everything one run shares between its stages: the switches, the tables,
// the kept texts, the open files, the running totals and the day numbers.
// Stages are plain functions that act on it, so tests can drive any stage
// without starting a process.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "history/consolidation_work.h"
#include "log/tables.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/out_file.h"

namespace vantomir {

struct ReportSwitches {
  bool echo = false;
  bool inbound = false;
  bool outbound = false;
  bool errors = false;
  bool areafix = false;
  bool remap = false;
  bool forward = false;
  bool daily = true;
  bool totals = true;
};

// Column sums of the report boxes, single precision, added in row order.
struct RunningTotals {
  float echoReceived = 0;
  float echoSent = 0;
  float inboundPackets = 0;
  float outboundPackets = 0;
  float inboundArchives = 0;
};

enum SideFile : int { kErrorSide = 0, kForwardSide, kRemapSide, kAreafixSide, kSideFiles };

inline constexpr std::array<const char*, kSideFiles> kSideFileNames = {"KELDO.ERR", "FORWARD.ERR", "REMAP.ERR",
                                                                       "AF.ERR"};
inline constexpr const char* kLogName = "KELDO.LOG";
inline constexpr const char* kReportName = "KELDO.RPT";

struct RunState {
  RunState(FileSystem& fs, Console& console) : files(fs), screen(console) {}

  FileSystem& files;
  Console& screen;
  ReportSwitches switches;

  EchoTable echo;
  InboundTable inbound;
  OutboundTable outbound;

  std::string lastBeginLine;
  std::string lastEndLine;
  // The line that ended the scan to the first "BEGIN", when there was one.
  bool beginFound = false;
  std::string scanBeginLine;

  // First reporting day, read back from the HistoryHeader.
  float firstYear = 0;
  std::int16_t firstMonth = 0;
  std::int16_t firstDayOfMonth = 0;
  float firstDayNumber = 0;
  float todayNumber = 0;
  float reportingDays = 0;

  RunningTotals totals;

  // The current-day files as written (echo, inbound, outbound), so that the
  // merge need not read them back.
  std::array<std::string, 3> dayImages;

  // The kept files as the merge left them (echo, inbound, outbound), so the
  // reload need not read them again.
  std::array<std::string, 3> keptImages;

  OutFile report;
  std::array<OutFile, kSideFiles> side;
  FileHandle logFile = -1;  // KELDO.LOG while the log is read

  // Lines of the log counted from 1, and the malformed traffic lines skipped.
  std::uint64_t lineNumber = 0;
  std::uint64_t skippedLines = 0;
  std::uint64_t firstSkippedLine = 0;

  // The merge and the new kept files, worked out beside the day's report;
  // last, so that its thread ends before anything it uses goes.
  ConsolidationWork consolidation;
};

}  // namespace vantomir
