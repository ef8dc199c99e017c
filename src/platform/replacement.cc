#include "platform/replacement.h"

#include <utility>

#include "base/failure.h"

namespace vantomir {

Replacement::Replacement(FileSystem& fs, const std::string& name, Durability durability, const char* model)
    : fs_(fs), name_(fs.LinkTarget(name)), temp_(name_ + ".tmp"), durability_(durability) {
  // A leftover of a killed run, or anything planted under the name, goes first.
  RemoveIfPresent(fs_, temp_);
  file_ = fs_.CreateExclusive(temp_);
  try {
    if (model != nullptr) fs_.CopyOwnerAndMode(file_, model);
    fs_.CopyOwnerAndMode(file_, name_);
  } catch (...) {
    // A constructor that throws gets no destructor call.
    Discard();
    throw;
  }
}

// Delegated to: should the write fail, the destructor discards the file.
Replacement::Replacement(FileSystem& fs, const std::string& name, std::string_view contents, const char* model,
                         Durability durability)
    : Replacement(fs, name, durability, model) {
  if (!contents.empty()) fs_.Write(file_, contents.data(), contents.size());
  if (durability == Durability::kFlushed) fs_.StartSync(file_);
}

void Replacement::Write(std::string_view text) {
  if (buffer_.size() + text.size() > kBuffer) {
    WriteBuffer();
    if (text.size() >= kBuffer) return WriteOut(text);
  }
  if (buffer_.capacity() < kBuffer) buffer_.reserve(kBuffer);
  buffer_.append(text);
}

void Replacement::WriteOut(std::string_view text) {
  fs_.Write(file_, text.data(), text.size());
  if (durability_ == Durability::kFlushed) fs_.StartSync(file_);
}

void Replacement::WriteBuffer() {
  if (buffer_.empty()) return;
  WriteOut(buffer_);
  buffer_.clear();
}

void Replacement::Sync() {
  WriteBuffer();
  fs_.Sync(file_);
  Close();
}

void Replacement::Close() {
  WriteBuffer();
  const FileHandle file = file_;
  file_ = -1;
  fs_.Close(file);
}

void Replacement::Commit() {
  fs_.Rename(temp_, name_);
  committed_ = true;
  if (name_.find('/') != std::string::npos) fs_.SyncDirectoryOf(name_);
}

Replacement::~Replacement() { Discard(); }

void Replacement::Discard() noexcept {
  // On the way out of a failure: errors here would hide the one that counts.
  if (file_ >= 0) {
    try {
      fs_.Close(std::exchange(file_, -1));
    } catch (const Failure&) {
    }
  }
  if (!committed_ && !kept_) {
    try {
      RemoveIfPresent(fs_, temp_);
    } catch (const Failure&) {
    }
    kept_ = true;  // nothing left to remove
  }
}

}  // namespace vantomir
