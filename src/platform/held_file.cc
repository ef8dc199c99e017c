#include "platform/held_file.h"

#include <algorithm>

namespace vantomir {

FileHandle HeldFileSystem::OpenRead(const std::string& name) {
  if (name != name_) return inner_.OpenRead(name);
  position_ = 0;
  return kHeld;
}

std::size_t HeldFileSystem::Read(FileHandle file, char* buffer, std::size_t n) {
  if (file != kHeld) return inner_.Read(file, buffer, n);
  const std::size_t got = ReadAt(file, position_, buffer, n);
  position_ += got;
  return got;
}

std::size_t HeldFileSystem::ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) {
  if (file != kHeld) return inner_.ReadAt(file, offset, buffer, n);
  if (offset >= bytes_.size()) return 0;
  const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - offset));
  std::copy_n(bytes_.data() + offset, got, buffer);
  return got;
}

std::optional<std::uint64_t> HeldFileSystem::SizeHint(FileHandle file) {
  if (file != kHeld) return inner_.SizeHint(file);
  return bytes_.size();
}

void HeldFileSystem::Close(FileHandle file) {
  if (file != kHeld) inner_.Close(file);
}

}  // namespace vantomir
