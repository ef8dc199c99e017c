// A new version of a file, written in full beside it as NAME.tmp and put in
// its place by Commit, so that the old version is never changed in place.
// The new version keeps the old one's permission bits, and its owner and
// group where the run may set them. A name that is a symbolic link is
// replaced at the link's target, beside which the temporary file goes, so
// that the link stays a link. A replacement that ends without its commit
// closes and removes the temporary file: no failure path has to clean up by
// hand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vantomir {

class Replacement {
 public:
  // How the new version reaches the disk: flushed (Sync) before it counts,
  // or left to the system, for a file that every run writes anew and whose
  // loss in a power cut costs nothing (Close).
  enum class Durability { kFlushed, kLeftToTheSystem };

  // Creates NAME.tmp (exclusively, after removing anything under that name,
  // so that a planted link is never followed), writes `contents` to it and,
  // flushed, starts flushing it without waiting. The new version takes the
  // old one's mode, owner and group; a file that is new takes those of
  // `model`, when given and present.
  Replacement(FileSystem& fs, const std::string& name, std::string_view contents, const char* model = nullptr,
              Durability durability = Durability::kFlushed);
  // The same, NAME.tmp created empty, for contents written piece by piece
  // with Write; flushed, each piece written starts on its way to the disk.
  Replacement(FileSystem& fs, const std::string& name, Durability durability, const char* model = nullptr);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Adds to the contents, through a buffer that Sync and Close write out.
  void Write(std::string_view text);
  // Waits until the contents are on the disk and closes the file. Called for
  // several replacements after all are written, their flushes overlap.
  void Sync();
  // Closes the file without waiting for the disk.
  void Close();
  // Renames the new version over the old one. The caller flushes the
  // current directory once every replacement is renamed; a target elsewhere
  // has its directory flushed here.
  void Commit();
  // Leaves the new version beside the old one even if Commit never
  // succeeds: once a commit record stands for it, recovery puts it in place.
  void Keep() { kept_ = true; }

  bool committed() const { return committed_; }
  const std::string& temp() const { return temp_; }

 private:
  static constexpr std::size_t kBuffer = 1 << 16;
  void WriteOut(std::string_view text);
  void WriteBuffer();
  void Discard() noexcept;

  FileSystem& fs_;
  std::string name_;  // the file replaced: the target of a link
  std::string temp_;
  FileHandle file_ = -1;  // open until synced
  Durability durability_;
  std::string buffer_;  // what Write gathered, not yet written
  bool committed_ = false;
  bool kept_ = false;
};

}  // namespace vantomir
