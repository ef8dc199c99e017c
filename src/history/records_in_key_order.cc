#include "history/records_in_key_order.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "platform/file.h"

namespace vantomir {

namespace {

// The most bytes one read takes, and the rows a batch holds: a batch of
// 35-byte records is then about 4.5 MB, and the reads of a million rows'
// ties about 2 MB of numbers.
constexpr std::size_t kPiece = 1 << 20;
constexpr std::size_t kBatchRows = 1 << 17;
constexpr std::size_t kTieRows = 1 << 18;

// Eight key bytes from `from` on as one big-endian number, the bytes past the
// key as zero; split in two halves, so that an entry packs into 12 bytes.
struct Prefix {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
};

Prefix PrefixAt(const char* key, std::size_t from, std::size_t keyWidth) {
  std::uint64_t value = 0;
  for (std::size_t b = from; b < from + 8; ++b) {
    value = (value << 8) | (b < keyWidth ? static_cast<unsigned char>(key[b]) : 0u);
  }
  return Prefix{static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value)};
}

struct Entry {
  Prefix prefix;
  std::uint32_t row = 0;  // from 0, the first data record
};

bool SamePrefix(const Entry& a, const Entry& b) {
  return a.prefix.high == b.prefix.high && a.prefix.low == b.prefix.low;
}

// Equal prefixes in row order, which keeps equal keys in record order.
bool Before(const Entry& a, const Entry& b) {
  if (a.prefix.high != b.prefix.high) return a.prefix.high < b.prefix.high;
  if (a.prefix.low != b.prefix.low) return a.prefix.low < b.prefix.low;
  return a.row < b.row;
}

// A row wanted from the file, and where its bytes go.
struct Wanted {
  std::uint32_t row = 0;
  std::uint32_t slot = 0;
};

}  // namespace

struct RecordsInKeyOrder::Index {
  Index(FileSystem& files, const std::string& fileName, std::uint64_t fileLength, const RecordLayout& l)
      : length(fileLength), layout(l), file(File::OpenRead(files, fileName)) {}

  std::uint64_t OffsetOf(std::uint32_t row) const {
    return (static_cast<std::uint64_t>(row) + layout.firstData - 1) * layout.historyLength;
  }

  // Each wanted row's record to `each(slot, record)`, read in file order;
  // `wanted` is sorted by row.
  template <typename Each>
  void Sweep(const std::vector<Wanted>& wanted, Each each) {
    const std::size_t L = layout.historyLength;
    for (std::size_t i = 0; i < wanted.size();) {
      const std::uint64_t start = OffsetOf(wanted[i].row);
      std::size_t j = i + 1;
      while (j < wanted.size() && OffsetOf(wanted[j].row) + L - start <= kPiece) ++j;
      const std::uint64_t end = OffsetOf(wanted[j - 1].row) + L;
      piece.assign(static_cast<std::size_t>(end - start), '\0');
      // Bytes the file does not hold read as zero.
      const std::uint64_t held = std::min(end, length) - start;
      file.ReadExactlyAt(start, piece.data(), static_cast<std::size_t>(held));
      for (; i < j; ++i) each(wanted[i].slot, piece.data() + (OffsetOf(wanted[i].row) - start));
    }
  }

  // Every row's entry with its first eight key bytes, read in file order.
  void Build() {
    std::vector<Wanted> all;
    for (std::size_t from = 0; from < rows; from += kBatchRows) {
      const std::size_t to = std::min(rows, from + kBatchRows);
      all.clear();
      for (std::size_t r = from; r < to; ++r) all.push_back(Wanted{static_cast<std::uint32_t>(r), 0});
      Sweep(all, [&](std::uint32_t, const char* record) {
        const std::uint32_t row = static_cast<std::uint32_t>(entries.size());
        entries.push_back(Entry{PrefixAt(record, 0, layout.keyWidth), row});
      });
    }
  }

