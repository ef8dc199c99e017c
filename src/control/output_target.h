// The check of a file that an output replaces whole, the page or the
// summary, made before any file is opened, so that a refused output leaves
// every file as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace vantomir {

// Why FILE cannot take an output, or empty when it can: it must not be, once
// links, "." and ".." are resolved, one of the run's own files in this
// directory or a temporary name of one; nor bear the name of an own file
// (control/own_files.h) in any directory, where it would stand for another
// history's file; nor be a directory, a device or a FIFO; and its directory
// must exist and be writable.
std::string RefuseOutputTarget(FileSystem& fs, const std::string& file);

// The same check of many files, the pages of a site: the own files' places
// found once.
class OutputTargets {
 public:
  explicit OutputTargets(FileSystem& fs);
  std::string Refuse(FileSystem& fs, const std::string& file) const;

 private:
  // Each own file's name, and the places that stand for it: where it is,
  // and of a temporary name, beside its base's target.
  std::vector<std::pair<std::string, std::vector<std::string>>> own_;
};

}  // namespace vantomir
