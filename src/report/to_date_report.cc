#include "report/to_date_report.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/pictures.h"
#include "report/boxes.h"

namespace vantomir {

namespace {

void WriteReportingDays(OutFile& out, float reportingDays) {
  const std::string indent(23, ' ');
  const std::string stars = " " + std::string(78, '*');
  WriteBlankLine(out);
  WriteBlankLine(out);
  out.WriteLine(stars);
  out.WriteLine(stars);
  out.WriteLine(indent + '\xC9' + std::string(30, '\xCD') + '\xBB');
  std::string days = indent + '\xBA' + "  Total Reporting Days = ";
  AppendNumber(&days, "####", reportingDays);
  days += " \xBA";
  out.WriteLine(days);
  out.WriteLine(indent + '\xC8' + std::string(30, '\xCD') + '\xBC');
}

// A box's lines are all of one width; this is room for them and the frame.
std::size_t BoxRoom(std::size_t rows) { return (rows + 16) * 84; }

}  // namespace

void LayOutEchoBox(const EchoTable& t, const EchoToDateFigures& f, OutFile& out) {
  out.Hold(BoxRoom(t.Size()));
  WriteTableBox(
      out, InnerLine().Blanks(21).Text("TO DATE Report by Echo Message Count").Blanks(20).str(),
      {InnerLine().Blanks(39).Text("Rcvd       Sent        In").Blanks(13).str(),
       InnerLine().Blanks(10).Text("Echo Tag").Blanks(23).Text("In        Out     (Avg/Day)").Blanks(9).str()},
      f.rows,
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(10).Field(25, t.tag[i]).Number("#######,", t.received[i]).Blanks(3).Number("#######,", t.sent[i]);
        line.Blanks(5).Number("#####,", f.average[i]).Blanks(12);
      },
      [&](InnerLine& line) {
        line.Blanks(10)
            .Field(25, "[Echo Totals]")
            .Number("#######,", f.received)
            .Blanks(3)
            .Number("#######,", f.sent)
            .Blanks(5)
            .Number("#####,", f.totalsAverage)
            .Blanks(12);
      },
      Bottom::kSingle);
}

void LayOutOutboundBox(const OutboundTable& t, const OutboundToDateFigures& f, OutFile& out) {
  out.Hold(BoxRoom(t.Size()));
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(21).Text("   TO DATE Report by Outbound Node  ").Blanks(20).str(),
      {InnerLine().Blanks(17).Text("Node No.       Pkt Bytes Out        Avg/Day").Blanks(17).str()}, f.rows,
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(15).Field(15, t.node[i]).Number("############,", t.packetBytes[i]);
        line.Blanks(5).Number("############,", f.average[i]).Blanks(16);
      },
      [&](InnerLine& line) {
        line.Blanks(15)
            .Field(14, "[Total Bytes]")
            .Number("#############,", f.packets)
            .Blanks(5)
            .Number("############,", f.totalsAverage)
            .Blanks(16);
      },
      Bottom::kSingle);
}

void LayOutInboundBox(const InboundTable& t, const InboundToDateFigures& f, OutFile& out) {
  out.Hold(BoxRoom(t.Size()));
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(23).Text("TO DATE Report by Inbound Node ").Blanks(23).str(),
      {InnerLine().Blanks(2).Text("Node No.         Pkt Bytes In     AvgPkt/Day       Arc Bytes In    Dupes   ").str()},
      f.rows,
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(1).Field(16, t.node[i]).Number("############,", t.packetBytes[i]);
        line.Blanks(5)
            .Number("##########,", f.average[i])
            .Blanks(4)
            .Number("############,", t.archiveBytes[i])
            .Blanks(4)
            .Number("######,", t.dupes[i])
            .Blanks(3);
      },
      [&](InnerLine& line) {
        line.Blanks(1)
            .Field(16, "[Total Bytes]")
            .Number("############,", f.packets)
            .Blanks(5)
            .Number("##########,", f.totalsAverage)
            .Blanks(4)
            .Number("############,", f.archives)
            .Blanks(14);
      },
      Bottom::kSingle);
}

void LayOutToDateBoxes(const DayTables& history, const ToDateFigures& f, ToDateBoxes& boxes) {
  if (f.echo) LayOutEchoBox(history.echo, *f.echo, boxes.echo);
  if (f.outbound) LayOutOutboundBox(history.outbound, *f.outbound, boxes.outbound);
  if (f.inbound) LayOutInboundBox(history.inbound, *f.inbound, boxes.inbound);
}

void WriteToDateReport(OutFile& report, Console& screen, float reportingDays, const ToDateBoxes& boxes) {
  screen.Line(" ");
  screen.Line("                ---        Writing Consolidated Report        --- ");
  screen.Line(" ");
  WriteReportingDays(report, reportingDays);
  for (const OutFile* box : {&boxes.echo, &boxes.outbound, &boxes.inbound}) report.Write(box->Held());
}

void WriteClosingLines(OutFile& out, Console& screen, std::string_view lastEndLine) {
  WriteBlankLine(out);
  WriteBlankLine(out);
  out.Write(std::string(28, ' '));
  out.WriteLine(lastEndLine);
  WriteBlankLine(out);
  WriteBlankLine(out);
  screen.Line(" ");
  screen.Write(std::string(29, ' '));
  screen.WriteLogText(lastEndLine);
  screen.LineEnd();
}

}  // namespace vantomir
