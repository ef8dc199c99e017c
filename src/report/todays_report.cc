#include "report/todays_report.h"

#include <algorithm>
#include <optional>
#include <string>

#include "report/boxes.h"
#include "report/event_sections.h"

namespace vantomir {

namespace {

// After the row where a total goes beyond single precision, the run fails:
// every row up to it stands in the report.
void FailAfter(const std::optional<TotalsOverflow>& overflow, std::size_t row) {
  if (overflow && overflow->row == row) throw overflow->failure;
}

}  // namespace

void WriteEchoSection(OutFile& out, const EchoTable& t, const EchoTodayFigures& f) {
  WriteTableBox(
      out, InnerLine().Blanks(21).Text("TODAY'S Report by Echo Message Count").Blanks(20).str(),
      {InnerLine().Blanks(46).Text("Rcvd       Sent                ").str(),
       InnerLine().Blanks(17).Text("Echo Tag").Blanks(23).Text("In        Out                ").str()},
      f.rows,
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(16).Field(25, t.tag[i]).Number("#######,", t.received[i]).Blanks(3).Number("#######,", t.sent[i]);
        line.Blanks(17);
      },
      [&](InnerLine& line) {
        line.Blanks(16)
            .Field(25, "[Total Traffic]")
            .Number("#######,", f.received)
            .Blanks(3)
            .Number("#######,", f.sent);
        line.Blanks(17);
      },
      Bottom::kDouble, [&](std::size_t i) { FailAfter(f.overflow, i); });
}

void WriteNoEchoSection(OutFile& out) {
  WriteTopBorder(out);
  WriteFramedLine(out, InnerLine().Blanks(21).Text("TODAY'S Report by Echo Message Count").Blanks(20).str());
  WriteDoubleRule(out);
  WriteFramedLine(
      out, InnerLine().Blanks(8).Text("No echo mail: binkd moves the mail, and the tosser tosses it.").Blanks(8).str());
  WriteBottomBorder(out);
}

void WriteOutboundSection(OutFile& out, const OutboundTable& t, const OutboundTodayFigures& f) {
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(23).Text("TODAY'S Report by Outbound Node").Blanks(23).str(),
      {InnerLine().Blanks(26).Text("Node No.      PKT Bytes Out").Blanks(24).str()}, f.rows,
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(24).Field(15, t.node[i]).Blanks(1).Number("###########,", t.packetBytes[i]).Blanks(25);
      },
      [&](InnerLine& line) {
        line.Blanks(24).Field(15, "[Total Out]").Blanks(1).Number("###########,", f.packets).Blanks(25);
      },
      Bottom::kDouble, [&](std::size_t i) { FailAfter(f.overflow, i); });
}

void WriteInboundSection(OutFile& out, const InboundTable& t, const InboundTodayFigures& f) {
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(23).Text("TODAY'S Report by Inbound Node ").Blanks(23).str(),
      {InnerLine().Blanks(6).Text("Node No.        Packet Bytes In    Archive Bytes In        Dupes       ").str()},
      f.rows,
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(6)
            .Field(20, t.node[i])
            .Number("##########,", t.packetBytes[i])
            .Blanks(9)
            .Number("##########,", t.archiveBytes[i])
            .Blanks(6)
            .Number("######,", t.dupes[i])
            .Blanks(7);
      },
      [&](InnerLine& line) {
        line.Blanks(6)
            .Field(17, "[Total Bytes]")
            .Number("#############,", f.packets)
            .Blanks(6)
            .Number("#############,", f.archives)
            .Blanks(20);
      },
      Bottom::kDouble, [&](std::size_t i) { FailAfter(f.overflow, i); });
}

void WriteTodaysReport(OutFile& report, Console& screen, FileSystem& fs, const ReportSwitches& on, const DayTables& day,
                       const TodayFigures& figures, const EventSources& events, LogKind kind) {
  screen.Line(" ");
  screen.Line("                ---    Writing Report of Current Statistics   --- ");
  if (!on.daily) return;
  if (on.echo && kind == LogKind::kBinkd) {
    WriteNoEchoSection(report);
  } else if (on.echo) {
    WriteEchoSection(report, day.echo, figures.echo);
  }
  if (on.outbound) WriteOutboundSection(report, day.outbound, figures.outbound);
  if (on.inbound) WriteInboundSection(report, day.inbound, figures.inbound);
  const bool shown[4] = {on.errors, on.forward, on.remap, on.areafix};
  const char* const titles[4] = {" TODAY'S Error Log Information ", " TODAY'S Forwarding Information",
                                 " TODAY'S Remapping Information ", "  TODAY'S AREAFIX Information  "};
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (shown[i]) WriteEventSection(report, fs, titles[i], *events[i].file, events[i].name, events[i].keep);
  }
}

}  // namespace vantomir
