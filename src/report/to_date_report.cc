#include "report/to_date_report.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "report/boxes.h"
#include "report/pictures.h"

namespace vantomir {

double DaySpan(float todayNumber, std::int16_t firstDay) {
  float span = ToSingle(static_cast<double>(todayNumber) - firstDay + 1.0);
  return span < 1 ? 1.0 : span;
}

float RowAverage(float value, double span) { return ToSingle(static_cast<double>(value) / span); }

float TotalsAverage(float count, double daySum, float total) {
  if (daySum == 0) return 0;
  return ToSingle(static_cast<double>(count) / daySum * static_cast<double>(total));
}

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

template <typename TableType>
std::size_t BoxRows(const TableType& t) {
  return std::min(t.RowsInUse(), t.Size());
}

}  // namespace

EchoToDateSums SumToDate(const EchoTable& t, float todayNumber) {
  EchoToDateSums sums;
  for (std::size_t i = 1; i <= BoxRows(t); ++i) {
    sums.daySum = RoundHalfEven(sums.daySum + DaySpan(todayNumber, t.firstDay[i]));
    AddToSingle(sums.received, t.received[i]);
    AddToSingle(sums.sent, t.sent[i]);
  }
  return sums;
}

InboundToDateSums SumToDate(const InboundTable& t, float todayNumber) {
  InboundToDateSums sums;
  for (std::size_t i = 1; i <= BoxRows(t); ++i) {
    sums.daySum = RoundHalfEven(sums.daySum + DaySpan(todayNumber, t.firstDay[i]));
    AddToSingle(sums.packets, t.packetBytes[i]);
    AddToSingle(sums.archives, t.archiveBytes[i]);
  }
  return sums;
}

OutboundToDateSums SumToDate(const OutboundTable& t, float todayNumber) {
  OutboundToDateSums sums;
  for (std::size_t i = 1; i <= BoxRows(t); ++i) {
    sums.daySum = RoundHalfEven(sums.daySum + DaySpan(todayNumber, t.firstDay[i]));
    AddToSingle(sums.packets, t.packetBytes[i]);
  }
  return sums;
}

void WorkOutEchoBox(const EchoTable& t, float todayNumber, OutFile& out) {
  if (t.count == 0) return;
  const EchoToDateSums sums = SumToDate(t, todayNumber);
  out.Hold(BoxRoom(t.Size()));
  WriteTableBox(
      out, InnerLine().Blanks(21).Text("TO DATE Report by Echo Message Count").Blanks(20).str(),
      {InnerLine().Blanks(39).Text("Rcvd       Sent        In").Blanks(13).str(),
       InnerLine().Blanks(10).Text("Echo Tag").Blanks(23).Text("In        Out     (Avg/Day)").Blanks(9).str()},
      BoxRows(t),
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(10).Field(25, t.tag[i]).Number("#######,", t.received[i]).Blanks(3).Number("#######,", t.sent[i]);
        line.Blanks(5).Number("#####,", RowAverage(t.received[i], DaySpan(todayNumber, t.firstDay[i]))).Blanks(12);
      },
      [&](InnerLine& line) {
        line.Blanks(10)
            .Field(25, "[Echo Totals]")
            .Number("#######,", sums.received)
            .Blanks(3)
            .Number("#######,", sums.sent)
            .Blanks(5)
            .Number("#####,", TotalsAverage(t.count, sums.daySum, sums.received))
            .Blanks(12);
      },
      Bottom::kSingle);
}

void WorkOutOutboundBox(const OutboundTable& t, float todayNumber, OutFile& out) {
  if (t.count == 0) return;
  const OutboundToDateSums sums = SumToDate(t, todayNumber);
  out.Hold(BoxRoom(t.Size()));
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(21).Text("   TO DATE Report by Outbound Node  ").Blanks(20).str(),
      {InnerLine().Blanks(17).Text("Node No.       Pkt Bytes Out        Avg/Day").Blanks(17).str()}, BoxRows(t),
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(15).Field(15, t.node[i]).Number("############,", t.packetBytes[i]);
        line.Blanks(5)
            .Number("############,", RowAverage(t.packetBytes[i], DaySpan(todayNumber, t.firstDay[i])))
            .Blanks(16);
      },
      [&](InnerLine& line) {
        line.Blanks(15)
            .Field(14, "[Total Bytes]")
            .Number("#############,", sums.packets)
            .Blanks(5)
            .Number("############,", TotalsAverage(t.count, sums.daySum, sums.packets))
            .Blanks(16);
      },
      Bottom::kSingle);
}

void WorkOutInboundBox(const InboundTable& t, float todayNumber, OutFile& out) {
  if (t.count == 0) return;
  const InboundToDateSums sums = SumToDate(t, todayNumber);
  out.Hold(BoxRoom(t.Size()));
  WriteBlankLine(out);
  WriteTableBox(
      out, InnerLine().Blanks(23).Text("TO DATE Report by Inbound Node ").Blanks(23).str(),
      {InnerLine().Blanks(2).Text("Node No.         Pkt Bytes In     AvgPkt/Day       Arc Bytes In    Dupes   ").str()},
      BoxRows(t),
      [&](InnerLine& line, std::size_t i) {
        line.Blanks(1).Field(16, t.node[i]).Number("############,", t.packetBytes[i]);
        line.Blanks(5)
            .Number("##########,", RowAverage(t.packetBytes[i], DaySpan(todayNumber, t.firstDay[i])))
            .Blanks(4)
            .Number("############,", t.archiveBytes[i])
            .Blanks(4)
            .Number("######,", t.dupes[i])
            .Blanks(3);
      },
      [&](InnerLine& line) {
        line.Blanks(1)
            .Field(16, "[Total Bytes]")
            .Number("############,", sums.packets)
            .Blanks(5)
            .Number("##########,", TotalsAverage(t.count, sums.daySum, sums.packets))
            .Blanks(4)
            .Number("############,", sums.archives)
            .Blanks(14);
      },
      Bottom::kSingle);
}

void WorkOutToDateBoxes(const ReportSwitches& on, const DayTables& history, float todayNumber, ToDateBoxes& boxes) {
  // In the order of the report, so that the first failure is the one it would meet.
  if (on.echo) WorkOutEchoBox(history.echo, todayNumber, boxes.echo);
  if (on.outbound) WorkOutOutboundBox(history.outbound, todayNumber, boxes.outbound);
  if (on.inbound) WorkOutInboundBox(history.inbound, todayNumber, boxes.inbound);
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
