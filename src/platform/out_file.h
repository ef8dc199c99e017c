// A text or binary file written through a large buffer; or, held, text kept
// in memory for a later write.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/file_system.h"

namespace vantomir {

class OutFile {
 public:
  OutFile() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates (or truncates) the named file, written `room` bytes at a time.
  void Create(FileSystem& fs, const std::string& name, std::size_t room = kCapacity);
  bool IsOpen() const { return file_.is_open(); }
  // Keeps all that is written from now on in memory, with room for
  // `expected` bytes to begin with; Held() gives it back.
  void Hold(std::size_t expected);
  std::string_view Held() const { return std::string_view(buffer_.get(), size_); }

  void Write(std::string_view text) {
    if (size_ + text.size() > capacity_) return Spill(text);
    std::copy(text.begin(), text.end(), buffer_.get() + size_);
    size_ += text.size();
  }
  void Put(char c) {
    if (size_ == capacity_) return Spill(std::string_view(&c, 1));
    buffer_[size_++] = c;
  }
  // Writes the text and the CR LF that ends every text line of the program.
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Writes n bytes (n at most 64 KiB) that `lay(char* at)` lays out in place,
  // so that a line built from pieces is copied once.
  template <typename Lay>
  void WriteInPlace(std::size_t n, Lay lay) {
    if (size_ + n > capacity_) MakeRoom(n);
    lay(buffer_.get() + size_);
    size_ += n;
  }

  void Flush();
  void Close();
  // Closes without reporting errors; used on the way out of a failed run.
  void CloseQuietly() noexcept;

  static constexpr std::size_t kCapacity = 1 << 16;
  // For a file of many megabytes, which the system takes at about two thirds
  // of the speed in pieces of 64 KiB; a write that fails surfaces later.
  static constexpr std::size_t kLargeCapacity = 1 << 20;

 private:
  void Spill(std::string_view text);
  void MakeRoom(std::size_t n);
  // The held text's buffer with room for n bytes more: at least doubled, so
  // that a long text is copied a few times only.
  void Grow(std::size_t n);

  File file_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes
  std::size_t capacity_ = kCapacity;
  std::size_t size_ = 0;
  bool held_ = false;
};

}  // namespace vantomir
