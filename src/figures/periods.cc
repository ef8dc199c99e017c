#include "figures/periods.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/failure.h"
#include "history/calendar.h"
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

bool SeriesReaches(const Period& period, float firstSeriesDay, float lastSeriesDay) {
  return !(period.last < firstSeriesDay || period.first > lastSeriesDay);
}

PeriodTally::PeriodTally(const Period& period, float firstSeriesDay, float lastSeriesDay)
    : period_(period), firstSeriesDay_(firstSeriesDay), lastSeriesDay_(lastSeriesDay) {}

void PeriodTally::Add(const SeriesDay& day) {
  SeriesDayView view{day.dayNumber, day.lost, {}};
  for (Table t : kTables) view.rows[t] = day.rows[t];
  Add(view);
}

void PeriodTally::Add(const SeriesDayView& day) {
  if (std::isnan(day.dayNumber)) {
    if (day.lost) ++lostUndated_;
    return;
  }
  if (!period_.Holds(day.dayNumber)) return;
  if (day.lost) {
    lostDays_.push_back(day.dayNumber);
    return;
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

void PeriodTally::AddHistoryRow(Table table, std::string_view key, std::int16_t firstDay) {
  auto& sums = sums_[table];
  const auto found = sums.find(std::string(key));
  if (found == sums.end() || found->second.first + found->second.second == 0) {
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
    return;
  }
  found->second.inHistory = true;
  found->second.isNew = period_.Holds(firstDay);
}

void PeriodTally::AddHistory(const HistoryFiles& files) {
  for (Table t : kTables) {
    const RecordLayout& layout = *kLayouts[t];
    const std::string& image = files[t];
    const std::size_t records = RecordCount(image.size(), layout.historyLength);
    std::string partial;
    for (std::size_t n = layout.firstData; n <= records; ++n) {
      const char* r = image.data() + (n - 1) * layout.historyLength;
      if (n * layout.historyLength > image.size()) {
        partial = ReadRecord(image, n, layout.historyLength);
        r = partial.data();
      }
      switch (t) {
        case Table::kEcho: {
          const EchoFields f = DecodeEcho(r, true);
          AddHistoryRow(t, f.tag, f.firstDay);
          break;
        }
        case Table::kInbound: {
          const InboundFields f = DecodeInbound(r, true);
          AddHistoryRow(t, f.node, f.firstDay);
          break;
        }
        case Table::kOutbound: {
          const OutboundFields f = DecodeOutbound(r, true);
          AddHistoryRow(t, f.node, f.firstDay);
          break;
        }
      }
    }
  }
}

void PeriodTally::KeepQuiet(std::size_t most) { keptQuiet_ = most; }

namespace {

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

PeriodFigures PeriodTally::Finish() {
  PeriodFigures f;
  f.period = period_;
  f.lostUndated = lostUndated_;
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

  for (Table t : kTables) {
    PeriodTable& table = f.tables[t];
    for (auto& [key, s] : sums_[t]) {
      if (s.first + s.second == 0) continue;
      table.rows.push_back(PeriodRow{key, s.first, s.second, s.dupes, 0, 0, s.isNew});
      table.first += s.first;
      table.second += s.second;
      table.dupes += s.dupes;
      table.newRows += s.isNew;
    }
    const double total = table.first + table.second;
    for (PeriodRow& row : table.rows) {
      row.share = total > 0 ? row.Amount() / total * 100 : 0;
      row.perDay = f.reportingDays > 0 ? row.Amount() / static_cast<double>(f.reportingDays) : 0;
    }
    std::sort(table.rows.begin(), table.rows.end(), [](const PeriodRow& a, const PeriodRow& b) {
      return a.Amount() != b.Amount() ? a.Amount() > b.Amount() : a.key < b.key;
    });
    table.quiet = std::move(quiet_[t]);
    std::sort(table.quiet.begin(), table.quiet.end());
    table.quietRows = quietRows_[t];
  }
  return f;
}

}  // namespace vantomir
