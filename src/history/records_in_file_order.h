// The rows of a history file in the order the file holds them, read a piece
// of up to a megabyte at a time, for a pass that needs no order: a file of
// millions of records costs a piece of memory.
#pragma once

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
  FileSystem& fs_;
  std::string name_;
  std::uint64_t length_;
  std::size_t recordLength_;
  File file_;
  std::uint64_t next_;  // the next record's number, from 1
  std::uint64_t end_;   // the number after the last record's
  std::string piece_;
  std::size_t at_ = 0;  // the next record's place in the piece
};

}  // namespace vantomir
