// A file system that hands every call on to another, for one that changes a
// few of them: a file held in memory, a test's watched or failing calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vantomir {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  FileHandle OpenRead(const std::string& name) override { return inner_.OpenRead(name); }
  FileHandle Create(const std::string& name) override { return inner_.Create(name); }
  FileHandle CreateExclusive(const std::string& name) override { return inner_.CreateExclusive(name); }
  FileHandle OpenAppend(const std::string& name) override { return inner_.OpenAppend(name); }
  std::string LinkTarget(const std::string& name) override { return inner_.LinkTarget(name); }
  void CopyOwnerAndMode(FileHandle file, const std::string& like) override { inner_.CopyOwnerAndMode(file, like); }
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override { return inner_.Read(file, buffer, n); }
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    return inner_.ReadAt(file, offset, buffer, n);
  }
  void Write(FileHandle file, const char* data, std::size_t n) override { inner_.Write(file, data, n); }
  void Sync(FileHandle file) override { inner_.Sync(file); }
  void StartSync(FileHandle file) override { inner_.StartSync(file); }
  std::optional<std::uint64_t> SizeHint(FileHandle file) override { return inner_.SizeHint(file); }
  void Close(FileHandle file) override { inner_.Close(file); }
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

 protected:
  FileSystem& inner_;
};

}  // namespace vantomir
