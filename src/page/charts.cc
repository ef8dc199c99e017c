#include "page/charts.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

}  // namespace

void PutBarChart(PageText& out, std::string_view caption, Legend first, Legend second, const std::vector<Bar>& bars) {
  out.Put("<figure><figcaption>");
  out.Put(caption);
  out.Put("</figcaption>\n");
  if (bars.empty()) {
    out.Put("<p class=\"none\">No traffic.</p></figure>\n");
    return;
  }
  constexpr double kLabel = 200, kBarsWidth = 300, kWidth = kLabel + kBarsWidth + 110, kRow = 22, kTop = 30;
  const double height = kTop + kRow * static_cast<double>(bars.size()) + 8;
  double most = 0;
  for (const Bar& bar : bars) most = std::max(most, bar.Sum());
  out.Put("<svg width=\"");
  out.Coordinate(kWidth);
  out.Put("\" height=\"");
  out.Coordinate(height);
  out.Put("\" role=\"img\">\n");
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

void PutLineChart(PageText& out, std::string_view caption, const std::vector<DayTotals>& days,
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
  out.Put("<figure><figcaption>");
  out.Put(caption);
  out.Put("</figcaption>\n<svg width=\"");
  out.Coordinate(kWidth);
  out.Put("\" height=\"");
  out.Coordinate(kTop + kHeight + 40);
  out.Put("\" role=\"img\">\n");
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
  for (const auto& [before, label] : {std::pair{89, "-89"}, {60, "-60"}, {30, "-30"}, {0, "latest"}}) {
    const double at = xOf(last - static_cast<float>(before));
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
    out.Put(label);
    out.Put("</text>\n");
  }
  out.Put("<text text-anchor=\"middle\" x=\"");
  out.Coordinate(kLeft + kPlot / 2);
  out.Put("\" y=\"");
  out.Coordinate(kTop + kHeight + 34);
  out.Put("\">days before the latest day of the series</text>\n");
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

}  // namespace vantomir
