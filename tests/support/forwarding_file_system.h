// A file system that hands every call on to another, for a test that
// watches or changes a few of them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vantomir::testing {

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

// Counts, for each file by the name it was opened under, the opens and the
// bytes read.
class ReadCountingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  struct Reads {
    std::uint64_t opens = 0;
    std::uint64_t bytes = 0;
  };
  Reads Of(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_[name];
  }

  FileHandle OpenRead(const std::string& name) override { return Opened(name, inner_.OpenRead(name)); }
  FileHandle OpenAppend(const std::string& name) override { return Opened(name, inner_.OpenAppend(name)); }
  FileHandle Create(const std::string& name) override { return Opened(name, inner_.Create(name)); }
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override {
    return Counted(file, inner_.Read(file, buffer, n));
  }
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    return Counted(file, inner_.ReadAt(file, offset, buffer, n));
  }
  void Close(FileHandle file) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      names_.erase(file);
    }
    inner_.Close(file);
  }

 private:
  FileHandle Opened(const std::string& name, FileHandle file) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_[file] = name;
    ++reads_[name].opens;
    return file;
  }
  std::size_t Counted(FileHandle file, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_[names_[file]].bytes += n;
    return n;
  }

  std::mutex mutex_;  // the log's readers run on threads of their own
  std::map<FileHandle, std::string> names_;
  std::map<std::string, Reads> reads_;
};

}  // namespace vantomir::testing
