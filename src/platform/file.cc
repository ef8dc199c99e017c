#include "platform/file.h"

#include "base/failure.h"

namespace vantomir {

File File::OpenReadIfPresent(FileSystem& fs, const std::string& name) {
  try {
    return OpenRead(fs, name);
  } catch (const Failure& f) {
    if (f.code == kFileNotFound) return File();
    throw;
  }
}

File File::CreateUnnamed(FileSystem& fs, const std::string& directory) {
  const std::optional<FileHandle> handle = fs.CreateUnnamed(directory);
  return handle ? File(fs, *handle, std::string()) : File();
}

std::size_t File::ReadFull(char* buffer, std::size_t n) {
  std::size_t got = 0;
  for (std::size_t r; got < n && (r = Read(buffer + got, n - got)) > 0;) got += r;
  return got;
}

std::size_t File::ReadFullAt(std::uint64_t offset, char* buffer, std::size_t n) const {
  std::size_t got = 0;
  for (std::size_t r; got < n && (r = ReadAt(offset + got, buffer + got, n - got)) > 0;) got += r;
  return got;
}

void File::ReadExactlyAt(std::uint64_t offset, char* buffer, std::size_t n) const {
  for (std::size_t got = 0; got < n;) {
    const std::size_t r = ReadAt(offset + got, buffer + got, n - got);
    if (r == 0) throw Failure{kDeviceIoError, name_ + ": the file ended while it was read"};
    got += r;
  }
}

std::uint64_t File::Length() const {
  if (const std::optional<std::uint64_t> hint = SizeHint()) return *hint;
  char buffer[1 << 14];
  std::uint64_t length = 0;
  for (std::size_t n; (n = ReadAt(length, buffer, sizeof buffer)) > 0;) length += n;
  return length;
}

void File::NameUnnamed(const std::string& name) {
  fs_->NameUnnamed(handle_, name);
  name_ = name;
}

void File::RenameHeld(const std::string& to) {
  fs_->RenameHeld(handle_, name_, to);
  name_ = to;
}

void File::CloseQuietly() noexcept {
  if (handle_ < 0) return;
  try {
    fs_->Close(std::exchange(handle_, -1));
  } catch (const Failure&) {
  }
}

}  // namespace vantomir
