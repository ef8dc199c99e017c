#include "history/merge.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arithmetic.h"
#include "base/failure.h"
#include "tables/tables.h"

namespace vantomir {

namespace {

[[noreturn]] void FailRecord(const RecordLayout& layout, std::size_t record, const char* what) {
  throw Failure{kOverflow, std::string(layout.historyName) + " record " + std::to_string(record) + ": " + what};
}

void AddValues(const RecordLayout& layout, char* history, const char* day, std::size_t record) {
  if (layout.table == Table::kEcho) {
    EchoFields kept = DecodeEcho(history, true);
    const EchoFields add = DecodeEcho(day, false);
    for (auto [sum, more] : {std::pair{&kept.received, add.received}, std::pair{&kept.sent, add.sent}}) {
      *sum = more + *sum;
      if (!std::isfinite(*sum)) FailRecord(layout, record, "the day's count takes it beyond single precision");
    }
    EncodeValues(kept, history, true);
    return;
  }
  // Byte totals are doubles on disk but grow in single-precision steps.
  auto addBytes = [&](double& total, double more) {
    const double sum = more + total;
    if (!FitsSingle(sum)) FailRecord(layout, record, "the day's bytes take it beyond single precision");
    total = static_cast<float>(sum);
  };
  if (layout.table == Table::kOutbound) {
    OutboundFields kept = DecodeOutbound(history, true);
    addBytes(kept.packetBytes, DecodeOutbound(day, false).packetBytes);
    EncodeValues(kept, history, true);
    return;
  }
  InboundFields kept = DecodeInbound(history, true);
  const InboundFields add = DecodeInbound(day, false);
  addBytes(kept.packetBytes, add.packetBytes);
  addBytes(kept.archiveBytes, add.archiveBytes);
  kept.dupes = SaturateInt16(add.dupes + kept.dupes);
  EncodeValues(kept, history, true);
}

}  // namespace

void CheckHistoryRecord(const RecordLayout& layout, const char* r, std::size_t record) {
  bool sound = true;
  if (layout.table == Table::kEcho) {
    const EchoFields f = DecodeEcho(r, true);
    sound = std::isfinite(f.received) && std::isfinite(f.sent);
  } else if (layout.table == Table::kInbound) {
    const InboundFields f = DecodeInbound(r, true);
    sound = FitsSingle(f.packetBytes) && FitsSingle(f.archiveBytes);
  } else {
    sound = FitsSingle(DecodeOutbound(r, true).packetBytes);
  }
  if (!sound) {
    FailRecord(
        layout, record,
        layout.table == Table::kEcho ? "a count beyond single precision" : "a byte count beyond single precision");
  }
}

void CheckHistoryNumbers(const RecordLayout& layout, const std::string& history) {
  const std::size_t records = RecordCount(history.size(), layout.historyLength);
  std::string partial;
  for (std::size_t j = layout.firstData; j <= records; ++j) {
    const char* r;
    if (j * layout.historyLength <= history.size()) {
      r = history.data() + (j - 1) * layout.historyLength;
    } else {
      partial = ReadRecord(history, j, layout.historyLength);
      r = partial.data();
    }
    CheckHistoryRecord(layout, r, j);
  }
}

namespace {

// The day's distinct key fields, each with the first cumulative record that
// holds it (0 while none does). The day is small next to the history, so the
// history is scanned once against this compact table instead of being indexed.
class DayKeys {
 public:
  DayKeys(const std::string& dayRecords, const RecordLayout& layout, std::size_t rows)
      : records_(dayRecords), layout_(layout), firstRecord_(rows + 1, 0) {
    std::size_t size = 64;
    while (size < rows * 2) size *= 2;
    slots_.assign(size, Slot{});
    for (std::size_t i = 1; i <= rows; ++i) {
      const std::string_view key = Key(i);
      const std::uint64_t hash = HashKey(key);
      std::size_t at = Probe(key, hash);
      if (slots_[at].row == 0) slots_[at] = Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(i)};
    }
  }

  std::string_view Key(std::size_t row) const {
    return std::string_view(records_.data() + (row - 1) * layout_.dayLength, layout_.keyWidth);
  }

  // The record slot shared by every day row with this key field, or null.
  std::size_t* Find(std::string_view key) {
    const Slot& slot = slots_[Probe(key, HashKey(key))];
    return slot.row == 0 ? nullptr : &firstRecord_[slot.row];
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t row = 0;  // the first day row with the key; 0: empty
  };

  // The slot holding `key`, or the empty slot where it would go.
  std::size_t Probe(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.row == 0 || (slot.tag == tag && Key(slot.row) == key)) return i;
    }
  }

  const std::string& records_;
  const RecordLayout& layout_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> firstRecord_;
};

}  // namespace

std::string MergeHistoryFile(const RecordLayout& layout, std::string history, const std::string& day,
                             float firstDayNumber) {
  const std::size_t L = layout.historyLength;
  bool lengthZero = history.empty();
  const std::size_t c = RecordCount(day.size(), layout.dayLength);
  // The history file's whole records, in place (ConsolidateHistory reads it
  // with room for the rows to be appended).
  std::string image = std::move(history);
  image.resize(RecordCount(image.size(), L) * L, '\0');
  const std::string dayRecords = WholeRecords(day, layout.dayLength);

  // The first record from the first data record on that holds each day key.
  DayKeys keys(dayRecords, layout, c);
  const std::size_t held = image.size() / L;
  for (std::size_t j = layout.firstData; j <= held; ++j) {
    std::size_t* record = keys.Find(std::string_view(image.data() + (j - 1) * L, layout.keyWidth));
    if (record != nullptr && *record == 0) *record = j;
  }

  std::optional<std::int16_t> stamp;
  for (std::size_t i = 1; i <= c; ++i) {
    const char* row = dayRecords.data() + (i - 1) * layout.dayLength;
    std::size_t* record = keys.Find(keys.Key(i));
    std::size_t target = layout.firstData;
    if (!lengthZero) {
      if (*record != 0) {
        AddValues(layout, &image[(*record - 1) * L], row, *record);
        continue;
      }
      target = image.size() / L + 1;
    }
    if (!stamp) {
      const double number = RoundHalfEven(firstDayNumber);
      if (!(number >= -32768 && number <= 32767)) {
        throw Failure{kOverflow,
                      "the first reporting day's number does not fit a 16-bit firstDay (a date after "
                      "9 October 2082, or a date that is none)"};
      }
      stamp = static_cast<std::int16_t>(number);
    }
    if (image.size() < target * L) image.resize(target * L, '\0');
    char* at = &image[(target - 1) * L];
    std::memcpy(at, row, layout.dayLength);
    PutFirstDay(layout, at, *stamp);
    lengthZero = false;
    // Later rows with the same key find the new record; one that lands
    // before the first data record is never searched again.
    if (target >= layout.firstData) *record = target;
  }
  return image;
}

}  // namespace vantomir
