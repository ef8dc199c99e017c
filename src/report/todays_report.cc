#include "report/todays_report.h"

#include "history/consolidation.h"
#include "history/current_day_files.h"
#include "log/arithmetic.h"
#include "report/boxes.h"
#include "report/event_sections.h"
#include "report/table_sort.h"

namespace vantomir {

void WriteEchoSection(RunState& run) {
  OutFile& out = run.report;
  const EchoTable& t = run.echo;
  WriteBoxHead(out, InnerLine().Blanks(21).Text("TODAY'S Report by Echo Message Count").Blanks(20).str(),
               {InnerLine().Blanks(46).Text("Rcvd       Sent                ").str(),
                InnerLine().Blanks(17).Text("Echo Tag").Blanks(23).Text("In        Out                ").str()});
  if (t.count != 0) {
    const std::size_t rows = std::min(t.RowsInUse(), t.Size());
    InnerLine line;  // reused, so that a row costs no allocation
    for (std::size_t i = 1; i <= rows; ++i) {
      line.Clear();
      WriteFramedLine(out, line.Blanks(16)
                               .Field(25, t.tag[i])
                               .Number("#######,", t.received[i])
                               .Blanks(3)
                               .Number("#######,", t.sent[i])
                               .Blanks(17)
                               .str());
      AddToSingle(run.totals.echoReceived, t.received[i]);
      AddToSingle(run.totals.echoSent, t.sent[i]);
    }
    WriteEmptyFramedLine(out);
    WriteFramedLine(out, InnerLine()
                             .Blanks(16)
                             .Field(25, "[Total Traffic]")
                             .Number("#######,", run.totals.echoReceived)
                             .Blanks(3)
                             .Number("#######,", run.totals.echoSent)
                             .Blanks(17)
                             .str());
  }
  WriteBottomBorder(out);
}

void WriteOutboundSection(RunState& run) {
  OutFile& out = run.report;
  const OutboundTable& t = run.outbound;
  WriteBlankLine(out);
  WriteBoxHead(out, InnerLine().Blanks(23).Text("TODAY'S Report by Outbound Node").Blanks(23).str(),
               {InnerLine().Blanks(26).Text("Node No.      PKT Bytes Out").Blanks(24).str()});
  if (t.count != 0) {
    const std::size_t rows = std::min(t.RowsInUse(), t.Size());
    InnerLine line;  // reused, so that a row costs no allocation
    for (std::size_t i = 1; i <= rows; ++i) {
      line.Clear();
      WriteFramedLine(
          out,
          line.Blanks(24).Field(15, t.node[i]).Blanks(1).Number("###########,", t.packetBytes[i]).Blanks(25).str());
      AddToSingle(run.totals.outboundPackets, t.packetBytes[i]);
    }
    WriteEmptyFramedLine(out);
    WriteFramedLine(out, InnerLine()
                             .Blanks(24)
                             .Field(15, "[Total Out]")
                             .Blanks(1)
                             .Number("###########,", run.totals.outboundPackets)
                             .Blanks(25)
                             .str());
  }
  WriteBottomBorder(out);
}

void WriteInboundSection(RunState& run) {
  OutFile& out = run.report;
  const InboundTable& t = run.inbound;
  WriteBlankLine(out);
  WriteBoxHead(
      out, InnerLine().Blanks(23).Text("TODAY'S Report by Inbound Node ").Blanks(23).str(),
      {InnerLine().Blanks(6).Text("Node No.        Packet Bytes In    Archive Bytes In        Dupes       ").str()});
  if (t.count != 0) {
    const std::size_t rows = std::min(t.RowsInUse(), t.Size());
    InnerLine line;  // reused, so that a row costs no allocation
    for (std::size_t i = 1; i <= rows; ++i) {
      line.Clear();
      WriteFramedLine(out, line.Blanks(6)
                               .Field(20, t.node[i])
                               .Number("##########,", t.packetBytes[i])
                               .Blanks(9)
                               .Number("##########,", t.archiveBytes[i])
                               .Blanks(6)
                               .Number("######,", t.dupes[i])
                               .Blanks(7)
                               .str());
      AddToSingle(run.totals.inboundPackets, t.packetBytes[i]);
      AddToSingle(run.totals.inboundArchives, t.archiveBytes[i]);
    }
    WriteEmptyFramedLine(out);
    WriteFramedLine(out, InnerLine()
                             .Blanks(6)
                             .Field(17, "[Total Bytes]")
                             .Number("#############,", run.totals.inboundPackets)
                             .Blanks(6)
                             .Number("#############,", run.totals.inboundArchives)
                             .Blanks(20)
                             .str());
  }
  WriteBottomBorder(out);
}

void WriteTodaysReport(RunState& run) {
  Console& screen = run.screen;
  screen.SetColours(kBrightWhite, kBlue);
  screen.Line(" ");
  screen.Line(" ");
  screen.Line("                --- Sorting Stats, Writing Current Statistics --- ");
  SortEchoTable(run.echo);
  SortInboundTable(run.inbound);
  SortOutboundTable(run.outbound);
  WriteCurrentDayFiles(run);
  // The merge is worked out and the new kept files written while the boxes
  // below are; nothing is renamed before the history step says so.
  HandOverDay(run);
  screen.Line(" ");
  screen.Line("                ---    Writing Report of Current Statistics   --- ");
  const ReportSwitches& on = run.switches;
  if (!on.daily) return;
  if (on.echo) WriteEchoSection(run);
  if (on.outbound) WriteOutboundSection(run);
  if (on.inbound) WriteInboundSection(run);
  if (on.errors) WriteEventSection(run, " TODAY'S Error Log Information ", kErrorSide);
  if (on.forward) WriteEventSection(run, " TODAY'S Forwarding Information", kForwardSide);
  if (on.remap) WriteEventSection(run, " TODAY'S Remapping Information ", kRemapSide);
  if (on.areafix) WriteEventSection(run, "  TODAY'S AREAFIX Information  ", kAreafixSide);
}

}  // namespace vantomir
