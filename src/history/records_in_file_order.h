// The rows of a history file in the order the file holds them, read a piece
// of up to a megabyte at a time, for a pass that needs no order: a file of
// millions of records costs a piece of memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "history/record_files.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace vantomir {

class RecordsInFileOrder {
 public:
  // The records from `layout.firstData` to RecordCount(length, record
  // length) of the file `name`, its first `length` bytes, a partly held last
  // record padded with zero bytes, as WholeRecords has them.
  RecordsInFileOrder(FileSystem& fs, const std::string& name, std::uint64_t length, const RecordLayout& layout);

  // The next record's bytes (the history record length of them), valid
  // until the next call; nullptr after the last, when the file is closed (a
  // failure to close is thrown).
  const char* Next();

 private:
  std::uint64_t length_;
  std::size_t recordLength_;
  File file_;
  std::uint64_t next_;  // the next record's number, from 1
  std::uint64_t end_;   // the number after the last record's
  std::string piece_;
  std::size_t at_ = 0;  // the next record's place in the piece
};

// The same records cut from a file's bytes as they come a piece at a time,
// in file order (a pass that reads the file for something else too): each
// to `each(record, number)` once whole, the last one, when the file holds it
// in part, padded with zero bytes by Finish.
class RecordSplitter {
 public:
  RecordSplitter(const RecordLayout& layout, std::uint64_t length);

  template <typename Each>
  void Take(std::string_view piece, Each each) {
    while (!piece.empty() && next_ < end_) {
      if (held_.empty() && piece.size() >= length_) {
        if (next_ >= first_) each(piece.data(), next_);
        ++next_;
        piece.remove_prefix(length_);
        continue;
      }
      const std::size_t n = std::min(piece.size(), length_ - held_.size());
      held_.append(piece.substr(0, n));
      piece.remove_prefix(n);
      if (held_.size() == length_) {
        if (next_ >= first_) each(held_.data(), next_);
        ++next_;
        held_.clear();
      }
    }
  }

  template <typename Each>
  void Finish(Each each) {
    if (next_ < end_ && !held_.empty()) {
      held_.resize(length_, '\0');
      if (next_ >= first_) each(held_.data(), next_);
    }
    held_.clear();
  }

 private:
  std::size_t length_;
  std::uint64_t first_;
  std::uint64_t next_ = 1;  // the next record's number
  std::uint64_t end_;       // the number after the last record's
  std::string held_;        // a record begun in an earlier piece
};

// Each record of a file held whole in memory, as a RecordSplitter gives them.
template <typename Each>
void EachRecord(const RecordLayout& layout, std::string_view bytes, Each each) {
  RecordSplitter records(layout, bytes.size());
  records.Take(bytes, each);
  records.Finish(each);
}

}  // namespace vantomir
