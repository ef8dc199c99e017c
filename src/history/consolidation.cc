#include "history/consolidation.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "log/arithmetic.h"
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

struct ViewHash {
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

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

std::string MergeKeptFile(const RecordLayout& layout, const std::string& kept, const std::string& day,
                          float firstDayNumber) {
  const std::size_t L = layout.keptLength;
  const std::string original = WholeRecords(kept, L);
  std::string image = original;
  bool lengthZero = kept.empty();

  // Key fields of records firstData..h, each mapped to its first record; the
  // views point into `original` and, for appended rows, into `appendedKeys`,
  // neither of which moves its characters.
  std::unordered_map<std::string_view, std::size_t, ViewHash> index;
  std::deque<std::string> appendedKeys;
  const std::size_t c = RecordCount(day.size(), layout.dayLength);
  index.reserve(original.size() / L + c);
  for (std::size_t j = layout.firstData; j <= original.size() / L; ++j) {
    index.emplace(std::string_view(original.data() + (j - 1) * L, layout.keyWidth), j);
  }

  std::optional<std::int16_t> stamp;
  for (std::size_t i = 1; i <= c; ++i) {
    const std::string row = ReadRecord(day, i, layout.dayLength);
    const std::string_view key(row.data(), layout.keyWidth);
    std::size_t target = layout.firstData;
    if (!lengthZero) {
      if (auto it = index.find(key); it != index.end()) {
        AddValues(layout, &image[(it->second - 1) * L], row.data());
        continue;
      }
      target = image.size() / L + 1;
    }
    if (!stamp) stamp = ToInt16(firstDayNumber);
    if (image.size() < target * L) image.resize(target * L, '\0');
    char* at = &image[(target - 1) * L];
    std::memcpy(at, row.data(), layout.dayLength);
    PutInt16(at + layout.dayLength, *stamp);
    lengthZero = false;
    // A row that lands before the first data record is never searched again.
    if (target >= layout.firstData) index.emplace(appendedKeys.emplace_back(key), target);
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
      if (temps[i].empty()) continue;
      try {
        RemoveIfPresent(run.files, temps[i]);
      } catch (...) {
      }
    }
    throw;
  }
  if (rewrite[0] || rewrite[1] || rewrite[2]) run.files.SyncDirectory();
}

}  // namespace vantomir
