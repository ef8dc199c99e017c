// A file open under a temporary name until it is put in place: one that
// ends without Keep is closed, then removed by that name, so that no
// failure path has to clean up by hand. Closed first, since on Windows an
// open file cannot be removed. Quietly, as on the way out of a failure,
// where a second failure would hide the one that counts.
#pragma once

#include <string>
#include <utility>

#include "platform/file.h"

namespace vantomir {

class TemporaryFile {
 public:
  // `file` open, under `name`.
  TemporaryFile(File file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  File& file() { return file_; }

  // The file is in place: it stays, whatever name it has now.
  void Keep() { kept_ = true; }

 private:
  File file_;
  std::string name_;
  bool kept_ = false;
};

}  // namespace vantomir
