#include "figures/figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/arithmetic.h"
#include "base/ascii_text.h"
#include "figures/links.h"
#include "history/reload.h"

namespace vantomir {

namespace {

// Adds a row's amount to a box's total, unless it would go beyond single
// precision: then the first such row is kept, with the failure it makes.
class Total {
 public:
  Total(float* sum, std::optional<TotalsOverflow>* overflow, const char* what)
      : sum_(sum), overflow_(overflow), what_(what) {}
  void Add(std::size_t row, float amount) {
    if (overflow_->has_value()) return;
    if (!FitsSingle(static_cast<double>(*sum_) + amount)) {
      *overflow_ = TotalsOverflow{
          row, Failure{kOverflow, std::string("TODAY'S report: ") + what_ + " goes beyond single precision"}};
      return;
    }
    AddToSingle(*sum_, amount);
  }

 private:
  float* sum_;
  std::optional<TotalsOverflow>* overflow_;
  const char* what_;
};

}  // namespace

TodayFigures WorkOutToday(const DayTables& day) {
  TodayFigures f;
  if (day.echo.count != 0) {
    const EchoTable& t = day.echo;
    EchoTodayFigures& e = f.echo;
    e.rows = ShownRows(t);
    Total received(&e.received, &e.overflow, "the echo box's total of messages received");
    Total sent(&e.sent, &e.overflow, "the echo box's total of messages sent");
    for (std::size_t i = 1; i <= *e.rows; ++i) {
      received.Add(i, t.received[i]);
      sent.Add(i, t.sent[i]);
    }
  }
  if (day.outbound.count != 0) {
    const OutboundTable& t = day.outbound;
    OutboundTodayFigures& o = f.outbound;
    o.rows = ShownRows(t);
    Total packets(&o.packets, &o.overflow, "the outbound box's total of bytes");
    for (std::size_t i = 1; i <= *o.rows; ++i) packets.Add(i, t.packetBytes[i]);
  }
  if (day.inbound.count != 0) {
    const InboundTable& t = day.inbound;
    InboundTodayFigures& n = f.inbound;
    n.rows = ShownRows(t);
    Total packets(&n.packets, &n.overflow, "the inbound box's total of packet bytes");
    Total archives(&n.archives, &n.overflow, "the inbound box's total of archive bytes");
    for (std::size_t i = 1; i <= *n.rows; ++i) {
      packets.Add(i, t.packetBytes[i]);
      archives.Add(i, t.archiveBytes[i]);
    }
  }
  return f;
}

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

// Each row's span added to the day sum, then its amounts to the totals, row
// by row; then every row's average of `value(i)`: the order in which the
// report meets them.
template <typename TableType, typename Sums, typename Value>
void SumAndAverage(const TableType& t, float today, std::size_t rows, double* daySum, std::vector<float>* average,
                   Sums sums, Value value) {
  for (std::size_t i = 1; i <= rows; ++i) {
    *daySum = RoundHalfEven(*daySum + DaySpan(today, t.firstDay[i]));
    sums(i);
  }
  average->assign(rows + 1, 0.0f);
  for (std::size_t i = 1; i <= rows; ++i) (*average)[i] = RowAverage(value(i), DaySpan(today, t.firstDay[i]));
}

}  // namespace

ToDateFigures WorkOutToDate(const ReportSwitches& on, const DayTables& history, float todayNumber,
                            float reportingDays) {
  ToDateFigures f;
  f.reportingDays = reportingDays;
  if (on.echo && history.echo.count != 0) {
    const EchoTable& t = history.echo;
    EchoToDateFigures& e = f.echo.emplace();
    e.rows = ShownRows(t);
    SumAndAverage(
        t, todayNumber, e.rows, &e.daySum, &e.average,
        [&](std::size_t i) {
          AddToSingle(e.received, t.received[i]);
          AddToSingle(e.sent, t.sent[i]);
        },
        [&](std::size_t i) { return t.received[i]; });
    e.totalsAverage = TotalsAverage(t.count, e.daySum, e.received);
  }
  if (on.outbound && history.outbound.count != 0) {
    const OutboundTable& t = history.outbound;
    OutboundToDateFigures& o = f.outbound.emplace();
    o.rows = ShownRows(t);
    SumAndAverage(
        t, todayNumber, o.rows, &o.daySum, &o.average, [&](std::size_t i) { AddToSingle(o.packets, t.packetBytes[i]); },
        [&](std::size_t i) { return t.packetBytes[i]; });
    o.totalsAverage = TotalsAverage(t.count, o.daySum, o.packets);
  }
  if (on.inbound && history.inbound.count != 0) {
    const InboundTable& t = history.inbound;
    InboundToDateFigures& n = f.inbound.emplace();
    n.rows = ShownRows(t);
    SumAndAverage(
        t, todayNumber, n.rows, &n.daySum, &n.average,
        [&](std::size_t i) {
          AddToSingle(n.packets, t.packetBytes[i]);
          AddToSingle(n.archives, t.archiveBytes[i]);
        },
        [&](std::size_t i) { return t.packetBytes[i]; });
    n.totalsAverage = TotalsAverage(t.count, n.daySum, n.packets);
  }
  return f;
}

