#include "history/consolidation.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "log/arithmetic.h"
#include "log/tables.h"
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
  const bool inbound = &layout == &kInboundFiles;
  std::vector<std::size_t> doubles = {kOutboundPackets};
  if (inbound) doubles = {kInboundPackets, kInboundArchives};
  for (std::size_t at : doubles) {
    PutDouble(kept + at, ToSingle(GetDouble(day + at) + GetDouble(kept + at)));
  }
  if (inbound) {
    int sum = GetInt16(day + kInboundDupes) + GetInt16(kept + kInboundDupes);
    PutInt16(kept + kInboundDupes, SaturateInt16(sum));
  }
}

}  // namespace

void CheckKeptNumbers(const RecordLayout& layout, const std::string& kept) {
  const std::string image = WholeRecords(kept, layout.keptLength);
  const std::size_t records = image.size() / layout.keptLength;
  for (std::size_t j = layout.firstData; j <= records; ++j) {
    const char* r = image.data() + (j - 1) * layout.keptLength;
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

// Record numbers of a growing image by key field, with open addressing; a
// key is compared against the image itself, so nothing is copied.
class RecordIndex {
 public:
  RecordIndex(const std::string& image, const RecordLayout& layout, std::size_t expected)
      : image_(image), layout_(layout) {
    std::size_t size = 64;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, Slot{});
  }

  // The first record whose key field equals `key`, or 0.
  std::size_t Find(std::string_view key) const {
    const std::uint64_t hash = HashKey(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.record == 0) return 0;
      if (slot.hash == hash && KeyOf(slot.record) == key) return slot.record;
    }
  }

  // Adds a record whose key is not present yet.
  void Add(std::size_t record) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Insert(Slot{HashKey(KeyOf(record)), record});
    ++used_;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t record = 0;  // 0: empty
  };

  std::string_view KeyOf(std::size_t record) const {
    return std::string_view(image_.data() + (record - 1) * layout_.keptLength, layout_.keyWidth);
  }

  void Insert(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].record != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.record != 0) Insert(slot);
    }
  }

  const std::string& image_;
  const RecordLayout& layout_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace

std::string MergeKeptFile(const RecordLayout& layout, const std::string& kept, const std::string& day,
                          float firstDayNumber) {
  const std::size_t L = layout.keptLength;
  std::string image = WholeRecords(kept, L);
  bool lengthZero = kept.empty();
  const std::size_t c = RecordCount(day.size(), layout.dayLength);
  const std::string dayRecords = WholeRecords(day, layout.dayLength);

  // Each key field maps to its first record from the first data record on;
  // rows appended later are added as they come, so later rows find them.
  RecordIndex index(image, layout, image.size() / L + c);
  for (std::size_t j = layout.firstData; j <= image.size() / L; ++j) {
    const std::string_view key(image.data() + (j - 1) * L, layout.keyWidth);
    if (index.Find(key) == 0) index.Add(j);
  }

  std::optional<std::int16_t> stamp;
  for (std::size_t i = 1; i <= c; ++i) {
    const char* row = dayRecords.data() + (i - 1) * layout.dayLength;
    const std::string_view key(row, layout.keyWidth);
    std::size_t target = layout.firstData;
    if (!lengthZero) {
      if (std::size_t found = index.Find(key); found != 0) {
        AddValues(layout, &image[(found - 1) * L], row);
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
    // A row that lands before the first data record is never searched again.
    if (target >= layout.firstData) index.Add(target);
  }
  return image;
}

void ConsolidateHistory(RunState& run) {
  const RecordLayout* layouts[3] = {&kEchoFiles, &kInboundFiles, &kOutboundFiles};
  // A leftover of a killed run goes first.
  for (const RecordLayout* layout : layouts) RemoveIfPresent(run.files, std::string(layout->keptName) + ".tmp");

  std::string kept[3];
  bool present[3];
  std::string day[3];
  for (int i = 0; i < 3; ++i) {
    day[i] = ReadWholeFile(run.files, layouts[i]->dayName);
    present[i] = ReadFileIfPresent(run.files, layouts[i]->keptName, &kept[i]);
  }
  for (int i = 0; i < 3; ++i) CheckKeptNumbers(*layouts[i], kept[i]);

  // Everything is worked out before the first file is written.
  std::string merged[3];
  bool rewrite[3];
  for (int i = 0; i < 3; ++i) {
    rewrite[i] = RecordCount(day[i].size(), layouts[i]->dayLength) >= 1;
    if (rewrite[i]) {
      merged[i] = MergeKeptFile(*layouts[i], kept[i], day[i], run.firstDayNumber);
    } else if (!present[i]) {
      rewrite[i] = true;  // a missing kept file is created empty
    }
  }

  // All new versions are written and flushed before the first rename.
  std::string temps[3];
  std::size_t renamed = 0;
  try {
    for (int i = 0; i < 3; ++i) {
      if (rewrite[i]) temps[i] = WriteReplacement(run.files, layouts[i]->keptName, merged[i]);
    }
    for (int i = 0; i < 3; ++i, ++renamed) {
      if (rewrite[i]) run.files.Rename(temps[i], layouts[i]->keptName);
    }
  } catch (...) {
    for (std::size_t i = renamed; i < 3; ++i) {
      if (!temps[i].empty()) DiscardReplacement(run.files, temps[i]);
    }
    throw;
  }
  if (rewrite[0] || rewrite[1] || rewrite[2]) run.files.SyncDirectory();
}

}  // namespace vantomir
