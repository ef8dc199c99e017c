// A text or binary file written through a large buffer.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vantomir {

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates (or truncates) the named file.
  void Create(FileSystem& fs, const std::string& name);
  bool IsOpen() const { return fs_ != nullptr; }

  void Write(std::string_view text) {
    if (buffer_.size() + text.size() > kCapacity)
      Spill(text);
    else
      buffer_.append(text);
  }
  void Put(char c) {
    if (buffer_.size() >= kCapacity) Flush();
    buffer_.push_back(c);
  }
  // Writes the text and the CR LF that ends every text line of the program.
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }

  void Flush();
  void Close();
  // Closes without reporting errors; used on the way out of a failed run.
  void CloseQuietly() noexcept;

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  void Spill(std::string_view text);

  FileSystem* fs_ = nullptr;
  FileHandle file_ = -1;
  std::string buffer_;
};

}  // namespace vantomir
