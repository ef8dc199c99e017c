// A file system with one file more, held in memory: an archive unpacked for
// a catch-up is read as a file without being written to the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/forwarding_file_system.h"

namespace vantomir {

// `name` opens for reading to `bytes`; every other call, and every other
// name, goes on to `inner`. Nothing of the held file can be written.
class HeldFileSystem : public ForwardingFileSystem {
 public:
  HeldFileSystem(FileSystem& inner, std::string name, std::string bytes)
      : ForwardingFileSystem(inner), name_(std::move(name)), bytes_(std::move(bytes)) {}

  FileHandle OpenRead(const std::string& name) override;
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override;
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override;
  std::optional<std::uint64_t> SizeHint(FileHandle file) override;
  void Close(FileHandle file) override;

 private:
  // No handle of a host's own: theirs count up from small numbers.
  static constexpr FileHandle kHeld = 0x7FFFFFF0;

  const std::string name_;
  const std::string bytes_;
  std::uint64_t position_ = 0;  // of Read
};

}  // namespace vantomir
