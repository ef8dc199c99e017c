// The "TODAY'S" part of the report: the echo, outbound and inbound boxes of
// the day's tables, then the four event boxes copied from the side files.
#pragma once

#include <array>

#include "figures/figures.h"
#include "figures/report_switches.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/out_file.h"
#include "report/event_sections.h"
#include "tables/log_source.h"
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

// Each box's rows and its totals as the figures have them.
void WriteEchoSection(OutFile& report, const EchoTable& table, const EchoTodayFigures& figures);
void WriteOutboundSection(OutFile& report, const OutboundTable& table, const OutboundTodayFigures& figures);
void WriteInboundSection(OutFile& report, const InboundTable& table, const InboundTodayFigures& figures);

// The echo box of a log that holds no echo mail, binkd's: its title and the
// line that says so.
void WriteNoEchoSection(OutFile& report);

// The screen's heading line, and with the daily switch on, the boxes the
// switches name, of a log of `kind`.
void WriteTodaysReport(OutFile& report, Console& screen, FileSystem& fs, const ReportSwitches& on, const DayTables& day,
                       const TodayFigures& figures, const EventSources& events, LogKind kind = LogKind::kKeldo);

}  // namespace vantomir
