#include "platform/out_file.h"

#include "platform/failure.h"

namespace vantomir {

void OutFile::Create(FileSystem& fs, const std::string& name) {
  file_ = fs.Create(name);
  fs_ = &fs;
  buffer_.clear();
  buffer_.reserve(kCapacity);
}

void OutFile::Spill(std::string_view text) {
  Flush();
  if (text.size() >= kCapacity) {
    fs_->Write(file_, text.data(), text.size());
  } else {
    buffer_.append(text);
  }
}

void OutFile::Flush() {
  if (fs_ == nullptr || buffer_.empty()) return;
  // The buffer is emptied even when the write fails, so that it is not repeated on close.
  struct ClearOnExit {
    std::string& buffer;
    ~ClearOnExit() { buffer.clear(); }
  } clear{buffer_};
  fs_->Write(file_, buffer_.data(), buffer_.size());
}

void OutFile::Close() {
  if (fs_ == nullptr) return;
  FileSystem* fs = fs_;
  FileHandle file = file_;
  try {
    Flush();
  } catch (...) {
    fs_ = nullptr;
    try {
      fs->Close(file);
    } catch (const Failure&) {
    }
    throw;
  }
  fs_ = nullptr;
  fs->Close(file);
}

void OutFile::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
  }
  fs_ = nullptr;
}

}  // namespace vantomir
