// The rows of a history file in the order of the "TO DATE" boxes' sort
// (KeyOrder: the unsigned bytes of the whole key field, equal keys in record
// order), read from the file rather than held, so that a file of millions of
// records costs a small part of its size in memory.
//
// The index holds, for each row, its key's first eight bytes as one
// big-endian number and the row's number, 12 bytes a row, and is sorted by
// them. Rows whose eight bytes tie get the key's next eight bytes in their
// place, read back for them alone, and are sorted among themselves again, and
// so on to the key's end. The records are then read in that order a batch
// at a time: a batch's records are read in file order, in pieces of up to a
// megabyte, and handed out in key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/record_files.h"
#include "platform/file_system.h"

namespace vantomir {

// Each row's first eight key bytes, taken as the records come in file order
// (RecordSplitter): the index's first read, made by a pass that reads the
// file anyway.
class KeyPrefixes {
 public:
  explicit KeyPrefixes(const RecordLayout& layout) : layout_(&layout) {}
  // Room for `rows` prefixes, so that they take their 8 bytes a row and no more.
  void Reserve(std::size_t rows) { prefixes_.reserve(rows); }
  void Add(const char* record);

 private:
  friend class RecordsInKeyOrder;
  const RecordLayout* layout_;
  std::vector<std::uint64_t> prefixes_;
};

class RecordsInKeyOrder {
 public:
  // The records from `layout.firstData` to RecordCount(length, record
  // length) of the file `name`, its first `length` bytes, a partly held last
  // record padded with zero bytes, as WholeRecords has them. A file of 2^32
  // rows or more fails as out of memory.
  RecordsInKeyOrder(FileSystem& fs, const std::string& name, std::uint64_t length, const RecordLayout& layout);
  // The same with the prefixes taken already, of the same rows.
  RecordsInKeyOrder(FileSystem& fs, const std::string& name, std::uint64_t length, KeyPrefixes prefixes);
  ~RecordsInKeyOrder();
  RecordsInKeyOrder(const RecordsInKeyOrder&) = delete;
  RecordsInKeyOrder& operator=(const RecordsInKeyOrder&) = delete;

  std::size_t rows() const;
  // The next record's bytes (the history record length of them), valid
  // until the next call; nullptr after the last, when the file is closed (a
  // failure to close is thrown).
  const char* Next();

 private:
  struct Index;
  std::unique_ptr<Index> index_;
};

}  // namespace vantomir
