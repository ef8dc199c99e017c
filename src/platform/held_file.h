// A file system with one file more, held in memory: an archive unpacked for
// a catch-up is read as a file without being written to the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vantomir {

// `name` opens for reading to `bytes`; every other call, and every other
// name, goes on to `inner`. Nothing of the held file can be written.
class HeldFileSystem : public FileSystem {
 public:
  HeldFileSystem(FileSystem& inner, std::string name, std::string bytes)
      : inner_(inner), name_(std::move(name)), bytes_(std::move(bytes)) {}

  FileHandle OpenRead(const std::string& name) override;
  FileHandle Create(const std::string& name) override { return inner_.Create(name); }
  FileHandle CreateExclusive(const std::string& name) override { return inner_.CreateExclusive(name); }
  FileHandle OpenAppend(const std::string& name) override { return inner_.OpenAppend(name); }
  std::string LinkTarget(const std::string& name) override { return inner_.LinkTarget(name); }
  void CopyOwnerAndMode(FileHandle file, const std::string& like) override { inner_.CopyOwnerAndMode(file, like); }
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override;
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override;
  void Write(FileHandle file, const char* data, std::size_t n) override { inner_.Write(file, data, n); }
  void Sync(FileHandle file) override { inner_.Sync(file); }
  void StartSync(FileHandle file) override { inner_.StartSync(file); }
  std::optional<std::uint64_t> SizeHint(FileHandle file) override;
  void Close(FileHandle file) override;
  void Remove(const std::string& name) override { inner_.Remove(name); }
  void Truncate(const std::string& name, std::uint64_t size) override { inner_.Truncate(name, size); }
  void Rename(const std::string& from, const std::string& to) override { inner_.Rename(from, to); }
  void RenameNoReplace(const std::string& from, const std::string& to) override { inner_.RenameNoReplace(from, to); }
  bool IsDirectory(const std::string& name) override { return inner_.IsDirectory(name); }
  std::vector<std::string> ListDirectory(const std::string& directory) override {
    return inner_.ListDirectory(directory);
  }
  std::optional<FileHandle> CreateUnnamed(const std::string& directory) override {
    return inner_.CreateUnnamed(directory);
  }
  void NameUnnamed(FileHandle file, const std::string& name) override { inner_.NameUnnamed(file, name); }
  FileHandle CreateHeld(const std::string& name) override { return inner_.CreateHeld(name); }
  void RenameHeld(FileHandle file, const std::string& from, const std::string& to) override {
    inner_.RenameHeld(file, from, to);
  }
  bool RemoveUnheld(const std::string& name) override { return inner_.RemoveUnheld(name); }
  void SyncDirectory() override { inner_.SyncDirectory(); }
  void SyncDirectoryOf(const std::string& name) override { inner_.SyncDirectoryOf(name); }
  PathFacts Examine(const std::string& name) override { return inner_.Examine(name); }
  void LockDirectory() override { inner_.LockDirectory(); }
  void UnlockDirectory() override { inner_.UnlockDirectory(); }

 private:
  // No handle of a host's own: theirs count up from small numbers.
  static constexpr FileHandle kHeld = 0x7FFFFFF0;

  FileSystem& inner_;
  const std::string name_;
  const std::string bytes_;
  std::uint64_t position_ = 0;  // of Read
};

}  // namespace vantomir
