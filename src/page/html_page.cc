#include "page/html_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii_text.h"
#include "page/page_assets.h"
#include "page/page_head.h"

namespace vantomir {

namespace {

void PutLinkChart(PageText& out, std::string_view caption, const std::vector<Bar>& bars) {
  PutBarChart(out, caption, {"bytes in", "in"}, {"bytes out", "out"}, bars);
}

// The day's boxes, busiest first, with the report's totals.

void PutTodaysEcho(PageText& out, const EchoTable& t, const EchoTodayFigures& f,
                   const std::vector<std::size_t>& order) {
  PageTable table(out, "today-echo", "TODAY'S Report by Echo Message Count", {"Echo Tag", "Rcvd In", "Sent Out"},
                  ShownRows(t), order.size());
  for (std::size_t i : order) {
    table.Row(KeyField(t.tag[i], kTagField)).Number(t.received[i]).Number(t.sent[i]).End();
  }
  if (f.rows) table.Totals("[Total Traffic]").Number(f.received).Number(f.sent).End();
  table.Close();
}

void PutTodaysOutbound(PageText& out, const OutboundTable& t, const OutboundTodayFigures& f,
                       const std::vector<std::size_t>& order) {
  PageTable table(out, "today-outbound", "TODAY'S Report by Outbound Node", {"Node No.", "PKT Bytes Out"}, ShownRows(t),
                  order.size());
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kOutboundField)).Number(t.packetBytes[i]).End();
  }
  if (f.rows) table.Totals("[Total Out]").Number(f.packets).End();
  table.Close();
}

void PutTodaysInbound(PageText& out, const InboundTable& t, const InboundTodayFigures& f,
                      const std::vector<std::size_t>& order) {
  PageTable table(out, "today-inbound", "TODAY'S Report by Inbound Node",
                  {"Node No.", "Packet Bytes In", "Archive Bytes In", "Dupes"}, ShownRows(t), order.size());
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kTodayInboundField))
        .Number(t.packetBytes[i])
        .Number(t.archiveBytes[i])
        .Number(t.dupes[i])
        .End();
  }
  if (f.rows) {
    table.Totals("[Total Bytes]").Number(f.packets).Number(f.archives).Blank().End();
  }
  table.Close();
}

// The "TO DATE" boxes, busiest first, with the report's averages and totals.

void PutToDateEcho(PageText& out, const EchoTable& t, const EchoToDateFigures& f,
                   const std::vector<std::size_t>& order) {
  PageTable table(out, "to-date-echo", "TO DATE Report by Echo Message Count",
                  {"Echo Tag", "Rcvd In", "Sent Out", "In (Avg/Day)"}, ShownRows(t), order.size());
  for (std::size_t i : order) {
    table.Row(KeyField(t.tag[i], kTagField)).Number(t.received[i]).Number(t.sent[i]).Number(f.average[i]).End();
  }
  table.Totals("[Echo Totals]").Number(f.received).Number(f.sent).Number(f.totalsAverage).End();
  table.Close();
}

void PutToDateOutbound(PageText& out, const OutboundTable& t, const OutboundToDateFigures& f,
                       const std::vector<std::size_t>& order) {
  PageTable table(out, "to-date-outbound", "TO DATE Report by Outbound Node", {"Node No.", "Pkt Bytes Out", "Avg/Day"},
                  ShownRows(t), order.size());
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kOutboundField)).Number(t.packetBytes[i]).Number(f.average[i]).End();
  }
  table.Totals("[Total Bytes]").Number(f.packets).Number(f.totalsAverage).End();
  table.Close();
}

