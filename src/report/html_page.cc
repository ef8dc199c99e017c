#include "report/html_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "base/arithmetic.h"
#include "base/pictures.h"
#include "platform/code_page.h"

namespace vantomir {

namespace {

// Between <script> and </script> exactly: the policy admits the script by
// the base64 of its SHA-256, kScriptHash, which must change with it.
constexpr std::string_view kScript = R"JS(
(function () {
  'use strict';
  var each = function (list, f) { Array.prototype.forEach.call(list, f); };
  var figure = function (cell) { return Number(cell.textContent.replace(/[^0-9.E+-]/g, '')); };
  each(document.querySelectorAll('table.sortable'), function (table) {
    var heads = table.tHead.rows[0].cells;
    var body = table.tBodies[0];
    each(heads, function (th, column) {
      var button = document.createElement('button');
      button.type = 'button';
      while (th.firstChild) button.appendChild(th.firstChild);
      th.appendChild(button);
      button.addEventListener('click', function () {
        var numeric = th.classList.contains('n');
        var state = th.getAttribute('aria-sort');
        var down = state ? state === 'ascending' : numeric;
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = a.cells[column], y = b.cells[column];
          var d = numeric ? figure(x) - figure(y) : x.textContent.localeCompare(y.textContent);
          return down ? -d : d;
        });
        each(rows, function (row) { body.appendChild(row); });
        each(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', down ? 'descending' : 'ascending');
      });
    });
  });
})();
)JS";
constexpr std::string_view kScriptHash = "sha256-JjRMQcHnoEEu0Tsz0/4SjovFtfJg3iUuAj9UpJoEz6k=";

