#include "figures/busiest_rows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vantomir {

namespace {

// Whole numbers below this add up exactly in a double, in any order.
constexpr double kExactBelow = 9007199254740992.0;  // 2^53

}  // namespace

BusiestRows::BusiestRows(std::size_t most, std::size_t rowsAPass)
    : most_(most), rowsAPass_(std::max<std::size_t>(rowsAPass, 1)) {}

BusiestRows::Entry BusiestRows::Make(std::string_view key, double first, double second, double dupes,
                                     std::uint64_t place) {
  if (key.size() > kKeyBytes) throw std::length_error("BusiestRows: a key longer than a key field");
  Entry e;
  e.amount = PeriodRow{{}, first, second}.Amount();
  e.first = first;
  e.second = second;
  e.dupes = dupes;
  e.place = place;
  std::copy(key.begin(), key.end(), e.key.begin());
  e.keyLength = static_cast<std::uint8_t>(key.size());
  return e;
}

bool BusiestRows::Before(const Entry& a, const Entry& b) {
  if (a.amount != b.amount) return a.amount > b.amount;
  const int keys = a.Key().compare(b.Key());
  return keys != 0 ? keys < 0 : a.place < b.place;
}

void BusiestRows::AddToRest(const Entry& row) {
  rest_.first += row.first;
  rest_.second += row.second;
  rest_.dupes += row.dupes;
}

void BusiestRows::Leave(const Entry& row) {
  ++leftOut_;
  AddToRest(row);
  const std::array<double, 3> values = {row.first, row.second, row.dupes};
  for (std::size_t i = 0; i < values.size(); ++i) {
    whole_ = whole_ && std::trunc(values[i]) == values[i];
    magnitudes_[i] += std::fabs(values[i]);
  }
}

bool BusiestRows::RestIsExact() const {
  // A magnitude's sum rounds to 2^53 or more once the true one reaches it.
  return whole_ && std::all_of(magnitudes_.begin(), magnitudes_.end(), [](double m) { return m < kExactBelow; });
}

void BusiestRows::Add(std::string_view key, double first, double second, double dupes) {
  const Entry row = Make(key, first, second, dupes, rows_++);
  if (kept_.size() < most_) {
    kept_.push_back(row);
    std::push_heap(kept_.begin(), kept_.end(), Before);
  } else if (!kept_.empty() && Before(row, kept_.front())) {
    std::pop_heap(kept_.begin(), kept_.end(), Before);
    Leave(kept_.back());
    kept_.back() = row;
    std::push_heap(kept_.begin(), kept_.end(), Before);
  } else {
    Leave(row);
  }
}

bool BusiestRows::AnotherPass() {
  if (stage_ == Stage::kDone) return false;
  if (stage_ == Stage::kTaking) {
    if (leftOut_ == 0 || RestIsExact()) {
      stage_ = Stage::kDone;
      return false;
    }
    // Every row of the rest ranks after the last kept one.
    stage_ = Stage::kPassing;
    rest_ = PeriodRow{};
    if (!kept_.empty()) after_ = kept_.front();
  } else {
    std::sort_heap(pass_.begin(), pass_.end(), Before);
    for (const Entry& row : pass_) AddToRest(row);
    summed_ += pass_.size();
    // A pass that found none ends it too, should the rows given have changed.
    if (summed_ >= leftOut_ || pass_.empty()) {
      stage_ = Stage::kDone;
      pass_ = {};
      return false;
    }
    after_ = pass_.back();
    pass_.clear();
  }
  pass_.reserve(std::min(rowsAPass_, leftOut_ - summed_));
  again_ = 0;
  return true;
}

void BusiestRows::AddAgain(std::string_view key, double first, double second, double dupes) {
  const std::uint64_t place = again_++;
  if (stage_ != Stage::kPassing) return;
  // Kept, or summed in an earlier pass.
  const double amount = PeriodRow{{}, first, second}.Amount();
  if (after_ && amount > after_->amount) return;
  const Entry row = Make(key, first, second, dupes, place);
  if (after_ && !Before(*after_, row)) return;
  if (pass_.size() < rowsAPass_) {
    pass_.push_back(row);
    std::push_heap(pass_.begin(), pass_.end(), Before);
  } else if (Before(row, pass_.front())) {
    std::pop_heap(pass_.begin(), pass_.end(), Before);
    pass_.back() = row;
    std::push_heap(pass_.begin(), pass_.end(), Before);
  }
}

void BusiestRows::Finish(PeriodTable* table, std::size_t reportingDays) {
  if (stage_ == Stage::kPassing || (stage_ == Stage::kTaking && leftOut_ > 0 && !RestIsExact())) {
    throw std::logic_error("BusiestRows: finished before the passes its rest needs");
  }
  std::sort_heap(kept_.begin(), kept_.end(), Before);
  const double total = table->first + table->second;
  table->rows.clear();
  table->rows.reserve(kept_.size());
  for (const Entry& e : kept_) {
    PeriodRow& row = table->rows.emplace_back(PeriodRow{std::string(e.Key()), e.first, e.second, e.dupes});
    row.share = total > 0 ? row.Amount() / total * 100 : 0;
    row.perDay = reportingDays > 0 ? row.Amount() / static_cast<double>(reportingDays) : 0;
  }
  kept_ = {};
  table->cutRows = leftOut_;
  table->cut = PeriodRow{{}, rest_.first, rest_.second, rest_.dupes};
}

}  // namespace vantomir