void PutToDateInbound(PageText& out, const InboundTable& t, const InboundToDateFigures& f,
                      const std::vector<std::size_t>& order) {
  PageTable table(out, "to-date-inbound", "TO DATE Report by Inbound Node",
                  {"Node No.", "Pkt Bytes In", "AvgPkt/Day", "Arc Bytes In", "Dupes"}, ShownRows(t), order.size());
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kToDateInboundField))
        .Number(t.packetBytes[i])
        .Number(f.average[i])
        .Number(t.archiveBytes[i])
        .Number(t.dupes[i])
        .End();
  }
  table.Totals("[Total Bytes]").Number(f.packets).Number(f.totalsAverage).Number(f.archives).Blank().End();
  table.Close();
}

// An event box, folded, its count in its summary: the lines kept of it, and
// how many more KELDO.RPT holds. The error box holds a begin header before
// each error but the first `beforeHeader`; each header is shown once, over
// the errors that follow it.
void PutEvents(PageText& out, std::string_view id, std::string_view title, const EventLines& events,
               std::optional<std::uint64_t> beforeHeader) {
  const std::vector<std::string>& lines = events.lines;
  const std::uint64_t boxLines = lines.size() + events.more;
  const std::uint64_t unheaded = beforeHeader ? std::min(*beforeHeader, boxLines) : boxLines;
  const std::uint64_t count = unheaded + (boxLines - unheaded) / 2;
  auto noun = [&](std::uint64_t n) {
    return beforeHeader ? (n == 1 ? " error" : " errors") : (n == 1 ? " line" : " lines");
  };
  out.Put("<details class=\"events\" id=\"");
  out.Put(id);
  out.Put("\"><summary>");
  out.Put(title);
  out.Put(" <span class=\"count\">");
  out.Number(static_cast<double>(count));
  out.Put(noun(count));
  out.Put("</span></summary>\n");
  if (lines.empty()) out.Put("<p class=\"none\">None.</p>");
  std::uint64_t shown = 0;
  if (!lines.empty()) {
    out.Put("<pre>");
    std::optional<std::string_view> header;  // the one shown last
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i >= unheaded && (i - unheaded) % 2 == 0) continue;  // a header, shown with its error
      if (i >= unheaded && lines[i - 1] != header) {
        header = lines[i - 1];
        out.Put("<span class=\"date\">");
        out.Escaped(*header);
        out.Put("</span>\n");
      }
      out.Escaped(lines[i]);
      out.Put("\n");
      ++shown;
    }
    out.Put("</pre>");
  }
  if (count > shown) {
    out.Put("<p class=\"none\">and ");
    out.Number(static_cast<double>(count - shown));
    out.Put(" more");
    out.Put(noun(count - shown));
    out.Put(" in KELDO.RPT</p>");
  }
  out.Put("</details>\n");
}

// The day-by-day charts of `days` over `span`, the days the series holds of
// those the part shows.
void PutDayByDay(PageText& out, const ReportSwitches& on, const std::vector<DayTotals>& days, const Period& span) {
  out.Put("<section id=\"day-by-day\"><h3>Day by day</h3>\n");
  if (days.empty()) {
    out.Put("<p class=\"none\">No day of the series to show.</p></section>\n");
    return;
  }
  out.Put("<div class=\"pair\">\n");
  if (on.echo) {
    PutLineChart(out, "Echo messages a day", days, span,
                 {{"received", "in", &DayTotals::echoIn}, {"sent", "out", &DayTotals::echoOut}});
  }
  if (on.inbound && on.outbound) {
    PutLineChart(out, "Bytes a day", days, span,
                 {{"packets in", "in", &DayTotals::packetBytesIn},
                  {"archives in", "arc", &DayTotals::archiveBytesIn},
                  {"out", "out", &DayTotals::bytesOut}});
  } else if (on.inbound) {
    PutLineChart(out, "Bytes in a day", days, span,
                 {{"packets in", "in", &DayTotals::packetBytesIn}, {"archives in", "arc", &DayTotals::archiveBytesIn}});
  } else if (on.outbound) {
    PutLineChart(out, "Bytes out a day", days, span, {{"out", "out", &DayTotals::bytesOut}});
  }
  if (on.inbound) PutLineChart(out, "Duplicates a day", days, span, {{"duplicates", "dup", &DayTotals::dupes}});
  out.Put("</div></section>\n");
}

