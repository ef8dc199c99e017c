// The "TODAY'S" part of the report: the echo, outbound and inbound boxes of
// the day's tables, then the four event boxes copied from the side files.
#pragma once

#include <array>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/out_file.h"
#include "report/event_sections.h"
#include "report/report_switches.h"
#include "tables/tables.h"

namespace vantomir {

// A side file behind an event box: still open for writing, closed by the box;
// with `keep`, its lines are kept for the web page as well.
struct EventSource {
  OutFile* file;
  const char* name;
  EventLines* keep = nullptr;
};
// Errors, forwarding, remapping, AREAFIX: the order of the boxes.
using EventSources = std::array<EventSource, 4>;

// Each box's column totals, single precision, added in row order.
void WriteEchoSection(OutFile& report, const EchoTable& table);
void WriteOutboundSection(OutFile& report, const OutboundTable& table);
void WriteInboundSection(OutFile& report, const InboundTable& table);

// The screen's heading line, and with the daily switch on, the boxes the
// switches name.
void WriteTodaysReport(OutFile& report, Console& screen, FileSystem& fs, const ReportSwitches& on, const DayTables& day,
                       const EventSources& events);

}  // namespace vantomir
