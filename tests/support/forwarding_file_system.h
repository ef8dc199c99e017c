// File systems for tests that watch or change a few calls of the host's.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace vantomir::testing {

using vantomir::ForwardingFileSystem;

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
