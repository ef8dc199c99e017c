#include "page/charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "history/calendar.h"

namespace vantomir {

namespace {

void PutLegend(PageText& out, double x, double y, const std::vector<Legend>& items) {
  for (const Legend& item : items) {
    out.Put("<rect x=\"");
    out.Coordinate(x);
    out.Put("\" y=\"");
    out.Coordinate(y - 10);
    out.Put("\" width=\"12\" height=\"12\" class=\"");
    out.Put(item.cls);
    out.Put("\"/><text x=\"");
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

// The chart's own coordinates, which the page scales to its width.
void PutViewBox(PageText& out, double width, double height) {
  out.Put("<svg viewBox=\"0 0 ");
  out.Coordinate(width);
  out.Put(" ");
  out.Coordinate(height);
  out.Put("\" role=\"img\">\n");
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
  constexpr double kLabel = 200, kBarsWidth = 260, kWidth = kLabel + kBarsWidth + 110, kRow = 22, kTop = 30;
  const double height = kTop + kRow * static_cast<double>(bars.size()) + 8;
  double most = 0;
  for (const Bar& bar : bars) most = std::max(most, bar.Sum());
  PutViewBox(out, kWidth, height);
  PutLegend(out, kLabel, 18, {first, second});
  double y = kTop;
  for (const Bar& bar : bars) {
    out.Put("<text class=\"key\" text-anchor=\"end\" x=\"");
    out.Coordinate(kLabel - 8);
    out.Put("\" y=\"");
    out.Coordinate(y + 15);
    out.Put("\">");
    out.Escaped(KeyField(bar.key, kTagField));
    out.Put("</text>");
    double x = kLabel;
    for (const auto& [amount, cls] : {std::pair{bar.first, first.cls}, std::pair{bar.second, second.cls}}) {
      const double w = amount / most * kBarsWidth;
      if (!(w > 0)) continue;
      out.Put("<rect x=\"");
      out.Coordinate(x);
      out.Put("\" y=\"");
      out.Coordinate(y + 3);
      out.Put("\" width=\"");
      out.Coordinate(std::max(w, 1.0));
      out.Put("\" height=\"15\" class=\"");
      out.Put(cls);
      out.Put("\"/>");
      x += w;
    }
    out.Put("<text x=\"");
    out.Coordinate(x + 6);
    out.Put("\" y=\"");
    out.Coordinate(y + 15);
    out.Put("\">");
    out.Number(bar.Sum());
    out.Put("</text>\n");
    y += kRow;
  }
  out.Put("</svg></figure>\n");
}

void PutLineChart(PageText& out, std::string_view caption, const std::vector<DayTotals>& days, const Period& span,
                  std::initializer_list<Series> lines) {
  constexpr double kLeft = 110, kPlot = 520, kTop = 34, kHeight = 160, kWidth = kLeft + kPlot + 24;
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
  // A span of one day has it in the middle.
  auto xOf = [&](double dayNumber) {
    return intervals > 0 ? kLeft + (dayNumber - first) * kPlot / intervals : kLeft + kPlot / 2;
  };
  auto yOf = [&](double value) { return kTop + kHeight - value / top * kHeight; };
  out.Put("<figure><figcaption>");
  out.Put(caption);
  out.Put("</figcaption>\n");
  PutViewBox(out, kWidth, kTop + kHeight + 40);
  std::vector<Legend> legend;
  for (const Series& s : lines) legend.push_back({s.name, s.cls});
  PutLegend(out, kLeft, 18, legend);
  for (int g = 0; g <= 4; ++g) {
    const double y = yOf(step * g);
    out.Put(g == 0 ? "<line class=\"axis\" x1=\"" : "<line class=\"grid\" x1=\"");
    out.Coordinate(kLeft);
    out.Put("\" x2=\"");
    out.Coordinate(kLeft + kPlot);
    out.Put("\" y1=\"");
    out.Coordinate(y);
    out.Put("\" y2=\"");
    out.Coordinate(y);
    out.Put("\"/><text text-anchor=\"end\" x=\"");
    out.Coordinate(kLeft - 6);
    out.Put("\" y=\"");
    out.Coordinate(y + 4);
    out.Put("\">");
    out.Number(step * g);
    out.Put("</text>\n");
  }
  // Up to six steps of whole days, the first and the last day among them.
  const int steps = static_cast<int>(std::min(intervals, 6.0));
  for (int k = 0; k <= steps; ++k) {
    const double day = steps > 0 ? first + std::round(k * intervals / steps) : first;
    const double at = xOf(day);
    out.Put("<line class=\"axis\" x1=\"");
    out.Coordinate(at);
    out.Put("\" x2=\"");
    out.Coordinate(at);
    out.Put("\" y1=\"");
    out.Coordinate(kTop + kHeight);
    out.Put("\" y2=\"");
    out.Coordinate(kTop + kHeight + 5);
    out.Put("\"/><text text-anchor=\"middle\" x=\"");
    out.Coordinate(at);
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
  out.Put("<text text-anchor=\"middle\" x=\"");
  out.Coordinate(kLeft + kPlot / 2);
  out.Put("\" y=\"");
  out.Coordinate(kTop + kHeight + 34);
  out.Put("\">");
  PutDates(out, span);
  out.Put("</text>\n");
  // A line joins days that follow each other; every day has its dot, so that
  // a day alone shows too.
  for (const Series& s : lines) {
    for (std::size_t from = 0; from < days.size();) {
      std::size_t to = from + 1;
      while (to < days.size() && joined(to)) ++to;
      if (to - from > 1) {
        out.Put("<polyline class=\"");
        out.Put(s.cls);
        out.Put("\" points=\"");
        for (std::size_t i = from; i < to; ++i) {
          if (i > from) out.Put(" ");
          out.Coordinate(xOf(days[i].dayNumber));
          out.Put(",");
          out.Coordinate(yOf(days[i].*s.amount));
        }
        out.Put("\"/>\n");
      }
      from = to;
    }
    for (const DayTotals& day : days) {
      if (day.missing) continue;
      out.Put("<circle r=\"2.5\" class=\"");
      out.Put(s.cls);
      out.Put("\" cx=\"");
      out.Coordinate(xOf(day.dayNumber));
      out.Put("\" cy=\"");
      out.Coordinate(yOf(day.*s.amount));
      out.Put("\"/>");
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
