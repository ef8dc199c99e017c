// An open file that closes itself. Move-only; the destructor closes quietly,
// as on the way out of a failure, where a second failure would hide the one
// that counts; Close() reports a failure to close.
#pragma once

#include <string>
#include <utility>

#include "platform/file_system.h"

namespace vantomir {

class File {
 public:
  File() = default;
  File(FileSystem& fs, FileHandle handle) : fs_(&fs), handle_(handle) {}
  static File OpenRead(FileSystem& fs, const std::string& name) { return File(fs, fs.OpenRead(name)); }
  // A file that is not there is no failure: the result is not open.
  static File OpenReadIfPresent(FileSystem& fs, const std::string& name);
  static File Create(FileSystem& fs, const std::string& name) { return File(fs, fs.Create(name)); }
  static File CreateExclusive(FileSystem& fs, const std::string& name) { return File(fs, fs.CreateExclusive(name)); }
  static File OpenAppend(FileSystem& fs, const std::string& name) { return File(fs, fs.OpenAppend(name)); }

  ~File() { CloseQuietly(); }
  File(File&& other) noexcept : fs_(other.fs_), handle_(std::exchange(other.handle_, -1)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      CloseQuietly();
      fs_ = other.fs_;
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ >= 0; }
  FileHandle handle() const { return handle_; }
  FileSystem& fs() const { return *fs_; }

  // Closes now; a failure to close is thrown, and the file counts as closed.
  void Close() {
    if (handle_ >= 0) fs_->Close(std::exchange(handle_, -1));
  }
  void CloseQuietly() noexcept;

 private:
  FileSystem* fs_ = nullptr;
  FileHandle handle_ = -1;
};

}  // namespace vantomir
