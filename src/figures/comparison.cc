#include "figures/comparison.h"

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vantomir {

void RankAgainst(PeriodFigures* now, const PeriodFigures& before) {
  for (Table t : kTables) {
    std::unordered_map<std::string_view, std::size_t> ranks;
    const std::vector<PeriodRow>& rows = before.tables[t].rows;
    for (std::size_t i = 0; i < rows.size(); ++i) ranks.try_emplace(rows[i].key, i + 1);
    for (PeriodRow& row : now->tables[t].rows) {
      const auto found = ranks.find(row.key);
      row.rankBefore = found == ranks.end() ? 0 : found->second;
    }
  }
}

Comparison CompareWith(PeriodFigures* now, PeriodTally& before) {
  Comparison comparison{before.period(), before.Finish()};
  RankAgainst(now, comparison.figures);
  return comparison;
}

KeyFigures KeyFiguresOf(const PeriodFigures& f) {
  const PeriodTable& echo = f.tables[Table::kEcho];
  const PeriodTable& in = f.tables[Table::kInbound];
  const PeriodTable& out = f.tables[Table::kOutbound];
  KeyFigures k;
  k.messagesIn = echo.first;
  k.messagesOut = echo.second;
  k.areas = static_cast<double>(echo.Rows());
  k.linksIn = static_cast<double>(in.Rows());
  k.linksOut = static_cast<double>(out.Rows());
  k.packetBytes = in.first;
  k.archiveBytes = in.second;
  k.dupes = in.dupes;
  k.bytesOut = out.first;
  return k;
}

Change ChangeOf(double now, double before) {
  if (now == before) return Change{};
  if (before == 0) return Change{Change::Way::kNew, 0};
  const double percent = std::fabs(now - before) / std::fabs(before) * 100;
  return Change{now > before ? Change::Way::kUp : Change::Way::kDown, percent};
}

HeadFigures WorkOutHead(std::string name, const PeriodFigures& now, const std::optional<Comparison>& before) {
  HeadFigures head;
  head.name = std::move(name);
  head.period = now.period;
  head.now = KeyFiguresOf(now);
  if (before) {
    head.before = before->period;
    head.beforeDays = before->figures.reportingDays;
    head.then = KeyFiguresOf(before->figures);
  }
  return head;
}

}  // namespace vantomir