// A period's part: a table of each selected kind of row, busiest first, with
// its sums, its share of the table's total and its average per reporting
// day, new rows marked; then the history's rows quiet in the period.

void PutPeriodEcho(PageText& out, const PeriodTable& t, std::size_t top, double days) {
  PageTable table(out, "period-echo", "Echo areas of the period",
                  {"Echo Tag", "Rcvd In", "Sent Out", "Share %", "Avg/Day"}, t.rows.size(),
                  std::min(top, t.rows.size()), "");
  for (std::size_t i = 0; i < std::min(top, t.rows.size()); ++i) {
    const PeriodRow& row = t.rows[i];
    table.Row(KeyField(row.key, kTagField), row.isNew ? "new" : "")
        .Number(row.first)
        .Number(row.second)
        .Percent(row.share)
        .Number(row.perDay)
        .End();
  }
  table.Totals("[Echo Totals]")
      .Number(t.first)
      .Number(t.second)
      .Blank()
      .Number(days > 0 ? (t.first + t.second) / days : 0)
      .End();
  table.Close();
}

void PutPeriodOutbound(PageText& out, const PeriodTable& t, std::size_t top, double days) {
  PageTable table(out, "period-outbound", "Outbound nodes of the period",
                  {"Node No.", "Bytes Out", "Share %", "Avg/Day"}, t.rows.size(), std::min(top, t.rows.size()), "");
  for (std::size_t i = 0; i < std::min(top, t.rows.size()); ++i) {
    const PeriodRow& row = t.rows[i];
    table.Row(KeyField(row.key, kOutboundField), row.isNew ? "new" : "")
        .Number(row.first)
        .Percent(row.share)
        .Number(row.perDay)
        .End();
  }
  table.Totals("[Total Bytes]").Number(t.first).Blank().Number(days > 0 ? t.first / days : 0).End();
  table.Close();
}

void PutPeriodInbound(PageText& out, const PeriodTable& t, std::size_t top, double days) {
  PageTable table(out, "period-inbound", "Inbound nodes of the period",
                  {"Node No.", "Pkt Bytes In", "Arc Bytes In", "Dupes", "Share %", "Avg/Day"}, t.rows.size(),
                  std::min(top, t.rows.size()), "");
  for (std::size_t i = 0; i < std::min(top, t.rows.size()); ++i) {
    const PeriodRow& row = t.rows[i];
    table.Row(KeyField(row.key, kOutboundField), row.isNew ? "new" : "")
        .Number(row.first)
        .Number(row.second)
        .Number(row.dupes)
        .Percent(row.share)
        .Number(row.perDay)
        .End();
  }
  table.Totals("[Total Bytes]")
      .Number(t.first)
      .Number(t.second)
      .Number(t.dupes)
      .Blank()
      .Number(days > 0 ? (t.first + t.second) / days : 0)
      .End();
  table.Close();
}

// The rows of the history with nothing in the period, in key order; folded
// when there are more than a few.
void PutQuiet(PageText& out, std::string_view what, const PeriodTable& t, std::size_t width) {
  if (t.quietRows == 0) return;
  const bool fold = t.quietRows > 10;
  out.Put(fold ? "<details class=\"quiet\"><summary>" : "<div class=\"quiet\"><p class=\"quiet\">");
  out.Put("Quiet in the period: ");
  out.Put(what);
  out.Put(" <span class=\"count\">");
  out.Number(static_cast<double>(t.quietRows));
  out.Put(fold ? "</span></summary>\n" : "</span></p>\n");
  out.Put("<ul class=\"keys\">");
  for (const std::string& key : t.quiet) {
    out.Put("<li>");
    out.Escaped(KeyField(key, width));
    out.Put("</li>");
  }
  out.Put("</ul>\n");
  if (t.quietRows > t.quiet.size()) {
    out.Put("<p class=\"more\">The first ");
    out.Number(static_cast<double>(t.quiet.size()));
    out.Put(" in key order.</p>\n");
  }
  out.Put(fold ? "</details>\n" : "</div>\n");
}

