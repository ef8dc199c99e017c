// An open file that closes itself, and the only road to its bytes outside
// platform/: each operation forwards to its FileSystem's, one call for one.
// Move-only; the destructor closes quietly, as on the way out of a failure,
// where a second failure would hide the one that counts; Close() reports a
// failure to close. It keeps the name it was opened by, for the failures
// that name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace vantomir {

class File {
 public:
  File() = default;
  static File OpenRead(FileSystem& fs, const std::string& name) { return File(fs, fs.OpenRead(name), name); }
  // A file that is not there is no failure: the result is not open.
  static File OpenReadIfPresent(FileSystem& fs, const std::string& name);
  static File Create(FileSystem& fs, const std::string& name) { return File(fs, fs.Create(name), name); }
  static File CreateExclusive(FileSystem& fs, const std::string& name) {
    return File(fs, fs.CreateExclusive(name), name);
  }
  static File OpenAppend(FileSystem& fs, const std::string& name) { return File(fs, fs.OpenAppend(name), name); }
  // FileSystem::CreateUnnamed: not open where the system has no such files.
  static File CreateUnnamed(FileSystem& fs, const std::string& directory);
  // FileSystem::CreateHeld.
  static File CreateHeld(FileSystem& fs, const std::string& name) { return File(fs, fs.CreateHeld(name), name); }

  ~File() { CloseQuietly(); }
  File(File&& other) noexcept
      : fs_(other.fs_), handle_(std::exchange(other.handle_, -1)), name_(std::move(other.name_)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      CloseQuietly();
      fs_ = other.fs_;
      handle_ = std::exchange(other.handle_, -1);
      name_ = std::move(other.name_);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ >= 0; }
  FileSystem& fs() const { return *fs_; }
  // The name it was opened or last given; empty for an unnamed file.
  const std::string& name() const { return name_; }

  // Up to n bytes from where the last read ended; 0 only at the end.
  std::size_t Read(char* buffer, std::size_t n) { return fs_->Read(handle_, buffer, n); }
  // Up to n bytes from `offset` on; 0 only at the end. Several threads may
  // read one file so at once, whence const.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n) const {
    return fs_->ReadAt(handle_, offset, buffer, n);
  }
  // n bytes, fewer only at the end of the file: from where the last read
  // ended, or from `offset` on.
  std::size_t ReadFull(char* buffer, std::size_t n);
  std::size_t ReadFullAt(std::uint64_t offset, char* buffer, std::size_t n) const;
  // Exactly n bytes from `offset` on, for a reader that took the file's
  // length before: a file that ends before them has changed under it and
  // fails with code 57, naming the file.
  void ReadExactlyAt(std::uint64_t offset, char* buffer, std::size_t n) const;
  // The size hint, or, where the system gives none, the bytes read to the end.
  std::uint64_t Length() const;
  std::optional<std::uint64_t> SizeHint() const { return fs_->SizeHint(handle_); }

  void Write(std::string_view data) { fs_->Write(handle_, data.data(), data.size()); }
  void Sync() { fs_->Sync(handle_); }
  void StartSync() { fs_->StartSync(handle_); }
  void CopyOwnerAndMode(const std::string& like) { fs_->CopyOwnerAndMode(handle_, like); }
  // FileSystem::NameUnnamed and RenameHeld; the file goes by `name` after.
  void NameUnnamed(const std::string& name);
  void RenameHeld(const std::string& to);

  // Closes now; a failure to close is thrown, and the file counts as closed.
  void Close() {
    if (handle_ >= 0) fs_->Close(std::exchange(handle_, -1));
  }
  void CloseQuietly() noexcept;

 private:
  File(FileSystem& fs, FileHandle handle, std::string name) : fs_(&fs), handle_(handle), name_(std::move(name)) {}

  FileSystem* fs_ = nullptr;
  FileHandle handle_ = -1;
  std::string name_;
};

}  // namespace vantomir