namespace {

// The first `top` of a sequence in the order `before`, without holding the
// rest, so that a table of any size costs the page a few rows. The steps are
// those of libstdc++'s partial_sort over the whole sequence (a heap of the
// first `top`, each later item that comes before its top put in by
// pop_heap, the heap sorted), so that items of equal standing come out in
// the same order as there.
template <typename Item, typename Before>
class Foremost {
 public:
  Foremost(std::size_t top, Before before) : top_(top), before_(before) {}
  void Offer(const Item& item) {
    if (kept_.size() < top_) {
      kept_.push_back(item);
      if (kept_.size() == top_) std::make_heap(kept_.begin(), kept_.end(), before_);
    } else if (top_ > 0 && before_(item, kept_.front())) {
      kept_.push_back(item);
      std::pop_heap(kept_.begin(), kept_.end(), before_);
      kept_.pop_back();
    }
  }
  std::vector<Item> Take() && {
    if (kept_.size() < top_) std::make_heap(kept_.begin(), kept_.end(), before_);
    std::sort_heap(kept_.begin(), kept_.end(), before_);
    return std::move(kept_);
  }

 private:
  std::size_t top_;
  Before before_;
  std::vector<Item> kept_;
};

// The busiest `top` of rows 1 to `rows`, busiest first by `traffic(row)`,
// rows of equal traffic in key order.
template <typename Traffic>
std::vector<std::size_t> BusiestFirst(std::size_t rows, std::size_t top, Traffic traffic) {
  // The traffic worked out once a row, the row number breaking ties.
  using Keyed = std::pair<double, std::size_t>;
  Foremost<Keyed, std::less<Keyed>> busiest(top, std::less<Keyed>());
  for (std::size_t i = 0; i < rows; ++i) busiest.Offer({-traffic(i + 1), i + 1});
  const std::vector<Keyed> keyed = std::move(busiest).Take();
  std::vector<std::size_t> order(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  return order;
}

double EchoTraffic(const EchoTable& t, std::size_t i) { return static_cast<double>(t.received[i]) + t.sent[i]; }
double InboundTraffic(const InboundTable& t, std::size_t i) {
  return static_cast<double>(t.packetBytes[i]) + t.archiveBytes[i];
}

// A bar that may be kept: a view of its key, or a link's joined key held in
// it, so that offering a row costs no allocation.
struct Candidate {
  std::string_view view;
  std::optional<LinkKey> link;
  double first = 0;
  double second = 0;
  std::string_view Key() const { return link ? link->View() : view; }
  double Sum() const { return first + second; }
};

bool Larger(const Candidate& a, const Candidate& b) {
  return a.Sum() != b.Sum() ? a.Sum() > b.Sum() : a.Key() < b.Key();
}

// The ten largest sums, of equal sums the first key first; none without traffic.
class BusiestBars {
 public:
  void Offer(const Candidate& bar) {
    if (bar.Sum() > 0) bars_.Offer(bar);
  }
  std::vector<Bar> Take() && {
    std::vector<Bar> bars;
    for (const Candidate& c : std::move(bars_).Take()) bars.push_back(Bar{std::string(c.Key()), c.first, c.second});
    return bars;
  }

 private:
  Foremost<Candidate, bool (*)(const Candidate&, const Candidate&)> bars_{kBars, Larger};
};

std::vector<Bar> EchoBars(const EchoTable& t) {
  BusiestBars bars;
  for (std::size_t i = 1; i <= ShownRows(t); ++i) bars.Offer(Candidate{t.tag[i], {}, t.received[i], t.sent[i]});
  return std::move(bars).Take();
}

// Rows 1 to `rows` of a table in the order of their nodes, a node being its
// key without the blanks after it: the rows as they stand when that is their
// order already, as the run leaves them (which key order is, unless a key
// holds a control character), else sorted, rows of one node together.
class NodeOrder {
 public:
  NodeOrder(const std::vector<std::string>* keys, std::size_t rows) : keys_(keys), rows_(rows) {
    std::string_view before;
    for (std::size_t i = 1; i <= rows; ++i) {
      const std::string_view node = TrimRightBlanks((*keys)[i]);
      if (node < before) {
        order_.resize(rows);
        for (std::size_t r = 0; r < rows; ++r) order_[r] = r + 1;
        std::stable_sort(order_.begin(), order_.end(), [keys](std::size_t a, std::size_t b) {
          return TrimRightBlanks((*keys)[a]) < TrimRightBlanks((*keys)[b]);
        });
        break;
      }
      before = node;
    }
  }
  std::size_t size() const { return rows_; }
  // The row of place k, from 0.
  std::size_t Row(std::size_t k) const { return order_.empty() ? k + 1 : order_[k]; }
  std::string_view Node(std::size_t k) const { return TrimRightBlanks((*keys_)[Row(k)]); }

 private:
  const std::vector<std::string>* keys_;
  std::size_t rows_;
  std::vector<std::size_t> order_;
};

// The rows of a table in their nodes' order (NodeOrder) of one kind: those
// whose key is an address without a zone, which the zone joins, or all the
// others; each with its joined key, which keeps the order of its kind.
class LinkCursor {
 public:
  LinkCursor(const NodeOrder& order, std::optional<int> zone, bool bare) : order_(order), zone_(zone), bare_(bare) {
    Settle();
  }
  bool Done() const { return k_ >= order_.size(); }
  const LinkKey& Key() const { return key_; }
  std::size_t Row() const { return order_.Row(k_); }
  void Next() {
    ++k_;
    Settle();
  }

 private:
  bool Bare(std::size_t k) const {
    if (!zone_) return false;
    const std::optional<NodeKey> node = ParseNodeKey(order_.Node(k));
    return node && !node->zone;
  }
  void Settle() {
    while (k_ < order_.size() && Bare(k_) != bare_) ++k_;
    if (!Done()) key_ = JoinedLinkKey(order_.Node(k_), zone_);
  }

  const NodeOrder& order_;
  std::optional<int> zone_;
  bool bare_;
  std::size_t k_ = 0;
  LinkKey key_;
};

// A link's bytes in (packets and archives) and out: the two tables joined by
// the link, so that "2:250/1" in one and "2:250/1 " or, in `zone` 2,
// "250/1" in the other are one link, and the rows of one link in a table
// added up; side by side in the links' order.
std::vector<Bar> LinkBars(const InboundTable* in, const OutboundTable* out, std::optional<int> zone) {
  const NodeOrder inRows(in != nullptr ? &in->node : nullptr, in != nullptr ? ShownRows(*in) : 0);
  const NodeOrder outRows(out != nullptr ? &out->node : nullptr, out != nullptr ? ShownRows(*out) : 0);
  // Of each table, its keys with a zone and those without, in order.
  std::array<LinkCursor, 4> cursors = {LinkCursor(inRows, zone, false), LinkCursor(inRows, zone, true),
                                       LinkCursor(outRows, zone, false), LinkCursor(outRows, zone, true)};
  BusiestBars bars;
  for (;;) {
    const LinkCursor* first = nullptr;
    for (const LinkCursor& c : cursors) {
      if (!c.Done() && (first == nullptr || c.Key().View() < first->Key().View())) first = &c;
    }
    if (first == nullptr) break;
    Candidate bar{{}, first->Key(), 0, 0};
    for (std::size_t c = 0; c < cursors.size(); ++c) {
      for (LinkCursor& cursor = cursors[c]; !cursor.Done() && cursor.Key().View() == bar.Key(); cursor.Next()) {
        if (c < 2) {
          bar.first += InboundTraffic(*in, cursor.Row());
        } else {
          bar.second += out->packetBytes[cursor.Row()];
        }
      }
    }
    bars.Offer(bar);
  }
  return std::move(bars).Take();
}

}  // namespace

PagePart WorkOutPagePart(const ReportSwitches& on, const DayTables& tables, std::size_t top, std::optional<int> zone) {
  PagePart part;
  const EchoTable& e = tables.echo;
  const OutboundTable& o = tables.outbound;
  const InboundTable& n = tables.inbound;
  part.echo = BusiestFirst(ShownRows(e), top, [&](std::size_t r) { return EchoTraffic(e, r); });
  part.outbound = BusiestFirst(ShownRows(o), top, [&](std::size_t r) { return static_cast<double>(o.packetBytes[r]); });
  part.inbound = BusiestFirst(ShownRows(n), top, [&](std::size_t r) { return InboundTraffic(n, r); });
  part.echoBars = EchoBars(e);
  part.linkBars = LinkBars(on.inbound ? &n : nullptr, on.outbound ? &o : nullptr, zone);
  return part;
}

namespace {

// The blocks of the days that `within` takes, summed by day, in day order.
template <typename Within>
std::vector<DayTotals> SumByDay(const std::vector<DayTotals>& blocks, Within within) {
  std::map<float, DayTotals> byDay;
  for (const DayTotals& block : blocks) {
    if (std::isnan(block.dayNumber) || !within(block.dayNumber)) continue;
    DayTotals& day = byDay[block.dayNumber];
    day.dayNumber = block.dayNumber;
    day.missing = day.missing || block.missing;
    day.echoIn += block.echoIn;
    day.echoOut += block.echoOut;
    day.packetBytesIn += block.packetBytesIn;
    day.archiveBytesIn += block.archiveBytesIn;
    day.bytesOut += block.bytesOut;
    day.dupes += block.dupes;
  }
  // What a missing day's other blocks hold is not the day's traffic.
  std::vector<DayTotals> days;
  days.reserve(byDay.size());
  for (const auto& [number, day] : byDay) {
    days.push_back(day.missing ? DayTotals{.dayNumber = number, .missing = true} : day);
  }
  return days;
}

}  // namespace

std::vector<DayTotals> LastDays(const std::vector<DayTotals>& blocks, std::size_t days) {
  // The latest day first, so that only the days within reach are gathered.
  std::optional<float> latest;
  for (const DayTotals& block : blocks) {
    if (!std::isnan(block.dayNumber) && (!latest || block.dayNumber > *latest)) latest = block.dayNumber;
  }
  if (!latest) return {};
  const double first = static_cast<double>(*latest) - static_cast<double>(days);
  return SumByDay(blocks, [&](float day) { return day > first; });
}

std::vector<DayTotals> DaysWithin(const std::vector<DayTotals>& blocks, const Period& period) {
  return SumByDay(blocks, [&](float day) { return period.Holds(day); });
}

PeriodBars WorkOutPeriodBars(const PeriodFigures& figures) {
  PeriodBars bars;
  BusiestBars echo;
  for (const PeriodRow& row : figures.tables[Table::kEcho].rows) {
    echo.Offer(Candidate{row.key, {}, row.first, row.second});
  }
  bars.echo = std::move(echo).Take();
  // The period's rows are held whole already, their links joined: the two
  // tables joined through a map.
  std::map<std::string_view, Candidate> links;
  for (const PeriodRow& row : figures.tables[Table::kInbound].rows) {
    const std::string_view key = TrimRightBlanks(row.key);
    links.try_emplace(key, Candidate{key, {}, 0, 0}).first->second.first += row.Amount();
  }
  for (const PeriodRow& row : figures.tables[Table::kOutbound].rows) {
    const std::string_view key = TrimRightBlanks(row.key);
    links.try_emplace(key, Candidate{key, {}, 0, 0}).first->second.second += row.Amount();
  }
  BusiestBars busiest;
  for (const auto& [node, bar] : links) busiest.Offer(bar);
  bars.links = std::move(busiest).Take();
  return bars;
}

std::optional<CalendarDate> ExportSummary::DateOf(double number) const {
  if (firstDate && number == static_cast<double>(firstDayNumber)) return firstDate;
  return DateOfDayNumber(number);
}

ExportSummary WorkOutExportSummary(const FirstReportingDay& first, float lastDayNumber) {
  ExportSummary s;
  s.firstDayNumber = first.dayNumber;
  if (IsCalendarDate(first.year, first.month, first.day)) {
    s.firstDate = CalendarDate{static_cast<int>(first.year), first.month, first.day};
  }
  if (!std::isfinite(lastDayNumber)) return s;
  s.lastDay = lastDayNumber;
  try {
    s.reportingDays = ReportingDays(lastDayNumber, first.dayNumber);
  } catch (const Failure&) {
  }
  return s;
}

std::optional<float> RowAveragePerDay(double value, std::int16_t firstDay, std::optional<float> lastDay) {
  if (!lastDay) return std::nullopt;
  try {
    return RowAverage(ToSingle(value), DaySpan(*lastDay, firstDay));
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace vantomir
