#include "report/todays_report.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/arithmetic.h"
#include "base/failure.h"
#include "report/boxes.h"
#include "report/event_sections.h"

namespace vantomir {

namespace {

// The rows a box shows: none when the table is empty.
template <typename TableType>
std::optional<std::size_t> BoxRows(const TableType& t) {
  if (t.count == 0) return std::nullopt;
  return std::min(t.RowsInUse(), t.Size());
}

// A box's column total grows row by row, added once the row is printed.
void AddToTotal(float& total, float amount, const char* what) {
  if (!FitsSingle(static_cast<double>(total) + amount)) {
    throw Failure{kOverflow, std::string("TODAY'S report: ") + what + " goes beyond single precision"};
  }
  AddToSingle(total, amount);
}

}  // namespace

void WriteEchoSection(OutFile& out, const EchoTable& t) {
  float received = 0;
  float sent = 0;
  WriteTableBox(
      out, InnerLine().Blanks(21).Text("TODAY'S Report by Echo Message Count").Blanks(20).str(),
      {InnerLine().Blanks(46).Text("Rcvd       Sent                ").str(),
       InnerLine().Blanks(17).Text("Echo Tag").Blanks(23).Text("In        Out                ").str()},
      BoxRows(t),
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(16).Field(25, t.tag[i]).Number("#######,", t.received[i]).Blanks(3).Number("#######,", t.sent[i]);
        line.Blanks(17);
      },
      [&](InnerLine& line) {
        line.Blanks(16).Field(25, "[Total Traffic]").Number("#######,", received).Blanks(3).Number("#######,", sent);
        line.Blanks(17);
      },
      Bottom::kDouble,
      [&](std::size_t i) {
        AddToTotal(received, t.received[i], "the echo box's total of messages received");
        AddToTotal(sent, t.sent[i], "the echo box's total of messages sent");
      });
}

void WriteOutboundSection(OutFile& out, const OutboundTable& t) {
  float packets = 0;
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(23).Text("TODAY'S Report by Outbound Node").Blanks(23).str(),
      {InnerLine().Blanks(26).Text("Node No.      PKT Bytes Out").Blanks(24).str()}, BoxRows(t),
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(24).Field(15, t.node[i]).Blanks(1).Number("###########,", t.packetBytes[i]).Blanks(25);
      },
      [&](InnerLine& line) {
        line.Blanks(24).Field(15, "[Total Out]").Blanks(1).Number("###########,", packets).Blanks(25);
      },
      Bottom::kDouble,
      [&](std::size_t i) { AddToTotal(packets, t.packetBytes[i], "the outbound box's total of bytes"); });
}

void WriteInboundSection(OutFile& out, const InboundTable& t) {
  float packets = 0;
  float archives = 0;
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(23).Text("TODAY'S Report by Inbound Node ").Blanks(23).str(),
      {InnerLine().Blanks(6).Text("Node No.        Packet Bytes In    Archive Bytes In        Dupes       ").str()},
      BoxRows(t),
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
            .Number("#############,", packets)
            .Blanks(6)
            .Number("#############,", archives)
            .Blanks(20);
      },
      Bottom::kDouble,
      [&](std::size_t i) {
        AddToTotal(packets, t.packetBytes[i], "the inbound box's total of packet bytes");
        AddToTotal(archives, t.archiveBytes[i], "the inbound box's total of archive bytes");
      });
}

void WriteTodaysReport(OutFile& report, Console& screen, FileSystem& fs, const ReportSwitches& on, const DayTables& day,
                       const EventSources& events) {
  screen.Line(" ");
  screen.Line("                ---    Writing Report of Current Statistics   --- ");
  if (!on.daily) return;
  if (on.echo) WriteEchoSection(report, day.echo);
  if (on.outbound) WriteOutboundSection(report, day.outbound);
  if (on.inbound) WriteInboundSection(report, day.inbound);
  const bool shown[4] = {on.errors, on.forward, on.remap, on.areafix};
  const char* const titles[4] = {" TODAY'S Error Log Information ", " TODAY'S Forwarding Information",
                                 " TODAY'S Remapping Information ", "  TODAY'S AREAFIX Information  "};
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (shown[i]) WriteEventSection(report, fs, titles[i], *events[i].file, events[i].name, events[i].keep);
  }
}

}  // namespace vantomir
