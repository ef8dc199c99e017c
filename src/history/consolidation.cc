#include "history/consolidation.h"

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "log/arithmetic.h"
#include "log/tables.h"
#include "platform/background_task.h"
#include "platform/failure.h"

namespace vantomir {

namespace {

void AddValues(const RecordLayout& layout, char* kept, const char* day) {
  if (&layout == &kEchoFiles) {
    for (std::size_t at : {kEchoReceived, kEchoSent}) {
      float sum = GetSingle(day + at) + GetSingle(kept + at);
      if (!std::isfinite(sum)) throw Failure{kOverflow};
      PutSingle(kept + at, sum);
    }
    return;
  }
  // Byte totals are doubles on disk but grow in single-precision steps.
  auto addBytes = [&](std::size_t at) { PutDouble(kept + at, ToSingle(GetDouble(day + at) + GetDouble(kept + at))); };
  if (&layout == &kOutboundFiles) {
    addBytes(kOutboundPackets);
    return;
  }
  addBytes(kInboundPackets);
  addBytes(kInboundArchives);
  const int dupes = GetInt16(day + kInboundDupes) + GetInt16(kept + kInboundDupes);
  PutInt16(kept + kInboundDupes, SaturateInt16(dupes));
}

const RecordLayout* const kLayouts[3] = {&kEchoFiles, &kInboundFiles, &kOutboundFiles};

constexpr std::size_t kMergeOnThreadBytes = 1 << 20;
constexpr std::size_t kRoomForNewRows = 256 << 10;

// Waits for all three and throws the first failure among them, in file order.
void FinishInOrder(BackgroundTask (&tasks)[3]) {
  std::exception_ptr failure;
  for (BackgroundTask& task : tasks) {
    try {
      task.Finish();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Writes each new version in full beside its kept file and flushes them all;
// then, on the run's word, renames them over the kept files and flushes the
// directory. On a failure, or when the run gives up, the versions not yet
// renamed are removed.
void ReplaceKeptFiles(FileSystem& files, const std::array<std::string, 3>& images, const std::array<bool, 3>& rewrite,
                      ConsolidationWork& work) {
  Replacement pending[3];
  std::size_t renamed = 0;
  try {
    // All are written before the first flush, so that the three flushes go
    // to the disk together.
    for (int i = 0; i < 3; ++i) {
      if (rewrite[i]) pending[i] = BeginReplacement(files, kLayouts[i]->keptName, images[i]);
    }
    for (Replacement& p : pending) {
      if (!p.temp.empty()) FinishReplacement(files, p);
    }
    if (!work.WaitForWord()) {
      for (const Replacement& p : pending) {
        if (!p.temp.empty()) DiscardReplacement(files, p.temp);
      }
      return;
    }
    for (; renamed < 3; ++renamed) {
      if (!pending[renamed].temp.empty()) files.Rename(pending[renamed].temp, kLayouts[renamed]->keptName);
    }
  } catch (...) {
    for (std::size_t i = renamed; i < 3; ++i) {
      if (!pending[i].temp.empty()) DiscardReplacement(files, pending[i].temp, pending[i].file);
    }
    throw;
  }
  files.SyncDirectory();
}

}  // namespace

void CheckKeptNumbers(const RecordLayout& layout, const std::string& kept) {
  const std::size_t records = RecordCount(kept.size(), layout.keptLength);
  std::string partial;
  for (std::size_t j = layout.firstData; j <= records; ++j) {
    const char* r;
    if (j * layout.keptLength <= kept.size()) {
      r = kept.data() + (j - 1) * layout.keptLength;
    } else {
      partial = ReadRecord(kept, j, layout.keptLength);
      r = partial.data();
    }
    bool sound = true;
    if (&layout == &kEchoFiles) {
      sound = std::isfinite(GetSingle(r + kEchoReceived)) && std::isfinite(GetSingle(r + kEchoSent));
    } else if (&layout == &kInboundFiles) {
      sound = FitsSingle(GetDouble(r + kInboundPackets)) && FitsSingle(GetDouble(r + kInboundArchives));
    } else {
      sound = FitsSingle(GetDouble(r + kOutboundPackets));
    }
    if (!sound) throw Failure{kOverflow};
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

std::string MergeKeptFile(const RecordLayout& layout, std::string kept, const std::string& day, float firstDayNumber) {
  const std::size_t L = layout.keptLength;
  bool lengthZero = kept.empty();
  const std::size_t c = RecordCount(day.size(), layout.dayLength);
  // The kept file's whole records, in place (ConsolidateHistory reads it
  // with room for the rows to be appended).
  std::string image = std::move(kept);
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
        AddValues(layout, &image[(*record - 1) * L], row);
        continue;
      }
      target = image.size() / L + 1;
    }
    if (!stamp) stamp = ToInt16(firstDayNumber);
    if (image.size() < target * L) image.resize(target * L, '\0');
    char* at = &image[(target - 1) * L];
    std::memcpy(at, row, layout.dayLength);
    PutInt16(at + layout.dayLength, *stamp);
    lengthZero = false;
    // Later rows with the same key find the new record; one that lands
    // before the first data record is never searched again.
    if (target >= layout.firstData) *record = target;
  }
  return image;
}

void ConsolidateHistory(RunState& run) {
  const RecordLayout* const* layouts = kLayouts;
  ConsolidationWork& work = run.consolidation;
  // A leftover of a killed run goes first.
  for (const RecordLayout* layout : kLayouts) RemoveIfPresent(run.files, std::string(layout->keptName) + ".tmp");

  // Everything is worked out before the first file is written. The failures
  // go on in the order of a file at a time: every read, then every check,
  // then every merge.
  std::string kept[3];
  bool present[3];
  bool large[3];
  {
    // The kept files are read and checked while the log is, each checked
    // while the next one is read.
    BackgroundTask check[3];
    for (int i = 0; i < 3; ++i) {
      // With room for a day's new rows, as the day is not known yet; a larger
      // day moves the image once.
      present[i] = ReadFileIfPresent(run.files, layouts[i]->keptName, &kept[i], std::numeric_limits<std::size_t>::max(),
                                     kRoomForNewRows);
      // A thread costs more than a small file's work.
      large[i] = kept[i].size() >= kMergeOnThreadBytes;
      check[i].Start([&, i] { CheckKeptNumbers(*layouts[i], kept[i]); }, large[i]);
    }
    FinishInOrder(check);
  }

  if (!work.WaitForDay()) return;
  // A kept file is rewritten when its day has rows, and created empty when
  // missing.
  const std::array<std::string, 3>& day = run.dayImages;
  std::string merged[3];
  std::array<bool, 3> rewrite;
  {
    BackgroundTask merge[3];
    for (int i = 0; i < 3; ++i) {
      const std::size_t dayRows = RecordCount(day[i].size(), layouts[i]->dayLength);
      rewrite[i] = dayRows >= 1 || !present[i];
      auto mergeOne = [&, i, dayRows] {
        if (dayRows == 0) {
          merged[i] = std::move(kept[i]);
          return;
        }
        // With room for every day row to be appended in place (and a
        // partial record made whole).
        kept[i].reserve(kept[i].size() + (dayRows + 2) * layouts[i]->keptLength);
        merged[i] = MergeKeptFile(*layouts[i], std::move(kept[i]), day[i], run.firstDayNumber);
      };
      merge[i].Start(mergeOne, large[i]);
    }
    FinishInOrder(merge);
  }

  for (int i = 0; i < 3; ++i) run.keptImages[i] = std::move(merged[i]);
  work.MergeDone(nullptr);
  if (rewrite[0] || rewrite[1] || rewrite[2]) ReplaceKeptFiles(run.files, run.keptImages, rewrite, work);
}

void StartConsolidation(RunState& run) {
  run.consolidation.Start([&run] { ConsolidateHistory(run); });
}

void HandOverDay(RunState& run) {
  if (!run.consolidation.started()) StartConsolidation(run);
  run.consolidation.DayReady();
}

}  // namespace vantomir
