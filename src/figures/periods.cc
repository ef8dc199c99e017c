#include "figures/periods.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/ascii_text.h"
#include "base/failure.h"
#include "history/calendar.h"
#include "history/journal.h"
#include "history/record_files.h"

namespace vantomir {

Period LastDaysPeriod(std::size_t days, float lastDay) {
  return Period{static_cast<float>(static_cast<double>(lastDay) - static_cast<double>(days) + 1), lastDay};
}

std::optional<Period> MonthPeriod(int year, int month) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  const int length = DaysInMonth(year, month);
  try {
    return Period{DayNumber(static_cast<float>(year), static_cast<float>(month), 1),
                  DayNumber(static_cast<float>(year), static_cast<float>(month), static_cast<float>(length))};
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::optional<Period> PeriodBefore(const Period& period, bool month) {
  if (!month) {
    const double days = period.Days();
    return Period{static_cast<float>(period.first - days), static_cast<float>(period.last - days)};
  }
  const std::optional<CalendarDate> first = DateOfDayNumber(period.first);
  if (!first) return std::nullopt;
  return first->month == 1 ? MonthPeriod(first->year - 1, 12) : MonthPeriod(first->year, first->month - 1);
}

bool SeriesReaches(const Period& period, float firstSeriesDay, float lastSeriesDay) {
  return !(period.last < firstSeriesDay || period.first > lastSeriesDay);
}

void PeriodTally::Walked(const SeriesDayView& day) {
  if (firstBlock_) {
    // The first merge of a history finds no history files.
    static const Hash128 kNoHistory = HistoryHash(HistoryFiles{}, PerTable<bool>{});
    wholeBefore_ = !day.lost && day.baseHash == kNoHistory;
    firstBlock_ = false;
  }
  if (std::isnan(day.dayNumber)) {
    wholeBefore_ = false;
    if (day.lost) ++lostUndated_;
  }
  if (!wholeBefore_) {
    for (Table t : kTables) earliest_[t].clear();
    return;
  }
  if (day.lost) {
    lostDated_.push_back(day.dayNumber);
    return;
  }
  for (Table t : kTables) {
    const RecordLayout& layout = *kLayouts[t];
    for (std::size_t at = 0; at + layout.dayLength <= day.rows[t].size(); at += layout.dayLength) {
      const std::string_view key = day.rows[t].substr(at, layout.keyWidth);
      const auto found = earliest_[t].find(key);
      if (found == earliest_[t].end()) {
        earliest_[t].emplace(std::string(key), day.dayNumber);
      } else {
        found->second = std::min(found->second, day.dayNumber);
      }
    }
  }
}

void PeriodTally::Start(const Period& period, float firstSeriesDay, float lastSeriesDay) {
  period_ = period;
  firstSeriesDay_ = firstSeriesDay;
  lastSeriesDay_ = lastSeriesDay;
  if (walker_ != nullptr) {
    wholeBefore_ = walker_->wholeBefore_;
    lostUndated_ = walker_->lostUndated_;
  }
  for (float lost : (walker_ != nullptr ? walker_ : this)->lostDated_) {
    if (lost < period_.first) wholeBefore_ = false;
  }
}

void PeriodTally::AddPeriodDay(const SeriesDayView& day) {
  if (std::isnan(day.dayNumber) || !period_.Holds(day.dayNumber)) return;
  if (day.lost) {
    lostDays_.push_back(day.dayNumber);
    return;
  }
  if (day.events) {
    for (std::size_t k = 0; k < events_.size(); ++k) events_[k] += (*day.events)[k];
    ++countedDays_;
  } else {
    ++uncountedDays_;
  }
  auto each = [&](Table t, auto add) {
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) add(&day.rows[t][at]);
  };
  each(Table::kEcho, [&](const char* r) {
    const EchoFields f = DecodeEcho(r, false);
    Sums& s = sums_[Table::kEcho][std::string(f.tag)];
    s.first += f.received;
    s.second += f.sent;
  });
  each(Table::kInbound, [&](const char* r) {
    const InboundFields f = DecodeInbound(r, false);
    Sums& s = sums_[Table::kInbound][std::string(f.node)];
    s.first += f.packetBytes;
    s.second += f.archiveBytes;
    s.dupes += f.dupes;
  });
  each(Table::kOutbound, [&](const char* r) {
    const OutboundFields f = DecodeOutbound(r, false);
    sums_[Table::kOutbound][std::string(f.node)].first += f.packetBytes;
  });
}

void PeriodTally::AddQuiet(Table table, std::string_view key) {
  ++quietRows_[table];
  std::vector<std::string>& quiet = quiet_[table];
  if (quiet.size() < keptQuiet_) {
    quiet.emplace_back(key);
    if (quiet.size() == keptQuiet_) std::make_heap(quiet.begin(), quiet.end());
  } else if (keptQuiet_ > 0 && key < quiet.front()) {
    // The heap of the first keys: the last of them gives way.
    std::pop_heap(quiet.begin(), quiet.end());
    quiet.back() = key;
    std::push_heap(quiet.begin(), quiet.end());
  }
}

void PeriodTally::AddHistoryRecord(Table table, const char* record) {
  // A key without a zone waits for the zone that joins it.
  if (IsLinkTable(table) && !Links().Take(table, record)) return;
  const HistoryRow row = DecodeHistoryRow(table, record);
  AddHistoryRow(table, row.key, row.firstDay);
}

void PeriodTally::AddHistoryRow(Table table, std::string_view key, std::int16_t firstDay) {
  auto& sums = sums_[table];
  const auto found = sums.find(key);
  if (found == sums.end() || found->second.first + found->second.second == 0) {
    AddQuiet(table, key);
    return;
  }
  found->second.isNew = period_.Holds(firstDay);
}

void PeriodTally::JoinLinks(std::optional<int> zone, const RecordsAgain& again) {
  zone_ = zone;
  linksJoined_ = true;
  for (Table t : kTables) {
    if (!IsLinkTable(t)) continue;
    std::unordered_map<std::string, Sums, KeyHash, std::equal_to<>> joined;
    for (const auto& [key, s] : sums_[t]) {
      const auto [found, added] = joined.try_emplace(std::string(Joined(key).View()), s);
      if (added) continue;
      Sums& sum = found->second;
      sum.first += s.first;
      sum.second += s.second;
      sum.dupes += s.dupes;
      sum.isNew = sum.isNew && s.isNew;
    }
    sums_[t] = std::move(joined);
    std::unordered_map<std::string, float, KeyHash, std::equal_to<>> earliest;
    for (const auto& [key, day] : earliest_[t]) {
      const auto [found, added] = earliest.try_emplace(std::string(Joined(key).View()), day);
      if (!added) found->second = std::min(found->second, day);
    }
    earliest_[t] = std::move(earliest);
    // The history's rows taken so far give way to the joined ones.
    if (!Links().Joins(t)) continue;
    quiet_[t].clear();
    quietRows_[t] = 0;
    for (auto& [key, s] : sums_[t]) s.isNew = false;
    Links().Each(t, zone, again, [&](const LinkRow& link) { AddHistoryLink(t, link); });
  }
}

void PeriodTally::AddHistoryLink(Table table, const LinkRow& link) {
  auto& sums = sums_[table];
  const auto found = sums.find(link.key);
  if (found == sums.end() || found->second.first + found->second.second == 0) {
    AddQuiet(table, link.key);
    return;
  }
  // New when every row joined in it is.
  found->second.isNew = period_.Holds(link.firstDay) && period_.Holds(link.lastFirstDay);
}

bool PeriodTally::IsActive(Table table, std::string_view key) const {
  if (linksJoined_ && IsLinkTable(table)) {
    const LinkKey joined = Joined(key);
    return IsActiveKey(table, joined.View());
  }
  return IsActiveKey(table, key);
}

bool PeriodTally::IsActiveKey(Table table, std::string_view key) const {
  const auto found = sums_[table].find(key);
  return found != sums_[table].end() && found->second.first + found->second.second != 0;
}

HistoryRow DecodeHistoryRow(Table t, const char* r) {
  if (t == Table::kEcho) {
    const EchoFields f = DecodeEcho(r, true);
    return HistoryRow{f.tag, f.received, f.sent, 0, f.firstDay};
  }
  if (t == Table::kInbound) {
    const InboundFields f = DecodeInbound(r, true);
    return HistoryRow{f.node, f.packetBytes, f.archiveBytes, static_cast<double>(f.dupes), f.firstDay};
  }
  const OutboundFields f = DecodeOutbound(r, true);
  return HistoryRow{f.node, f.packetBytes, 0, 0, f.firstDay};
}

namespace {

// Shares of the table's total and averages per reporting day; the rows
// busiest first, of equal traffic in key order, of an equal key too (a
// damaged file's) in the order they came, as BusiestRows ranks them.
void Rank(PeriodTable& table, std::size_t reportingDays) {
  const double total = table.first + table.second;
  for (PeriodRow& row : table.rows) {
    row.share = total > 0 ? row.Amount() / total * 100 : 0;
    row.perDay = reportingDays > 0 ? row.Amount() / static_cast<double>(reportingDays) : 0;
  }
  std::stable_sort(table.rows.begin(), table.rows.end(), [](const PeriodRow& a, const PeriodRow& b) {
    return a.Amount() != b.Amount() ? a.Amount() > b.Amount() : a.key < b.key;
  });
}

// Days as stretches of consecutive numbers.
void AddStretches(std::vector<float> days, MissingDays::Why why, std::vector<MissingDays>* out) {
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  for (std::size_t i = 0; i < days.size();) {
    std::size_t j = i + 1;
    while (j < days.size() && days[j] == days[j - 1] + 1) ++j;
    out->push_back(MissingDays{days[i], days[j - 1], why});
    i = j;
  }
}

}  // namespace

void PeriodTally::KeepQuiet(std::size_t most) { keptQuiet_ = most; }

PeriodFigures PeriodTally::Finish() {
  PeriodFigures f;
  f.period = period_;
  f.lostUndated = lostUndated_;
  f.events = events_;
  f.countedDays = countedDays_;
  f.uncountedDays = uncountedDays_;
  // The days before the series began, then the days that damage lost of
  // those it holds; the days after its last one are not yet in it.
  if (period_.first < firstSeriesDay_) {
    f.missing.push_back(MissingDays{period_.first, std::min(period_.last, static_cast<float>(firstSeriesDay_ - 1)),
                                    MissingDays::Why::kBeforeTheSeries});
  }
  // A day with a lost block is named and is no reporting day, though its
  // other blocks count.
  AddStretches(lostDays_, MissingDays::Why::kLost, &f.missing);
  const double held = std::max(period_.first, firstSeriesDay_);
  const double last = std::min(period_.last, lastSeriesDay_);
  double days = last - held + 1;
  for (const MissingDays& m : f.missing) {
    if (m.why == MissingDays::Why::kLost) days -= static_cast<double>(m.last) - m.first + 1;
  }
  f.reportingDays = days > 0 ? static_cast<std::size_t>(days) : 0;

  const auto& earliest = (walker_ != nullptr ? walker_ : this)->earliest_;
  for (Table t : kTables) {
    PeriodTable& table = f.tables[t];
    for (auto& [key, s] : sums_[t]) {
      // A link's duplicates count in the total even when it sent no bytes.
      table.dupes += s.dupes;
      if (s.first + s.second == 0) continue;
      bool isNew = s.isNew;
      if (wholeBefore_) {
        const auto found = earliest[t].find(key);
        isNew = found == earliest[t].end() || !(found->second < period_.first);
      }
      table.rows.push_back(PeriodRow{key, s.first, s.second, s.dupes, 0, 0, isNew});
      table.first += s.first;
      table.second += s.second;
      table.newRows += isNew;
    }
    Rank(table, f.reportingDays);
    table.quiet = std::move(quiet_[t]);
    table.quietRows = quietRows_[t];
    // A link's key as the joined ones show it, the blanks after it left out.
    if (linksJoined_ && IsLinkTable(t)) {
      for (std::string& key : table.quiet) key.resize(TrimRightBlanks(key).size());
    }
    std::sort(table.quiet.begin(), table.quiet.end());
  }
  return f;
}

PeriodRow RestOf(const PeriodTable& table, std::size_t shown, std::size_t reportingDays) {
  PeriodRow rest;
  for (std::size_t i = shown; i < table.rows.size(); ++i) {
    rest.first += table.rows[i].first;
    rest.second += table.rows[i].second;
    rest.dupes += table.rows[i].dupes;
  }
  if (table.cutRows > 0) {
    rest.first += table.cut.first;
    rest.second += table.cut.second;
    rest.dupes += table.cut.dupes;
  }
  const double total = table.first + table.second;
  rest.share = total > 0 ? rest.Amount() / total * 100 : 0;
  rest.perDay = reportingDays > 0 ? rest.Amount() / static_cast<double>(reportingDays) : 0;
  return rest;
}

}  // namespace vantomir