  // Sorted by the whole key, then the row: by the first eight bytes, then
  // the rows that tie by the next eight, and so on.
  void Sort() {
    std::sort(entries.begin(), entries.end(), Before);
    // tied[i]: entry i has the same key bytes so far as entry i - 1.
    std::vector<bool> tied(entries.size());
    bool anyTied = false;
    for (std::size_t i = 1; i < entries.size(); ++i) {
      tied[i] = SamePrefix(entries[i], entries[i - 1]);
      anyTied = anyTied || tied[i];
    }
    for (std::size_t from = 8; anyTied && from < layout.keyWidth; from += 8) {
      NextBytes(tied, from);
      anyTied = false;
      for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i + 1;
        while (j < entries.size() && tied[j]) ++j;
        if (j - i >= 2) {
          std::sort(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(j),
                    Before);
          for (std::size_t k = i + 1; k < j; ++k) {
            tied[k] = SamePrefix(entries[k], entries[k - 1]);
            anyTied = anyTied || tied[k];
          }
        }
        i = j;
      }
    }
  }

  // The key bytes from `from` on in place of the prefix of every entry that
  // ties with a neighbour, read a part of them at a time.
  void NextBytes(const std::vector<bool>& tied, std::size_t from) {
    std::vector<Wanted> wanted;
    auto read = [&] {
      std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.row < b.row; });
      Sweep(wanted, [&](std::uint32_t slot, const char* record) {
        entries[slot].prefix = PrefixAt(record, from, layout.keyWidth);
      });
      wanted.clear();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!tied[i] && !(i + 1 < entries.size() && tied[i + 1])) continue;
      wanted.push_back(Wanted{entries[i].row, static_cast<std::uint32_t>(i)});
      if (wanted.size() == kTieRows) read();
    }
    read();
  }

  // The records of entries `next` on, as many as a batch holds.
  void LoadBatch() {
    const std::size_t L = layout.historyLength;
    batchStart = next;
    batchEnd = std::min(rows, next + kBatchRows);
    std::vector<Wanted> wanted;
    wanted.reserve(batchEnd - batchStart);
    for (std::size_t k = batchStart; k < batchEnd; ++k) {
      wanted.push_back(Wanted{entries[k].row, static_cast<std::uint32_t>(k - batchStart)});
    }
    std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.row < b.row; });
    batch.resize((batchEnd - batchStart) * L);
    Sweep(wanted, [&](std::uint32_t slot, const char* record) { std::copy_n(record, L, &batch[slot * L]); });
  }

  std::uint64_t length;
  const RecordLayout& layout;
  File file;
  std::size_t rows = 0;
  std::vector<Entry> entries;
  std::string piece;
  std::string batch;
  std::size_t batchStart = 0;
  std::size_t batchEnd = 0;
  std::size_t next = 0;
};

namespace {

std::size_t RowsOf(const std::string& name, std::uint64_t length, const RecordLayout& layout) {
  const std::uint64_t records = RecordCount(static_cast<std::size_t>(length), layout.historyLength);
  const std::uint64_t skip = layout.firstData - 1;
  const std::uint64_t rows = records > skip ? records - skip : 0;
  if (rows > std::numeric_limits<std::uint32_t>::max()) {
    throw Failure{kOutOfMemory, name + ": too many records to put in order"};
  }
  return static_cast<std::size_t>(rows);
}

}  // namespace

void KeyPrefixes::Add(const char* record) {
  const Prefix p = PrefixAt(record, 0, layout_->keyWidth);
  prefixes_.push_back((static_cast<std::uint64_t>(p.high) << 32) | p.low);
}

RecordsInKeyOrder::RecordsInKeyOrder(FileSystem& fs, const std::string& name, std::uint64_t length,
                                     const RecordLayout& layout)
    : index_(std::make_unique<Index>(fs, name, length, layout)) {
  index_->rows = RowsOf(name, length, layout);
  index_->entries.reserve(index_->rows);
  index_->Build();
  index_->Sort();
}

RecordsInKeyOrder::RecordsInKeyOrder(FileSystem& fs, const std::string& name, std::uint64_t length,
                                     KeyPrefixes prefixes)
    : index_(std::make_unique<Index>(fs, name, length, *prefixes.layout_)) {
  index_->rows = RowsOf(name, length, *prefixes.layout_);
  if (prefixes.prefixes_.size() != index_->rows) {
    throw Failure{kDeviceIoError, name + ": its rows changed while it was read"};
  }
  index_->entries.reserve(index_->rows);
  for (std::size_t r = 0; r < index_->rows; ++r) {
    const std::uint64_t v = prefixes.prefixes_[r];
    index_->entries.push_back(Entry{Prefix{static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)},
                                    static_cast<std::uint32_t>(r)});
  }
  prefixes.prefixes_ = {};
  index_->Sort();
}

RecordsInKeyOrder::~RecordsInKeyOrder() = default;

std::size_t RecordsInKeyOrder::rows() const { return index_->rows; }

const char* RecordsInKeyOrder::Next() {
  Index& x = *index_;
  if (x.next == x.rows) {
    x.file.Close();
    return nullptr;
  }
  if (x.next == x.batchEnd) x.LoadBatch();
  return &x.batch[(x.next++ - x.batchStart) * x.layout.historyLength];
}

}  // namespace vantomir
