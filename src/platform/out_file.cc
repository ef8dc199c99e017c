#include "platform/out_file.h"

#include <algorithm>
#include <utility>

#include "base/failure.h"

namespace vantomir {

void OutFile::Create(FileSystem& fs, const std::string& name, std::size_t room) {
  file_ = File::Create(fs, name);
  size_ = 0;
  if (room != capacity_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(room);
    capacity_ = room;
  }
}

void OutFile::Hold(std::size_t expected) {
  held_ = true;
  capacity_ = std::max(expected, kCapacity);
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
  size_ = 0;
}

void OutFile::Spill(std::string_view text) {
  if (held_) {
    Grow(text.size());
    std::copy(text.begin(), text.end(), buffer_.get() + size_);
    size_ += text.size();
    return;
  }
  // A file never opened drops what it is given: a catch-up's earlier logs
  // write no report.
  if (!file_.is_open()) {
    size_ = 0;
    return;
  }
  Flush();
  if (text.size() >= capacity_) {
    file_.Write(text);
  } else {
    std::copy(text.begin(), text.end(), buffer_.get());
    size_ = text.size();
  }
}

void OutFile::MakeRoom(std::size_t n) {
  if (!held_) {
    // As Spill: what a file not open would have had is dropped.
    Flush();
    size_ = 0;
    return;
  }
  Grow(n);
}

void OutFile::Grow(std::size_t n) {
  const std::size_t capacity = std::max(2 * capacity_, size_ + n);
  std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::copy(buffer_.get(), buffer_.get() + size_, grown.get());
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

void OutFile::Flush() {
  if (!file_.is_open() || size_ == 0) return;
  // The buffer is emptied even when the write fails, so that it is not repeated on close.
  const std::size_t size = size_;
  size_ = 0;
  file_.Write(std::string_view(buffer_.get(), size));
}

// A failed flush leaves the file open; the failure exit closes it quietly.
void OutFile::Close() {
  Flush();
  file_.Close();
}

void OutFile::CloseQuietly() noexcept {
  try {
    Flush();
  } catch (const Failure&) {
  }
  file_.CloseQuietly();
}

}  // namespace vantomir