// The period's days that the series does not hold, each stretch named.
void PutMissing(PageText& out, const PeriodFigures& f) {
  if (!f.missing.empty()) {
    out.Put("<p class=\"missing\">Not in the day series: ");
    for (std::size_t i = 0; i < f.missing.size(); ++i) {
      const MissingDays& m = f.missing[i];
      if (i > 0) out.Put("; ");
      PutDates(out, Period{m.first, m.last});
      out.Put(m.why == MissingDays::Why::kLost ? " (lost to damage)" : " (before the series began)");
    }
    out.Put(".</p>\n");
  }
  if (f.lostUndated > 0) {
    out.Put("<p class=\"missing\">");
    out.Number(static_cast<double>(f.lostUndated));
    out.Put(f.lostUndated == 1
                ? " stretch of the series was lost with its date, which may be a day of the period."
                : " stretches of the series were lost with their dates, which may be days of the period.");
    out.Put("</p>\n");
  }
}

void PutPeriod(PageText& out, const PageData& page) {
  const ReportSwitches& on = page.switches;
  const PeriodFigures& f = *page.period;
  const double days = static_cast<double>(f.reportingDays);
  out.Put("<section id=\"period\"><h2>");
  out.Put(page.periodName);
  out.Put("</h2>\n<p class=\"days\">");
  PutDates(out, f.period);
  out.Put(": ");
  out.Number(days);
  out.Put(f.reportingDays == 1 ? " reporting day</p>\n" : " reporting days</p>\n");
  PutMissing(out, f);
  if (on.echo) {
    out.Put("<h3 id=\"period-echo-mail\">Echo mail</h3><div class=\"pair\">\n");
    PutPeriodEcho(out, f.tables[Table::kEcho], page.top, days);
    PutBarChart(out, "The ten busiest echo areas of the period", {"received", "in"}, {"sent", "out"},
                page.periodBars.echo);
    out.Put("</div>\n");
    PutQuiet(out, "echo areas", f.tables[Table::kEcho], kTagField);
  }
  if (on.inbound || on.outbound) {
    out.Put("<h3 id=\"period-links\">Links</h3><div class=\"pair\">\n");
    if (on.outbound) PutPeriodOutbound(out, f.tables[Table::kOutbound], page.top, days);
    if (on.inbound) PutPeriodInbound(out, f.tables[Table::kInbound], page.top, days);
    PutLinkChart(out, "The ten busiest links of the period", page.periodBars.links);
    out.Put("</div>\n");
    if (on.outbound) PutQuiet(out, "outbound nodes", f.tables[Table::kOutbound], kOutboundField);
    if (on.inbound) PutQuiet(out, "inbound nodes", f.tables[Table::kInbound], kOutboundField);
  }
  if (on.echo || on.inbound || on.outbound) PutDayByDay(out, on, page.periodDays, page.periodSpan);
  out.Put("</section>\n");
}

// The local date and time to the minute and the offset from UTC, as
// "2026-12-24 06:15 +0100".
void PutLocalTime(PageText& out, const WallTime& time) {
  const LocalTime local = LocalTimeOf(time);
  const int offset = std::abs(time.utcOffsetMinutes);
  out.Put(ZeroPadded(local.year, 4) + '-' + ZeroPadded(local.month, 2) + '-' + ZeroPadded(local.day, 2) + ' ' +
          ZeroPadded(local.hour, 2) + ':' + ZeroPadded(local.minute, 2) + (time.utcOffsetMinutes < 0 ? " -" : " +") +
          ZeroPadded(offset / 60, 2) + ZeroPadded(offset % 60, 2));
}

