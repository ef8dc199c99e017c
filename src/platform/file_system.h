// The only road from the program to files. Every operation either succeeds or
// throws Failure with the code of the system error, so that a test can make
// any single file operation fail by wrapping this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantomir {

using FileHandle = int;

// What a name leads to, for a check made before anything is opened.
struct PathFacts {
  enum class Kind { kMissing, kRegular, kDirectory, kOther, kLinkToNothing };
  Kind kind = Kind::kMissing;
  // The absolute name with every link, "." and ".." resolved; of a missing
  // file, its resolved directory and its own name.
  std::string resolved;
  std::string directory;  // the directory as given ("." when none)
  bool directoryExists = false;
  bool directoryWritable = false;
  // The file system of the kernel's own that the directory is on ("proc",
  // "sysfs" and the like), which keeps no file a program writes; empty on
  // any other, and where the system has none.
  std::string directoryKernelFileSystem;
};

// Whether two resolved names are one: byte for byte, or on a system whose
// names ignore letter case, regardless of it.
bool SamePath(std::string_view a, std::string_view b);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // No open waits: a name that is not a regular file (a FIFO, a device, a
  // directory) fails with code 70 before it is read or written.

  // Opens an existing regular file for reading, through a link.
  virtual FileHandle OpenRead(const std::string& name) = 0;
  // Creates a file for writing, new and empty. What was at the name before
  // is removed, not written to, so that a planted link or a second name of
  // another file is never followed; a regular file's permission bits, owner
  // and group go to the new one as far as the run may set them.
  virtual FileHandle Create(const std::string& name) = 0;
  // Creates a new file that must not exist yet; never follows a link.
  virtual FileHandle CreateExclusive(const std::string& name) = 0;
  // Opens a file for appending at its end, creating it when missing.
  virtual FileHandle OpenAppend(const std::string& name) = 0;
  // The file that a new version of `name` takes the place of: `name` itself,
  // or, when it is a symbolic link, the file at the end of the link, so that
  // the link stays a link. A link that leads to nothing fails with code 53.
  virtual std::string LinkTarget(const std::string& name) = 0;
  // Gives `file` the permission bits of the file `like`, and its owner and
  // group as far as the run may set them (as root, or a group of its own);
  // nothing when `like` does not exist.
  virtual void CopyOwnerAndMode(FileHandle file, const std::string& like) = 0;
  // Reads up to n bytes; returns 0 only at the end of the file.
  virtual std::size_t Read(FileHandle file, char* buffer, std::size_t n) = 0;
  // Reads up to n bytes from `offset` on, whatever has been read before;
  // returns 0 only at the end of the file. Threads may read one file so at
  // the same time.
  virtual std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) = 0;
  // Writes all n bytes.
  virtual void Write(FileHandle file, const char* data, std::size_t n) = 0;
  // Flushes the file's data to the disk.
  virtual void Sync(FileHandle file) = 0;
  // Starts writing the file's data to the disk without waiting for it, so
  // that a later Sync waits less. Only a hint: it never fails.
  virtual void StartSync(FileHandle) {}
  // The file's size when the system knows it cheaply, so that a reader can
  // size its buffer or choose how to read. Only a hint: it never fails.
  virtual std::optional<std::uint64_t> SizeHint(FileHandle) { return std::nullopt; }
  virtual void Close(FileHandle file) = 0;
  virtual void Remove(const std::string& name) = 0;
  // Cuts an existing file to `size` bytes.
  virtual void Truncate(const std::string& name, std::uint64_t size) = 0;
  // Replaces `to` by `from` in one step.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step only while nothing stands under
  // `to`: fails with code 58 when anything does, a link to nothing too, and
  // then both names stay as they were.
  virtual void RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Whether `name` is a directory, through a link; false when nothing is
  // there or something else is.
  virtual bool IsDirectory(const std::string& name) = 0;
  // The names in a directory, without "." and "..", in no order.
  virtual std::vector<std::string> ListDirectory(const std::string& directory) = 0;

  // For a file that must appear whole under its name or not at all, and
  // leave nothing behind when the process is killed before that (a packet in
  // a tosser's inbound), two ways; the first where the system has it.
  //
  // A new file in `directory` that has no name: it is gone with the process
  // unless NameUnnamed gives it one. nullopt where the system or the file
  // system has no such files.
  virtual std::optional<FileHandle> CreateUnnamed(const std::string& directory) = 0;
  // Gives a file of CreateUnnamed the name `name` only while nothing stands
  // under it: fails with code 58 when anything does, the file still unnamed.
  virtual void NameUnnamed(FileHandle file, const std::string& name) = 0;
  // Creates `name`, which must not exist yet, held by this process for as
  // long as the handle is open: meanwhile RemoveUnheld leaves it alone. Fails
  // with code 58 when the name is taken, or was removed by another process's
  // RemoveUnheld just as it was made.
  virtual FileHandle CreateHeld(const std::string& name) = 0;
  // Renames a file of CreateHeld, open, only while nothing stands under
  // `to` (code 58 else, and both names stay as they were); it stays held.
  virtual void RenameHeld(FileHandle file, const std::string& from, const std::string& to) = 0;
  // Removes `name` when no process holds it, as one that was killed no
  // longer does; false, and nothing removed, while one does or when that
  // cannot be told. A name already gone counts as removed.
  virtual bool RemoveUnheld(const std::string& name) = 0;

  // Flushes the current directory, so that renames survive a power cut.
  virtual void SyncDirectory() = 0;
  // Flushes the directory that holds `name`, for a rename made elsewhere.
  virtual void SyncDirectoryOf(const std::string& name) = 0;
  // What `name` leads to; never fails, opens nothing.
  virtual PathFacts Examine(const std::string& name) = 0;
  // Takes an advisory lock on the current directory, so that only one run at
  // a time works in it; fails with code 55 while another run holds it. The
  // lock goes with the process however it ends, so a killed run blocks nobody.
  virtual void LockDirectory() = 0;
  virtual void UnlockDirectory() = 0;
};

// The real file system of the host, in the current directory.
FileSystem& HostFileSystem();

// Reads a whole file into memory.
std::string ReadWholeFile(FileSystem& fs, const std::string& name);

// Like ReadWholeFile, but a missing file gives false instead of a failure.
// Reads at most `limit` bytes, and leaves room for `room` more after them,
// so that a caller that appends does not move the whole contents.
bool ReadFileIfPresent(FileSystem& fs, const std::string& name, std::string* contents,
                       std::size_t limit = std::numeric_limits<std::size_t>::max(), std::size_t room = 0);

// Removes a file; a file that is not there is no failure.
void RemoveIfPresent(FileSystem& fs, const std::string& name);

}  // namespace vantomir