constexpr std::string_view kStyle = R"CSS(
body { font: 15px/1.4 system-ui, sans-serif; color: #1a202c; background: #f7f7f5; margin: 0; }
header, nav, main { max-width: 1220px; margin: 0 auto; padding: 0 20px; }
header { padding-top: 16px; }
h1 { font-size: 26px; margin: 0 0 4px; }
h2 { font-size: 21px; border-bottom: 2px solid #2b6cb0; padding-bottom: 2px; margin: 28px 0 8px; }
h3 { font-size: 17px; margin: 18px 0 8px; }
h4 { font-size: 15px; margin: 12px 0 4px; }
.dates { font-family: ui-monospace, monospace; margin: 2px 0; }
.days { font-size: 18px; font-weight: 600; margin: 6px 0; }
nav ul { list-style: none; padding: 0; margin: 8px 0; display: flex; flex-wrap: wrap; gap: 4px 16px; }
nav a { color: #2b6cb0; }
.pair { display: flex; flex-wrap: wrap; gap: 16px 32px; align-items: flex-start; }
table { border-collapse: collapse; background: #fff; box-shadow: 0 0 0 1px #d5d9e0; }
caption { text-align: left; font-weight: 600; padding: 4px 0; }
th, td { padding: 3px 10px; border-bottom: 1px solid #e5e8ec; }
thead th { background: #e8eef6; text-align: left; white-space: nowrap; }
tbody th, tfoot th { text-align: left; font-weight: normal; font-family: ui-monospace, monospace; white-space: pre; }
td, th.n { text-align: right; font-variant-numeric: tabular-nums; }
tbody tr:nth-child(even) { background: #f4f6f9; }
tfoot th, tfoot td { font-weight: 600; border-top: 2px solid #a0aec0; }
th button { font: inherit; color: inherit; background: none; border: 0; padding: 0; cursor: pointer; }
th[aria-sort=descending] button::after { content: " \25BC"; }
th[aria-sort=ascending] button::after { content: " \25B2"; }
pre.events { background: #fff; box-shadow: 0 0 0 1px #d5d9e0; padding: 6px 10px; margin: 0;
  white-space: pre-wrap; overflow-wrap: anywhere; }
.none { color: #4a5568; font-style: italic; margin: 0; }
.more { color: #4a5568; font-size: 13px; margin: 4px 0 0; }
figure { margin: 0; }
figcaption { font-weight: 600; padding: 4px 0; }
svg { background: #fff; box-shadow: 0 0 0 1px #d5d9e0; }
svg text { font: 12px system-ui, sans-serif; fill: #1a202c; }
svg text.key { font-family: ui-monospace, monospace; }
svg .grid { stroke: #e2e8f0; }
svg .axis { stroke: #718096; }
.in { fill: #2b6cb0; stroke: #2b6cb0; }
.out { fill: #dd6b20; stroke: #dd6b20; }
.arc { fill: #2f855a; stroke: #2f855a; }
.dup { fill: #c53030; stroke: #c53030; }
polyline { fill: none; stroke-width: 2; }
footer { max-width: 1220px; margin: 24px auto; padding: 0 20px; color: #4a5568; font-size: 13px; }
)CSS";

// The report's widths of the key fields, so that a key reads as it does there.
constexpr std::size_t kTagField = 25, kOutboundField = 15, kTodayInboundField = 20, kToDateInboundField = 16;
constexpr std::size_t kBars = 10;
constexpr std::string_view kWide = "##################,";

void Put(std::string* out, std::string_view text) { out->append(text); }

// A coordinate of the SVG, to a tenth.
void PutCoordinate(std::string* out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  out->append(buffer, result.ptr);
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A value laid out by the report's picture, its blanks left out: laid out
// in place at the end of `out`, then moved over the blanks before it.
void PutFigure(std::string* out, std::string_view picture, double value) {
  const std::size_t at = out->size();
  out->resize(at + picture.size() + kNumberRoom);
  char* const start = out->data() + at;
  const char* const end = PutNumber(start, picture, value);
  const char* first = start;
  while (first < end && *first == ' ') ++first;
  std::copy(first, end, start);
  out->resize(at + static_cast<std::size_t>(end - first));
}

// A key as the report's field shows it: cut to the field, without the
// blanks that fill it.
std::string_view KeyField(std::string_view key, std::size_t width) {
  std::size_t length = std::min(width, key.size());
  while (length > 0 && key[length - 1] == ' ') --length;
  return key.substr(0, length);
}

// A table whose first column is the key and the others numbers; rows are
// added in the order they are to be shown. A table may have thousands of
// rows, so a row is kept short: the cells' end tags, which HTML implies, are
// left out, and the sorting script reads the figures from their text.
class PageTable {
 public:
  // `rows`: the rows of the report's box, of which the page shows kPageRows.
  PageTable(std::string* out, std::string_view id, std::string_view caption,
            std::initializer_list<std::string_view> headings, std::size_t rows)
      : out_(out), rows_(rows) {
    Put(out_, "<div><table class=\"sortable\" id=\"");
    Put(out_, id);
    Put(out_, "\"><caption>");
    Put(out_, caption);
    Put(out_, "</caption>\n<thead><tr>");
    bool key = true;
    for (std::string_view heading : headings) {
      Put(out_, key ? "<th scope=\"col\">" : "<th scope=\"col\" class=\"n\">");
      Put(out_, heading);
      Put(out_, "</th>");
      key = false;
    }
    Put(out_, "</tr></thead>\n<tbody>\n");
  }
  PageTable& Row(std::string_view key) {
    Put(out_, "<tr><th>");
    AppendEscaped(key, out_);
    return *this;
  }
  PageTable& Number(std::string_view picture, double value) {
    Put(out_, "<td>");
    PutFigure(out_, picture, value);
    return *this;
  }
  PageTable& Blank() {
    Put(out_, "<td>");
    return *this;
  }
  void End() { Put(out_, "</tr>\n"); }
  // The totals line of the report, below the rows and outside the sorting.
  PageTable& Totals(std::string_view label) {
    Put(out_, "</tbody>\n<tfoot><tr><th>");
    Put(out_, label);
    totals_ = true;
    return *this;
  }
  void Close() {
    Put(out_, totals_ ? "</tfoot></table>\n" : "</tbody></table>\n");
    if (rows_ > kPageRows) {
      Put(out_, "<p class=\"more\">The ");
      Put(out_, std::to_string(kPageRows));
      Put(out_, " busiest of ");
      PutFigure(out_, kWide, static_cast<double>(rows_));
      Put(out_, " rows; KELDO.RPT holds them all.</p>\n");
    }
    Put(out_, "</div>\n");
  }

 private:
  std::string* out_;
  std::size_t rows_;
  bool totals_ = false;
};

template <typename TableType>
std::size_t ReportRows(const TableType& t) {
  return t.count == 0 ? 0 : std::min(t.RowsInUse(), t.Size());
}

struct Legend {
  std::string_view name;
  std::string_view cls;
};

void PutLegend(std::string* out, double x, double y, const std::vector<Legend>& items) {
  for (const Legend& item : items) {
    Put(out, "<rect x=\"");
    PutCoordinate(out, x);
    Put(out, "\" y=\"");
    PutCoordinate(out, y - 10);
    Put(out, "\" width=\"12\" height=\"12\" class=\"");
    Put(out, item.cls);
    Put(out, "\"/><text x=\"");
    PutCoordinate(out, x + 17);
    Put(out, "\" y=\"");
    PutCoordinate(out, y);
    Put(out, "\">");
    Put(out, item.name);
    Put(out, "</text>");
    x += 30 + 7.0 * static_cast<double>(item.name.size());
  }
  Put(out, "\n");
}

// A horizontal bar chart of two amounts a key, stacked.
void PutBarChart(std::string* out, std::string_view caption, Legend first, Legend second,
                 const std::vector<Bar>& bars) {
  Put(out, "<figure><figcaption>");
  Put(out, caption);
  Put(out, "</figcaption>\n");
  if (bars.empty()) {
    Put(out, "<p class=\"none\">No traffic.</p></figure>\n");
    return;
  }
  constexpr double kLabel = 200, kBarsWidth = 300, kWidth = kLabel + kBarsWidth + 110, kRow = 22, kTop = 30;
  const double height = kTop + kRow * static_cast<double>(bars.size()) + 8;
  double most = 0;
  for (const Bar& bar : bars) most = std::max(most, bar.Sum());
  Put(out, "<svg width=\"");
  PutCoordinate(out, kWidth);
  Put(out, "\" height=\"");
  PutCoordinate(out, height);
  Put(out, "\" role=\"img\">\n");
  PutLegend(out, kLabel, 18, {first, second});
  double y = kTop;
  for (const Bar& bar : bars) {
    Put(out, "<text class=\"key\" text-anchor=\"end\" x=\"");
    PutCoordinate(out, kLabel - 8);
    Put(out, "\" y=\"");
    PutCoordinate(out, y + 15);
    Put(out, "\">");
    AppendEscaped(KeyField(bar.key, kTagField), out);
    Put(out, "</text>");
    double x = kLabel;
    for (const auto& [amount, cls] : {std::pair{bar.first, first.cls}, std::pair{bar.second, second.cls}}) {
      const double w = amount / most * kBarsWidth;
      if (!(w > 0)) continue;
      Put(out, "<rect x=\"");
      PutCoordinate(out, x);
      Put(out, "\" y=\"");
      PutCoordinate(out, y + 3);
      Put(out, "\" width=\"");
      PutCoordinate(out, std::max(w, 1.0));
      Put(out, "\" height=\"15\" class=\"");
      Put(out, cls);
      Put(out, "\"/>");
      x += w;
    }
    Put(out, "<text x=\"");
    PutCoordinate(out, x + 6);
    Put(out, "\" y=\"");
    PutCoordinate(out, y + 15);
    Put(out, "\">");
    PutFigure(out, kWide, bar.Sum());
    Put(out, "</text>\n");
    y += kRow;
  }
  Put(out, "</svg></figure>\n");
}

void PutLinkChart(std::string* out, std::string_view caption, const std::vector<Bar>& bars) {
  PutBarChart(out, caption, {"bytes in", "in"}, {"bytes out", "out"}, bars);
}

// The day's boxes, busiest first, with the report's totals.

void PutTodaysEcho(std::string* out, const EchoTable& t, const EchoTodayFigures& f,
                   const std::vector<std::size_t>& order) {
  PageTable table(out, "today-echo", "TODAY'S Report by Echo Message Count", {"Echo Tag", "Rcvd In", "Sent Out"},
                  ReportRows(t));
  for (std::size_t i : order) {
    table.Row(KeyField(t.tag[i], kTagField)).Number("#######,", t.received[i]).Number("#######,", t.sent[i]).End();
  }
  if (f.rows) table.Totals("[Total Traffic]").Number("#######,", f.received).Number("#######,", f.sent).End();
  table.Close();
}

void PutTodaysOutbound(std::string* out, const OutboundTable& t, const OutboundTodayFigures& f,
                       const std::vector<std::size_t>& order) {
  PageTable table(out, "today-outbound", "TODAY'S Report by Outbound Node", {"Node No.", "PKT Bytes Out"},
                  ReportRows(t));
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kOutboundField)).Number("###########,", t.packetBytes[i]).End();
  }
  if (f.rows) table.Totals("[Total Out]").Number("###########,", f.packets).End();
  table.Close();
}

void PutTodaysInbound(std::string* out, const InboundTable& t, const InboundTodayFigures& f,
                      const std::vector<std::size_t>& order) {
  PageTable table(out, "today-inbound", "TODAY'S Report by Inbound Node",
                  {"Node No.", "Packet Bytes In", "Archive Bytes In", "Dupes"}, ReportRows(t));
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kTodayInboundField))
        .Number("##########,", t.packetBytes[i])
        .Number("##########,", t.archiveBytes[i])
        .Number("######,", t.dupes[i])
        .End();
  }
  if (f.rows) {
    table.Totals("[Total Bytes]")
        .Number("#############,", f.packets)
        .Number("#############,", f.archives)
        .Blank()
        .End();
  }
  table.Close();
}

// The "TO DATE" boxes, busiest first, with the report's averages and totals.

void PutToDateEcho(std::string* out, const EchoTable& t, const EchoToDateFigures& f,
                   const std::vector<std::size_t>& order) {
  PageTable table(out, "to-date-echo", "TO DATE Report by Echo Message Count",
                  {"Echo Tag", "Rcvd In", "Sent Out", "In (Avg/Day)"}, ReportRows(t));
  for (std::size_t i : order) {
    table.Row(KeyField(t.tag[i], kTagField))
        .Number("#######,", t.received[i])
        .Number("#######,", t.sent[i])
        .Number("#####,", f.average[i])
        .End();
  }
  table.Totals("[Echo Totals]")
      .Number("#######,", f.received)
      .Number("#######,", f.sent)
      .Number("#####,", f.totalsAverage)
      .End();
  table.Close();
}

void PutToDateOutbound(std::string* out, const OutboundTable& t, const OutboundToDateFigures& f,
                       const std::vector<std::size_t>& order) {
  PageTable table(out, "to-date-outbound", "TO DATE Report by Outbound Node", {"Node No.", "Pkt Bytes Out", "Avg/Day"},
                  ReportRows(t));
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kOutboundField))
        .Number("############,", t.packetBytes[i])
        .Number("############,", f.average[i])
        .End();
  }
  table.Totals("[Total Bytes]").Number("#############,", f.packets).Number("############,", f.totalsAverage).End();
  table.Close();
}

void PutToDateInbound(std::string* out, const InboundTable& t, const InboundToDateFigures& f,
                      const std::vector<std::size_t>& order) {
  PageTable table(out, "to-date-inbound", "TO DATE Report by Inbound Node",
                  {"Node No.", "Pkt Bytes In", "AvgPkt/Day", "Arc Bytes In", "Dupes"}, ReportRows(t));
  for (std::size_t i : order) {
    table.Row(KeyField(t.node[i], kToDateInboundField))
        .Number("############,", t.packetBytes[i])
        .Number("##########,", f.average[i])
        .Number("############,", t.archiveBytes[i])
        .Number("######,", t.dupes[i])
        .End();
  }
  table.Totals("[Total Bytes]")
      .Number("############,", f.packets)
      .Number("##########,", f.totalsAverage)
      .Number("############,", f.archives)
      .Blank()
      .End();
  table.Close();
}

void PutEvents(std::string* out, std::string_view id, std::string_view heading, const EventLines& events) {
  const std::vector<std::string>& lines = events.lines;
  Put(out, "<section id=\"");
  Put(out, id);
  Put(out, "\"><h4>");
  Put(out, heading);
  Put(out, "</h4>\n");
  if (lines.empty()) {
    Put(out, "<p class=\"none\">None.</p>");
  } else {
    Put(out, "<pre class=\"events\">");
    for (const std::string& line : lines) {
      AppendEscaped(line, out);
      Put(out, "\n");
    }
    Put(out, "</pre>");
  }
  if (events.more > 0) {
    Put(out, "<p class=\"none\">and ");
    Put(out, std::to_string(events.more));
    Put(out, events.more == 1 ? " more line" : " more lines");
    Put(out, " in KELDO.RPT</p>");
  }
  Put(out, "</section>\n");
}

// A line chart of the series: one line for each amount, broken where a day
// is missing or has no block, over the kChartDays days that end with the
// latest.
struct Series {
  std::string_view name;
  std::string_view cls;
  double DayTotals::*amount;
};

// The smallest of 1, 2 and 5 times a power of ten that four steps reach
// `most` with; at least 1, since every amount is a whole number.
double GridStep(double most) {
  if (!(most > 4)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(most / 4)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power * 4 >= most) return step * power;
  }
  return 10 * power;
}

void PutLineChart(std::string* out, std::string_view caption, const std::vector<DayTotals>& days,
                  std::initializer_list<Series> lines) {
  constexpr double kLeft = 110, kPlot = 540, kTop = 34, kHeight = 160, kWidth = kLeft + kPlot + 20;
  double most = 0;
  for (const DayTotals& day : days) {
    for (const Series& s : lines) most = std::max(most, day.*s.amount);
  }
  auto joined = [&](std::size_t i) {
    return !days[i].missing && !days[i - 1].missing && days[i].dayNumber - days[i - 1].dayNumber <= 1;
  };
  const double step = GridStep(most);
  const double top = step * 4;
  const float last = days.back().dayNumber;
  auto xOf = [&](float dayNumber) {
    return kLeft + (static_cast<double>(kChartDays - 1) - (last - dayNumber)) * kPlot / (kChartDays - 1);
  };
  auto yOf = [&](double value) { return kTop + kHeight - value / top * kHeight; };
  Put(out, "<figure><figcaption>");
  Put(out, caption);
  Put(out, "</figcaption>\n<svg width=\"");
  PutCoordinate(out, kWidth);
  Put(out, "\" height=\"");
  PutCoordinate(out, kTop + kHeight + 40);
  Put(out, "\" role=\"img\">\n");
  std::vector<Legend> legend;
  for (const Series& s : lines) legend.push_back({s.name, s.cls});
  PutLegend(out, kLeft, 18, legend);
  for (int g = 0; g <= 4; ++g) {
    const double y = yOf(step * g);
    Put(out, g == 0 ? "<line class=\"axis\" x1=\"" : "<line class=\"grid\" x1=\"");
    PutCoordinate(out, kLeft);
    Put(out, "\" x2=\"");
    PutCoordinate(out, kLeft + kPlot);
    Put(out, "\" y1=\"");
    PutCoordinate(out, y);
    Put(out, "\" y2=\"");
    PutCoordinate(out, y);
    Put(out, "\"/><text text-anchor=\"end\" x=\"");
    PutCoordinate(out, kLeft - 6);
    Put(out, "\" y=\"");
    PutCoordinate(out, y + 4);
    Put(out, "\">");
    PutFigure(out, kWide, step * g);
    Put(out, "</text>\n");
  }
  for (const auto& [before, label] : {std::pair{89, "-89"}, {60, "-60"}, {30, "-30"}, {0, "latest"}}) {
    const double at = xOf(last - static_cast<float>(before));
    Put(out, "<line class=\"axis\" x1=\"");
    PutCoordinate(out, at);
    Put(out, "\" x2=\"");
    PutCoordinate(out, at);
    Put(out, "\" y1=\"");
    PutCoordinate(out, kTop + kHeight);
    Put(out, "\" y2=\"");
    PutCoordinate(out, kTop + kHeight + 5);
    Put(out, "\"/><text text-anchor=\"middle\" x=\"");
    PutCoordinate(out, at);
    Put(out, "\" y=\"");
    PutCoordinate(out, kTop + kHeight + 18);
    Put(out, "\">");
    Put(out, label);
    Put(out, "</text>\n");
  }
  Put(out, "<text text-anchor=\"middle\" x=\"");
  PutCoordinate(out, kLeft + kPlot / 2);
  Put(out, "\" y=\"");
  PutCoordinate(out, kTop + kHeight + 34);
  Put(out, "\">days before the latest day of the series</text>\n");
  // A line joins days that follow each other; every day has its dot, so that
  // a day alone shows too.
  for (const Series& s : lines) {
    for (std::size_t from = 0; from < days.size();) {
      std::size_t to = from + 1;
      while (to < days.size() && joined(to)) ++to;
      if (to - from > 1) {
        Put(out, "<polyline class=\"");
        Put(out, s.cls);
        Put(out, "\" points=\"");
        for (std::size_t i = from; i < to; ++i) {
          if (i > from) Put(out, " ");
          PutCoordinate(out, xOf(days[i].dayNumber));
          Put(out, ",");
          PutCoordinate(out, yOf(days[i].*s.amount));
        }
        Put(out, "\"/>\n");
      }
      from = to;
    }
    for (const DayTotals& day : days) {
      if (day.missing) continue;
      Put(out, "<circle r=\"2.5\" class=\"");
      Put(out, s.cls);
      Put(out, "\" cx=\"");
      PutCoordinate(out, xOf(day.dayNumber));
      Put(out, "\" cy=\"");
      PutCoordinate(out, yOf(day.*s.amount));
      Put(out, "\"/>");
    }
    Put(out, "\n");
  }
  Put(out, "</svg></figure>\n");
}

void PutDayByDay(std::string* out, const ReportSwitches& on, const std::vector<DayTotals>& days) {
  Put(out, "<section id=\"day-by-day\"><h3>Day by day, the last 90 days</h3>\n");
  if (days.empty()) {
    Put(out, "<p class=\"none\">No day in the series yet.</p></section>\n");
    return;
  }
  Put(out, "<div class=\"pair\">\n");
  if (on.echo) {
    PutLineChart(out, "Echo messages a day", days,
                 {{"received", "in", &DayTotals::echoIn}, {"sent", "out", &DayTotals::echoOut}});
  }
  if (on.inbound && on.outbound) {
    PutLineChart(out, "Bytes a day", days,
                 {{"packets in", "in", &DayTotals::packetBytesIn},
                  {"archives in", "arc", &DayTotals::archiveBytesIn},
                  {"out", "out", &DayTotals::bytesOut}});
  } else if (on.inbound) {
    PutLineChart(out, "Bytes in a day", days,
                 {{"packets in", "in", &DayTotals::packetBytesIn}, {"archives in", "arc", &DayTotals::archiveBytesIn}});
  } else if (on.outbound) {
    PutLineChart(out, "Bytes out a day", days, {{"out", "out", &DayTotals::bytesOut}});
  }
  if (on.inbound) PutLineChart(out, "Duplicates a day", days, {{"duplicates", "dup", &DayTotals::dupes}});
  Put(out, "</div></section>\n");
}

struct Link {
  std::string_view id;
  std::string_view text;
};

}  // namespace

void AppendEscaped(std::string_view cp437, std::string* out) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    std::string_view reference;
    switch (cp437[i]) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      case '\'':
        reference = "&#39;";
        break;
      default:
        continue;
    }
    AppendAsUtf8(cp437.substr(from, i - from), CodePage::kCp437, out);
    out->append(reference);
    from = i + 1;
  }
  AppendAsUtf8(cp437.substr(from), CodePage::kCp437, out);
}

std::string HtmlPage(const PageData& page) {
  const ReportSwitches& on = page.switches;
  const bool today = on.daily && page.day != nullptr;
  const bool toDate = on.totals && page.history != nullptr;
  const ToDateFigures* figures = page.toDate;
  std::string out;
  // Room for the tables at their most rows and the charts.
  out.reserve((64 << 10) + 6 * kPageRows * 96);
  Put(&out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  Put(&out, "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; ");
  Put(&out, "script-src '");
  Put(&out, kScriptHash);
  Put(&out, "'; base-uri 'none'; form-action 'none'\">\n");
  Put(&out, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Vantomir report");
  if (!page.beginText.empty()) {
    Put(&out, ": ");
    AppendEscaped(TrimBlanks(page.beginText), &out);
  }
  Put(&out, "</title>\n<style>");
  Put(&out, kStyle);
  Put(&out, "</style>\n</head>\n<body>\n<header><h1>Vantomir report</h1>\n");
  for (const std::string* text : {&page.beginText, &page.endText}) {
    if (text->empty()) continue;
    Put(&out, "<p class=\"dates\">");
    AppendEscaped(*text, &out);
    Put(&out, "</p>\n");
  }
  if (toDate) {
    Put(&out, "<p class=\"days\">Total Reporting Days = ");
    PutFigure(&out, "####", figures->reportingDays);
    Put(&out, "</p>\n");
  }
  Put(&out, "</header>\n");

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
  if (dayByDay) links.push_back({"day-by-day", "Day by day"});
  if (!links.empty()) {
    Put(&out, "<nav><ul>");
    for (const Link& link : links) {
      Put(&out, "<li><a href=\"#");
      Put(&out, link.id);
      Put(&out, "\">");
      Put(&out, link.text);
      Put(&out, "</a></li>");
    }
    Put(&out, "</ul></nav>\n");
  }
  Put(&out, "<main>\n");

  if (today) {
    const DayTables& day = *page.day;
    Put(&out, "<section id=\"today\"><h2>Today</h2>\n");
    if (todayEcho) {
      Put(&out, "<h3 id=\"today-echo-mail\">Echo mail</h3><div class=\"pair\">\n");
      PutTodaysEcho(&out, day.echo, page.today->echo, page.todayPart.echo);
      PutBarChart(&out, "The ten busiest echo areas today", {"received", "in"}, {"sent", "out"},
                  page.todayPart.echoBars);
      Put(&out, "</div>\n");
    }
    if (todayLinks) {
      Put(&out, "<h3 id=\"today-links\">Links</h3><div class=\"pair\">\n");
      if (on.outbound) PutTodaysOutbound(&out, day.outbound, page.today->outbound, page.todayPart.outbound);
      if (on.inbound) PutTodaysInbound(&out, day.inbound, page.today->inbound, page.todayPart.inbound);
      PutLinkChart(&out, "The ten busiest links today", page.todayPart.linkBars);
      Put(&out, "</div>\n");
    }
    if (todayEvents) {
      Put(&out, "<h3 id=\"today-events\">Events</h3>\n");
      // The order of the report's boxes.
      const bool shown[4] = {on.errors, on.forward, on.remap, on.areafix};
      const std::string_view ids[4] = {"errors", "forwarding", "remapping", "areafix"};
      const std::string_view titles[4] = {"TODAY'S Error Log Information", "TODAY'S Forwarding Information",
                                          "TODAY'S Remapping Information", "TODAY'S AREAFIX Information"};
      for (std::size_t i = 0; i < 4; ++i) {
        if (shown[i]) PutEvents(&out, ids[i], titles[i], page.events[i]);
      }
    }
    Put(&out, "</section>\n");
  }

  if (toDate) {
    Put(&out, "<section id=\"to-date\"><h2>To date</h2>\n");
    if (dateEcho) {
      Put(&out, "<h3 id=\"to-date-echo-mail\">Echo mail</h3><div class=\"pair\">\n");
      PutToDateEcho(&out, history->echo, *figures->echo, page.toDatePart.echo);
      PutBarChart(&out, "The ten busiest echo areas to date", {"received", "in"}, {"sent", "out"},
                  page.toDatePart.echoBars);
      Put(&out, "</div>\n");
    }
    if (dateLinks) {
      Put(&out, "<h3 id=\"to-date-links\">Links</h3><div class=\"pair\">\n");
      if (dateOutbound) PutToDateOutbound(&out, history->outbound, *figures->outbound, page.toDatePart.outbound);
      if (dateInbound) PutToDateInbound(&out, history->inbound, *figures->inbound, page.toDatePart.inbound);
      PutLinkChart(&out, "The ten busiest links to date", page.toDatePart.linkBars);
      Put(&out, "</div>\n");
    }
    if (dayByDay) PutDayByDay(&out, on, page.days);
    Put(&out, "</section>\n");
  }

  Put(&out, "</main>\n<footer>Written by VANTOMIR ");
  Put(&out, VANTOMIR_VERSION);
  Put(&out,
      " beside KELDO.RPT. The tables are busiest first; with JavaScript, a column heading sorts by its column."
      "</footer>\n<script>");
  Put(&out, kScript);
  Put(&out, "</script>\n</body>\n</html>\n");
  return out;
}

}  // namespace vantomir