struct Link {
  std::string_view id;
  std::string_view text;
};

}  // namespace

void WriteHtmlPage(const PageData& page, const PageSink& sink) {
  const ReportSwitches& on = page.switches;
  const bool today = on.daily && page.day != nullptr;
  // A period's part stands in place of the "TO DATE" part.
  const bool period = page.period != nullptr;
  const bool toDate = on.totals && page.history != nullptr && !period;
  const ToDateFigures* figures = page.toDate;
  static const std::array<EventLines, 4> kNoEvents;
  const std::array<EventLines, 4>& events = page.events != nullptr ? *page.events : kNoEvents;
  PageText out(sink, page.codePage);
  out.Put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  if (page.site != nullptr && page.site->over) {
    out.Put(kSiteOverMark);
    out.Put("\n");
  }
  out.Put("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; ");
  out.Put("script-src '");
  out.Put(kPageScriptHash);
  out.Put("'; base-uri 'none'; form-action 'none'\">\n");
  out.Put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  out.Put("<meta name=\"color-scheme\" content=\"light dark\">\n<title>");
  auto putTitle = [&] {
    if (page.title.empty()) {
      out.Put("Vantomir report");
    } else {
      out.Escaped(page.title);
    }
  };
  putTitle();
  if (page.site != nullptr && !page.site->name.empty()) {
    out.Put(": ");
    out.Put(page.site->name);
  }
  out.Put("</title>\n<style>");
  out.Put(kPageStyle);
  out.Put("</style>\n</head>\n<body>\n<header><h1>");
  putTitle();
  out.Put("</h1>\n<p class=\"made\">");
  if (!page.title.empty()) out.Put("Vantomir report, ");
  out.Put("made ");
  PutLocalTime(out, page.made);
  out.Put("</p>\n");
  if (page.site != nullptr) PutSiteNav(out, *page.site);
  if (page.head != nullptr) PutKeyFigures(out, *page.head);
  out.Put("</header>\n");

  // The parts, as the report holds them: a "TO DATE" box only for a table
  // that has rows.
  const DayTables* history = toDate ? page.history : nullptr;
  const bool todayEcho = today && on.echo;
  const bool todayLinks = today && (on.inbound || on.outbound);
  const bool todayEvents = today && (on.errors || on.forward || on.remap || on.areafix);
  const bool dateEcho = toDate && figures->echo;
  const bool dateOutbound = toDate && figures->outbound;
  const bool dateInbound = toDate && figures->inbound;
  const bool dateLinks = dateOutbound || dateInbound;
  const bool dayByDay = toDate && (on.echo || on.inbound || on.outbound);

  std::vector<Link> links;
  if (todayEcho) links.push_back({"today-echo-mail", "Today: echo mail"});
  if (todayLinks) links.push_back({"today-links", "Today: links"});
  if (todayEvents) links.push_back({"today-events", "Today: events"});
  if (dateEcho) links.push_back({"to-date-echo-mail", "To date: echo mail"});
  if (dateLinks) links.push_back({"to-date-links", "To date: links"});
  if (period && on.echo) links.push_back({"period-echo-mail", "Period: echo mail"});
  if (period && (on.inbound || on.outbound)) links.push_back({"period-links", "Period: links"});
  if (dayByDay || (period && (on.echo || on.inbound || on.outbound))) links.push_back({"day-by-day", "Day by day"});
  if (!links.empty()) {
    out.Put("<nav><ul>");
    for (const Link& link : links) {
      out.Put("<li><a href=\"#");
      out.Put(link.id);
      out.Put("\">");
      out.Put(link.text);
      out.Put("</a></li>");
    }
    out.Put("</ul></nav>\n");
  }
  out.Put("<main>\n");
  if (page.site != nullptr) PutSiteContents(out, *page.site);

  if (today) {
    const DayTables& day = *page.day;
    out.Put("<section id=\"today\"><h2>Today</h2>\n");
    for (const std::string* text : {&page.beginText, &page.endText}) {
      if (text->empty()) continue;
      out.Put("<p class=\"dates\">");
      out.Escaped(*text);
      out.Put("</p>\n");
    }
    if (todayEcho) {
      out.Put("<h3 id=\"today-echo-mail\">Echo mail</h3><div class=\"pair\">\n");
      PutTodaysEcho(out, day.echo, page.today->echo, page.todayPart.echo);
      PutBarChart(out, "The ten busiest echo areas today", {"received", "in"}, {"sent", "out"},
                  page.todayPart.echoBars);
      out.Put("</div>\n");
    }
    if (todayLinks) {
      out.Put("<h3 id=\"today-links\">Links</h3><div class=\"pair\">\n");
      if (on.outbound) PutTodaysOutbound(out, day.outbound, page.today->outbound, page.todayPart.outbound);
      if (on.inbound) PutTodaysInbound(out, day.inbound, page.today->inbound, page.todayPart.inbound);
      PutLinkChart(out, "The ten busiest links today", page.todayPart.linkBars);
      out.Put("</div>\n");
    }
    if (todayEvents) {
      out.Put("<h3 id=\"today-events\">Events</h3>\n");
      // The order of the report's boxes.
      const bool shown[4] = {on.errors, on.forward, on.remap, on.areafix};
      const std::string_view ids[4] = {"errors", "forwarding", "remapping", "areafix"};
      const std::string_view titles[4] = {"TODAY'S Error Log Information", "TODAY'S Forwarding Information",
                                          "TODAY'S Remapping Information", "TODAY'S AREAFIX Information"};
      for (std::size_t i = 0; i < 4; ++i) {
        if (shown[i]) {
          PutEvents(out, ids[i], titles[i], events[i],
                    i == 0 ? std::optional<std::uint64_t>(page.errorsBeforeHeader) : std::nullopt);
        }
      }
    }
    out.Put("</section>\n");
  }

  if (toDate) {
    out.Put("<section id=\"to-date\"><h2>To date</h2>\n<p class=\"days\">Total Reporting Days = ");
    out.Number(figures->reportingDays);
    out.Put("</p>\n");
    if (dateEcho) {
      out.Put("<h3 id=\"to-date-echo-mail\">Echo mail</h3><div class=\"pair\">\n");
      PutToDateEcho(out, history->echo, *figures->echo, page.toDatePart.echo);
      PutBarChart(out, "The ten busiest echo areas to date", {"received", "in"}, {"sent", "out"},
                  page.toDatePart.echoBars);
      out.Put("</div>\n");
    }
    if (dateLinks) {
      out.Put("<h3 id=\"to-date-links\">Links</h3><div class=\"pair\">\n");
      if (dateOutbound) PutToDateOutbound(out, history->outbound, *figures->outbound, page.toDatePart.outbound);
      if (dateInbound) PutToDateInbound(out, history->inbound, *figures->inbound, page.toDatePart.inbound);
      PutLinkChart(out, "The ten busiest links to date", page.toDatePart.linkBars);
      out.Put("</div>\n");
    }
    if (dayByDay) {
      // The days the series holds, up to kChartDays.
      const Period span =
          page.days.empty() ? Period{} : Period{page.days.front().dayNumber, page.days.back().dayNumber};
      PutDayByDay(out, on, page.days, span);
    }
    out.Put("</section>\n");
  }

  if (period) PutPeriod(out, page);

  out.Put("</main>\n<footer>Written by VANTOMIR ");
  out.Put(VANTOMIR_VERSION);
  out.Put(
      " beside KELDO.RPT. The tables are busiest first; with JavaScript, a column heading sorts by its column."
      "</footer>\n<script>");
  out.Put(kPageScript);
  out.Put("</script>\n</body>\n</html>\n");
  out.Finish();
}

}  // namespace vantomir
