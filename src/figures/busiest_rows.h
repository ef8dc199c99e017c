// A table's rows as the outputs rank them, busiest first (by a PeriodRow's
// Amount), of equal traffic in key order, of which only the first `most` are
// kept: the others are counted and summed as one row, so that a table of
// millions of rows costs the kept ones alone.
//
// The rest's sums are those of adding its rows one by one in rank order, as
// RestOf adds a whole table's. In double precision the order can change a
// sum, unless every value of the rest is a whole number and their
// magnitudes add up to less than 2^53: then every sum on the way is a whole
// number a double holds exactly, in any order. The rows a merge writes are
// such (counts and bytes kept in single precision are whole numbers), and
// their rest is summed as the rows come. Otherwise (a damaged or hand-made
// file) the rest is summed again in rank order, from passes over the same
// rows that each take the next `rowsAPass` of it.
//
// Rows of equal traffic and an equal key, which only a damaged file holds,
// rank in the order they come.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "figures/periods.h"
#include "history/record_files.h"

namespace vantomir {

class BusiestRows {
 public:
  // The longest key: a record's key field.
  static constexpr std::size_t kKeyBytes = kTagWidth;
  // About 9 MiB of rows.
  static constexpr std::size_t kRowsAPass = std::size_t{1} << 17;

  explicit BusiestRows(std::size_t most, std::size_t rowsAPass = kRowsAPass);

  // The rows with traffic (an Amount above 0), in their source's order.
  void Add(std::string_view key, double first, double second, double dupes);
  // Whether the rest needs its rows again: then each is given once more to
  // AddAgain, the same rows in the same order, and this asked again.
  bool AnotherPass();
  void AddAgain(std::string_view key, double first, double second, double dupes);
  // The kept rows, busiest first, with their shares of the table's total
  // (`table`'s first and second, summed by the caller) and their averages
  // per reporting day, and the rest's number and sums, into `table`; once
  // AnotherPass has said no.
  void Finish(PeriodTable* table, std::size_t reportingDays);

 private:
  struct Entry {
    double amount = 0;
    double first = 0;
    double second = 0;
    double dupes = 0;
    std::uint64_t place = 0;  // the row's number in its source's order
    std::array<char, kKeyBytes> key{};
    std::uint8_t keyLength = 0;
    std::string_view Key() const { return {key.data(), keyLength}; }
  };
  static Entry Make(std::string_view key, double first, double second, double dupes, std::uint64_t place);
  // Whether `a` ranks before `b`.
  static bool Before(const Entry& a, const Entry& b);
  void Leave(const Entry& row);
  bool RestIsExact() const;
  void AddToRest(const Entry& row);

  std::size_t most_;
  std::size_t rowsAPass_;
  // A heap whose front is the kept row that ranks last.
  std::vector<Entry> kept_;
  std::uint64_t rows_ = 0;
  std::size_t leftOut_ = 0;
  PeriodRow rest_;
  // Whether the rest's values are whole numbers, and their magnitudes.
  bool whole_ = true;
  std::array<double, 3> magnitudes_{};
  enum class Stage { kTaking, kPassing, kDone } stage_ = Stage::kTaking;
  // In a pass: the last row summed in rank order (the last kept one at
  // first), the rows of the rest summed so far, and a heap of the next
  // ones whose front ranks last.
  std::optional<Entry> after_;
  std::size_t summed_ = 0;
  std::vector<Entry> pass_;
  std::uint64_t again_ = 0;
};

}  // namespace vantomir
