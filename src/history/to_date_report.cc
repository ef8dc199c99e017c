#include "history/to_date_report.h"

#include <algorithm>

#include "log/arithmetic.h"
#include "report/boxes.h"
#include "report/pictures.h"

namespace vantomir {

namespace {

// The number of days over which a row's totals were gathered, at least one.
double DaySpan(const RunState& run, std::int16_t firstDay) {
  float span = ToSingle(static_cast<double>(run.todayNumber) - firstDay + 1.0);
  return span < 1 ? 1.0 : span;
}

float RowAverage(float value, double span) { return ToSingle(static_cast<double>(value) / span); }

float TotalsAverage(float count, double daySum, float total) {
  if (daySum == 0) return 0;
  return ToSingle(static_cast<double>(count) / daySum * static_cast<double>(total));
}

void WriteReportingDays(RunState& run) {
  OutFile& out = run.report;
  const std::string indent(23, ' ');
  const std::string stars = " " + std::string(78, '*');
  WriteBlankLine(out);
  WriteBlankLine(out);
  out.WriteLine(stars);
  out.WriteLine(stars);
  out.WriteLine(indent + '\xC9' + std::string(30, '\xCD') + '\xBB');
  std::string days = indent + '\xBA' + "  Total Reporting Days = ";
  AppendNumber(&days, "####", run.reportingDays);
  days += " \xBA";
  out.WriteLine(days);
  out.WriteLine(indent + '\xC8' + std::string(30, '\xCD') + '\xBC');
}

// A box's lines are all of one width; this is room for them and the frame.
std::size_t BoxRoom(std::size_t rows) { return (rows + 16) * 84; }

}  // namespace

void WorkOutEchoBox(RunState& run, OutFile& out) {
  run.totals.echoReceived = 0;
  run.totals.echoSent = 0;
  if (!run.switches.echo || run.echo.count == 0) return;
  double echoDaySum = 0;
  const EchoTable& t = run.echo;
  out.Hold(BoxRoom(t.Size()));
  WriteBoxHead(
      out, InnerLine().Blanks(21).Text("TO DATE Report by Echo Message Count").Blanks(20).str(),
      {InnerLine().Blanks(39).Text("Rcvd       Sent        In").Blanks(13).str(),
       InnerLine().Blanks(10).Text("Echo Tag").Blanks(23).Text("In        Out     (Avg/Day)").Blanks(9).str()});
  const std::size_t rows = std::min(t.RowsInUse(), t.Size());
  InnerLine line;  // reused, so that a row costs no allocation
  for (std::size_t i = 1; i <= rows; ++i) {
    line.Clear();
    line.Blanks(10).Field(25, t.tag[i]).Number("#######,", t.received[i]).Blanks(3).Number("#######,", t.sent[i]);
    double span = DaySpan(run, t.firstDay[i]);
    echoDaySum = RoundHalfEven(echoDaySum + span);
    line.Blanks(5).Number("#####,", RowAverage(t.received[i], span)).Blanks(12);
    WriteFramedLine(out, line.str());
    AddToSingle(run.totals.echoReceived, t.received[i]);
    AddToSingle(run.totals.echoSent, t.sent[i]);
  }
  WriteEmptyFramedLine(out);
  WriteFramedLine(out, InnerLine()
                           .Blanks(10)
                           .Field(25, "[Echo Totals]")
                           .Number("#######,", run.totals.echoReceived)
                           .Blanks(3)
                           .Number("#######,", run.totals.echoSent)
                           .Blanks(5)
                           .Number("#####,", TotalsAverage(t.count, echoDaySum, run.totals.echoReceived))
                           .Blanks(12)
                           .str());
  WriteBottomLine(out);
}

void WorkOutOutboundBox(RunState& run, OutFile& out) {
  run.totals.outboundPackets = 0;
  if (run.outbound.count == 0 || !run.switches.outbound) return;
  double nodeDaySum = 0;
  const OutboundTable& t = run.outbound;
  out.Hold(BoxRoom(t.Size()));
  WriteBlankLine(out);
  WriteBoxHead(out, InnerLine().Blanks(21).Text("   TO DATE Report by Outbound Node  ").Blanks(20).str(),
               {InnerLine().Blanks(17).Text("Node No.       Pkt Bytes Out        Avg/Day").Blanks(17).str()});
  const std::size_t rows = std::min(t.RowsInUse(), t.Size());
  InnerLine line;  // reused, so that a row costs no allocation
  for (std::size_t i = 1; i <= rows; ++i) {
    line.Clear();
    line.Blanks(15).Field(15, t.node[i]).Number("############,", t.packetBytes[i]);
    double span = DaySpan(run, t.firstDay[i]);
    nodeDaySum = RoundHalfEven(nodeDaySum + span);
    line.Blanks(5).Number("############,", RowAverage(t.packetBytes[i], span)).Blanks(16);
    WriteFramedLine(out, line.str());
    AddToSingle(run.totals.outboundPackets, t.packetBytes[i]);
  }
  WriteEmptyFramedLine(out);
  WriteFramedLine(out, InnerLine()
                           .Blanks(15)
                           .Field(14, "[Total Bytes]")
                           .Number("#############,", run.totals.outboundPackets)
                           .Blanks(5)
                           .Number("############,", TotalsAverage(t.count, nodeDaySum, run.totals.outboundPackets))
                           .Blanks(16)
                           .str());
  WriteBottomLine(out);
}

void WorkOutInboundBox(RunState& run, OutFile& out) {
  run.totals.inboundPackets = 0;
  run.totals.inboundArchives = 0;
  if (!run.switches.inbound || run.inbound.count == 0) return;
  double nodeDaySum = 0;
  const InboundTable& t = run.inbound;
  out.Hold(BoxRoom(t.Size()));
  WriteBlankLine(out);
  WriteBoxHead(out, InnerLine().Blanks(23).Text("TO DATE Report by Inbound Node ").Blanks(23).str(),
               {InnerLine()
                    .Blanks(2)
                    .Text("Node No.         Pkt Bytes In     AvgPkt/Day       Arc Bytes In    Dupes   ")
                    .str()});
  const std::size_t rows = std::min(t.RowsInUse(), t.Size());
  InnerLine line;  // reused, so that a row costs no allocation
  for (std::size_t i = 1; i <= rows; ++i) {
    line.Clear();
    line.Blanks(1).Field(16, t.node[i]).Number("############,", t.packetBytes[i]);
    double span = DaySpan(run, t.firstDay[i]);
    nodeDaySum = RoundHalfEven(nodeDaySum + span);
    line.Blanks(5)
        .Number("##########,", RowAverage(t.packetBytes[i], span))
        .Blanks(4)
        .Number("############,", t.archiveBytes[i])
        .Blanks(4)
        .Number("######,", t.dupes[i])
        .Blanks(3);
    WriteFramedLine(out, line.str());
    AddToSingle(run.totals.inboundPackets, t.packetBytes[i]);
    AddToSingle(run.totals.inboundArchives, t.archiveBytes[i]);
  }
  WriteEmptyFramedLine(out);
  WriteFramedLine(out, InnerLine()
                           .Blanks(1)
                           .Field(16, "[Total Bytes]")
                           .Number("############,", run.totals.inboundPackets)
                           .Blanks(5)
                           .Number("##########,", TotalsAverage(t.count, nodeDaySum, run.totals.inboundPackets))
                           .Blanks(4)
                           .Number("############,", run.totals.inboundArchives)
                           .Blanks(14)
                           .str());
  WriteBottomLine(out);
}

void WriteToDateReport(RunState& run, const ToDateBoxes& boxes) {
  run.screen.Line(" ");
  run.screen.Line("                ---        Writing Consolidated Report        --- ");
  run.screen.Line(" ");
  WriteReportingDays(run);
  for (const OutFile* box : {&boxes.echo, &boxes.outbound, &boxes.inbound}) run.report.Write(box->Held());
}

void WriteClosingLines(RunState& run) {
  OutFile& out = run.report;
  WriteBlankLine(out);
  WriteBlankLine(out);
  out.Write(std::string(28, ' '));
  out.WriteLine(run.lastEndLine);
  WriteBlankLine(out);
  WriteBlankLine(out);
  run.screen.Line(" ");
  run.screen.Write(std::string(29, ' '));
  run.screen.WriteLogText(run.lastEndLine);
  run.screen.LineEnd();
}

}  // namespace vantomir
