#include "history/records_in_file_order.h"

#include <algorithm>

namespace vantomir {

namespace {

constexpr std::size_t kPiece = 1 << 20;

}  // namespace

RecordsInFileOrder::RecordsInFileOrder(FileSystem& fs, const std::string& name, std::uint64_t length,
                                       const RecordLayout& layout)
    : length_(length),
      recordLength_(layout.historyLength),
      file_(File::OpenRead(fs, name)),
      next_(layout.firstData),
      end_(std::max<std::uint64_t>(RecordCount(static_cast<std::size_t>(length), layout.historyLength) + 1,
                                   layout.firstData)) {}

const char* RecordsInFileOrder::Next() {
  if (at_ == piece_.size()) {
    if (next_ == end_) {
      file_.Close();
      return nullptr;
    }
    const std::uint64_t records = std::min<std::uint64_t>(end_ - next_, kPiece / recordLength_);
    const std::uint64_t start = (next_ - 1) * recordLength_;
    piece_.assign(static_cast<std::size_t>(records * recordLength_), '\0');
    // Bytes the file does not hold read as zero.
    const std::uint64_t held = std::min<std::uint64_t>(length_ - std::min(length_, start), piece_.size());
    file_.ReadExactlyAt(start, piece_.data(), static_cast<std::size_t>(held));
    next_ += records;
    at_ = 0;
  }
  const char* record = &piece_[at_];
  at_ += recordLength_;
  return record;
}

RecordSplitter::RecordSplitter(const RecordLayout& layout, std::uint64_t length)
    : length_(layout.historyLength),
      first_(layout.firstData),
      end_(RecordCount(static_cast<std::size_t>(length), layout.historyLength) + 1) {}

}  // namespace vantomir
