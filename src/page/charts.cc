#include "page/charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "history/calendar.h"

namespace vantomir {

namespace {

// The charts are drawn in the page's own pixels across the width there is:
// every x is a percentage of the chart's width, every y and every text's
// size a pixel, so that a narrow screen lays a chart out anew instead of
// shrinking its text.
constexpr double kEdge = 2;  // the margin at each side, in percent of the width

void Percent(PageText& out, double value) {
  out.Coordinate(value);
  out.Put("%");
}

// The legend's swatches and names, in pixels from the left, where they fit
// a phone's width.
void PutLegend(PageText& out, double y, const std::vector<Legend>& items) {
  double x = 8;
  for (const Legend& item : items) {
    out.Put("<rect class=\"swatch ");
    out.Put(item.cls);
    out.Put("\" x=\"");
    out.Coordinate(x);
    out.Put("\" y=\"");
    out.Coordinate(y - 10);
    out.Put("\" width=\"12\" height=\"12\"/><text x=\"");
    out.Coordinate(x + 17);
    out.Put("\" y=\"");
    out.Coordinate(y);
    out.Put("\">");
    out.Put(item.name);
    out.Put("</text>");
    x += 30 + 7.0 * static_cast<double>(item.name.size());
  }
  out.Put("\n");
}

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

// The days between the time axis's ticks: the first step of these that
// leaves at most six between the first day and the last, so that a phone's
// width holds their dates.
double DayStep(double intervals) {
  for (double step : {1.0, 2.0, 5.0, 7.0, 14.0, 15.0, 30.0, 61.0, 91.0, 182.0, 364.0}) {
    if (intervals / step <= 6) return step;
  }
  return std::ceil(intervals / 6 / 364) * 364;
}

// A chart as tall as `height` pixels and as wide as its figure.
void PutChart(PageText& out, std::string_view caption, double height) {
  out.Put("<svg width=\"100%\" height=\"");
  out.Coordinate(height);
  out.Put("\" role=\"img\" aria-label=\"");
  out.Put(caption);
  out.Put("\">\n");
}

// A tooltip: what a mark stands for and its figure.
void PutTip(PageText& out, std::string_view what, double value, std::string_view name) {
  out.Put("<title>");
  out.Escaped(what);
  out.Put(": ");
  out.Number(value);
  out.Put(" ");
  out.Put(name);
  out.Put("</title>");
}

}  // namespace

void PutBarChart(PageText& out, std::string_view caption, Legend first, Legend second, const std::vector<Bar>& bars) {
  out.Put("<figure><figcaption>");
  out.Put(caption);
  out.Put("</figcaption>\n");
  if (bars.empty()) {
    out.Put("<p class=\"none\">No traffic.</p></figure>\n");
    return;
  }
  // Each bar under its key and its sum, so that the longest key and the
  // widest sum fit a phone's width beside each other.
  constexpr double kTop = 30, kRow = 36, kBar = 14;
  double most = 0;
  for (const Bar& bar : bars) most = std::max(most, bar.Sum());
  PutChart(out, caption, kTop + kRow * static_cast<double>(bars.size()));
  PutLegend(out, 18, {first, second});
  double y = kTop;
  for (const Bar& bar : bars) {
    const std::string_view key = KeyField(bar.key, kTagField);
    out.Put("<text class=\"key\" x=\"");
    Percent(out, kEdge);
    out.Put("\" y=\"");
    out.Coordinate(y + 13);
    out.Put("\">");
    out.Escaped(key);
    out.Put("</text><text text-anchor=\"end\" x=\"");
    Percent(out, 100 - kEdge);
    out.Put("\" y=\"");
    out.Coordinate(y + 13);
    out.Put("\">");
    out.Number(bar.Sum());
    out.Put("</text>");
    double x = kEdge;
    for (const auto& [amount, legend] : {std::pair{bar.first, first}, std::pair{bar.second, second}}) {
      const double w = amount / most * (100 - 2 * kEdge);
      if (!(w > 0)) continue;
      out.Put("<rect class=\"");
      out.Put(legend.cls);
      out.Put("\" x=\"");
      Percent(out, x);
      out.Put("\" y=\"");
      out.Coordinate(y + 18);
      out.Put("\" width=\"");
      Percent(out, std::max(w, 0.2));
      out.Put("\" height=\"");
      out.Coordinate(kBar);
      out.Put("\">");
      PutTip(out, key, amount, legend.name);
      out.Put("</rect>");
      x += w;
    }
    out.Put("\n");
    y += kRow;
  }
  out.Put("</svg></figure>\n");
}

void PutLineChart(PageText& out, std::string_view caption, const std::vector<DayTotals>& days, const Period& span,
                  std::initializer_list<Series> lines) {
  constexpr double kTop = 40, kHeight = 160;
  // The lines are drawn in a frame of their own, 1000 wide, stretched to the
  // plot's width with their strokes unscaled.
  constexpr double kFrame = 1000;
  double most = 0;
  for (const DayTotals& day : days) {
    for (const Series& s : lines) most = std::max(most, day.*s.amount);
  }
  auto joined = [&](std::size_t i) {
    return !days[i].missing && !days[i - 1].missing && days[i].dayNumber - days[i - 1].dayNumber <= 1;
  };
  const double step = GridStep(most);
  const double top = step * 4;
  const double first = span.first;
  const double intervals = span.Days() - 1;
  // Where a day lies across the plot, 0 to 1; a span of one day has it in
  // the middle.
  auto across = [&](double dayNumber) { return intervals > 0 ? (dayNumber - first) / intervals : 0.5; };
  auto xOf = [&](double dayNumber) { return kEdge + across(dayNumber) * (100 - 2 * kEdge); };
  auto yOf = [&](double value) { return kTop + kHeight - value / top * kHeight; };
  out.Put("<figure><figcaption>");
  out.Put(caption);
  out.Put("</figcaption>\n");
  PutChart(out, caption, kTop + kHeight + 44);
  std::vector<Legend> legend;
  for (const Series& s : lines) legend.push_back({s.name, s.cls});
  PutLegend(out, 18, legend);
  // The grid's figures stand over their lines, inside the plot.
  for (int g = 0; g <= 4; ++g) {
    const double y = yOf(step * g);
    out.Put(g == 0 ? "<line class=\"axis\" x1=\"" : "<line class=\"grid\" x1=\"");
    Percent(out, kEdge);
    out.Put("\" x2=\"");
    Percent(out, 100 - kEdge);
    out.Put("\" y1=\"");
    out.Coordinate(y);
    out.Put("\" y2=\"");
    out.Coordinate(y);
    out.Put("\"/><text class=\"figure\" x=\"");
    Percent(out, kEdge);
    out.Put("\" dx=\"2\" y=\"");
    out.Coordinate(y - 3);
    out.Put("\">");
    out.Number(step * g);
    out.Put("</text>\n");
  }
  // Ticks at even steps of days from the first, the first among them.
  const double dayStep = intervals > 0 ? DayStep(intervals) : 1;
  const auto ticks = static_cast<int>(std::floor(intervals / dayStep));
  for (int k = 0; k <= ticks; ++k) {
    const double day = first + k * dayStep;
    const double at = xOf(day);
    out.Put("<line class=\"axis\" x1=\"");
    Percent(out, at);
    out.Put("\" x2=\"");
    Percent(out, at);
    out.Put("\" y1=\"");
    out.Coordinate(kTop + kHeight);
    out.Put("\" y2=\"");
    out.Coordinate(kTop + kHeight + 5);
    // A date near an edge goes inward from its tick, so that it stays within
    // the chart.
    out.Put("\"/><text text-anchor=\"");
    out.Put(at < 10 ? "start" : at > 90 ? "end" : "middle");
    out.Put("\" x=\"");
    Percent(out, at);
    out.Put("\" y=\"");
    out.Coordinate(kTop + kHeight + 18);
    out.Put("\">");
    if (const std::optional<CalendarDate> date = DateOfDayNumber(day)) {
      const std::array<char, 10> text = DateText(*date);
      out.Put(std::string_view(text.data() + 5, 5));
    } else {
      out.Number(day);
    }
    out.Put("</text>\n");
  }
  out.Put("<text text-anchor=\"middle\" x=\"50%\" y=\"");
  out.Coordinate(kTop + kHeight + 36);
  out.Put("\">");
  PutDates(out, span);
  out.Put("</text>\n");
  // A line joins days that follow each other; every day has its dot, so that
  // a day alone shows too, and its tooltip.
  out.Put("<svg x=\"");
  Percent(out, kEdge);
  out.Put("\" width=\"");
  Percent(out, 100 - 2 * kEdge);
  out.Put("\" viewBox=\"0 0 ");
  out.Coordinate(kFrame);
  out.Put(" ");
  out.Coordinate(kTop + kHeight + 44);
  out.Put("\" preserveAspectRatio=\"none\">\n");
  for (const Series& s : lines) {
    for (std::size_t from = 0; from < days.size();) {
      std::size_t to = from + 1;
      while (to < days.size() && joined(to)) ++to;
      if (to - from > 1) {
        out.Put("<polyline class=\"");
        out.Put(s.cls);
        out.Put("\" vector-effect=\"non-scaling-stroke\" points=\"");
        for (std::size_t i = from; i < to; ++i) {
          if (i > from) out.Put(" ");
          out.Coordinate(across(days[i].dayNumber) * kFrame);
          out.Put(",");
          out.Coordinate(yOf(days[i].*s.amount));
        }
        out.Put("\"/>\n");
      }
      from = to;
    }
  }
  out.Put("</svg>\n");
  for (const Series& s : lines) {
    for (const DayTotals& day : days) {
      if (day.missing) continue;
      out.Put("<circle r=\"3\" class=\"");
      out.Put(s.cls);
      out.Put("\" cx=\"");
      Percent(out, xOf(day.dayNumber));
      out.Put("\" cy=\"");
      out.Coordinate(yOf(day.*s.amount));
      out.Put("\">");
      PutTip(out, DayText(day.dayNumber), day.*s.amount, s.name);
      out.Put("</circle>");
    }
    out.Put("\n");
  }
  out.Put("</svg></figure>\n");
}

void PutDates(PageText& out, const Period& span) {
  auto put = [&](float day) {
    if (const std::optional<CalendarDate> date = DateOfDayNumber(day)) {
      const std::array<char, 10> text = DateText(*date);
      out.Put(std::string_view(text.data(), text.size()));
    } else {
      out.Put("day ");
      out.Number(day);
    }
  };
  put(span.first);
  if (span.last == span.first) return;
  out.Put(" to ");
  put(span.last);
}

}  // namespace vantomir
