// Shared helpers of the tests: a scratch directory that the test works in,
// small file helpers, a run of the built program, and a file system that
// fails chosen operations.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vantomir::testing {

// Makes a fresh directory, changes into it, and on destruction changes back
// and removes it with everything in it.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

void WriteFile(const std::string& name, const std::string& contents);
std::string ReadFile(const std::string& name);
// Every record of the three history files of the current directory, by file
// and key ("TINSTATS.DAT 2:250/1        "): what a merge left, whatever the
// order of the records.
std::map<std::string, std::string> HistoryRecordsByKey();
// Every file under the current directory by path, its bytes; a link as the
// name of its target, a directory as "(directory)".
std::map<std::string, std::string> DirectoryTree();
bool FileExists(const std::string& name);
// True when a NAME.tmp file stands in the current directory.
bool AnyTemporaryFile();

// The failure code an operation ends with, or 0 when it returns.
int FailureOf(const std::function<void()>& operation);

// Lines joined with CR LF, the last one ended too.
std::string DosLines(const std::vector<std::string>& lines);

// A line with each piece starting at its 1-based column, blanks between.
std::string Columns(const std::vector<std::pair<int, std::string>>& pieces);

struct ProgramResult {
  int status = -1;     // exit status, or -1 if killed by a signal
  int signal = 0;      // the signal that ended it
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs the built vantomir in `directory` with the arguments, standard input
// given by `input` (closed right after it is written), standard output and
// standard error captured, TERM and NO_COLOR cleared, no locale (LC_ALL,
// LC_CTYPE, LANG), every signal at its default action. A run that takes more than a minute is ended by SIGALRM,
// so that a program that hangs fails its test instead of holding up the
// suite.
ProgramResult RunVantomir(const std::string& directory, const std::vector<std::string>& arguments,
                          const std::string& input = "");

// The tests run another build of the program (VANTOMIR_TEST_COMMAND), such
// as the Windows one under Wine, which knows none of the POSIX checks.
bool TestingAnotherBuild();

// In a child's setUp: the locale of a UTF-8 terminal.
void Utf8Locale();

struct ChildOptions {
  // Runs in the child just before the program starts: limits, closed
  // descriptors, another user.
  std::function<void()> setUp;
  // Standard output is read up to this many bytes (at least one read), then
  // its pipe is closed, as by `vantomir | head`.
  std::size_t readLimit = static_cast<std::size_t>(-1);
  // The program is run from a copy that every user may reach, for a run as
  // another user: the build may lie in a directory only its owner can enter
  // (root's home, mode 0700).
  bool anyUser = false;
};

ProgramResult RunVantomirWith(const std::string& directory, const std::vector<std::string>& arguments,
                              const ChildOptions& options);

// Forwards every call to another file system and counts them; the operation
// numbered `failAt` (from 1) fails with `errnoCode`, and with `sticky` every
// operation from then on fails too.
class FaultInjectingFileSystem : public FileSystem {
 public:
  explicit FaultInjectingFileSystem(FileSystem& inner) : inner_(inner) {}

  void FailAt(std::uint64_t operation, int errnoCode, bool sticky = false) {
    failAt_ = operation;
    errno_ = errnoCode;
    sticky_ = sticky;
  }
  // Fails the `occurrence`th operation of one kind (counted from 1), which
  // names the same operation in every run even where threads interleave.
  void FailAtKind(const std::string& kind, std::uint64_t occurrence, int errnoCode) {
    failKind_ = kind;
    failAt_ = occurrence;
    errno_ = errnoCode;
    sticky_ = false;
  }
  // Sleeps in every open of a name that ends with `suffix`, so that other
  // threads' work goes on meanwhile.
  void SlowOpens(const std::string& suffix, std::chrono::milliseconds pause) {
    slowSuffix_ = suffix;
    pause_ = pause;
  }
  // "open NAME", "rename NAME" (the new name) or "sync ." (the current
  // directory flushed) for each open, rename and flush of the directory so
  // far; a file made without a name is opened as "open DIRECTORY/", and
  // named as a rename.
  const std::vector<std::string>& names() const { return names_; }
  std::uint64_t operations() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  // The kind of each operation so far ("open", "read", "write", ...).
  const std::vector<std::string>& log() const { return log_; }

  FileHandle OpenRead(const std::string& name) override;
  FileHandle Create(const std::string& name) override;
  FileHandle CreateExclusive(const std::string& name) override;
  FileHandle OpenAppend(const std::string& name) override;
  std::string LinkTarget(const std::string& name) override;
  void CopyOwnerAndMode(FileHandle file, const std::string& like) override;
  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override;
  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override;
  void Write(FileHandle file, const char* data, std::size_t n) override;
  void Sync(FileHandle file) override;
  // A hint that cannot fail: passed on, not counted.
  void StartSync(FileHandle file) override { inner_.StartSync(file); }
  std::optional<std::uint64_t> SizeHint(FileHandle file) override { return inner_.SizeHint(file); }
  void Close(FileHandle file) override;
  void Remove(const std::string& name) override;
  void Truncate(const std::string& name, std::uint64_t size) override;
  void Rename(const std::string& from, const std::string& to) override;
  void RenameNoReplace(const std::string& from, const std::string& to) override;
  bool IsDirectory(const std::string& name) override;
  std::vector<std::string> ListDirectory(const std::string& directory) override;
  std::optional<FileHandle> CreateUnnamed(const std::string& directory) override;
  void NameUnnamed(FileHandle file, const std::string& name) override;
  FileHandle CreateHeld(const std::string& name) override;
  void RenameHeld(FileHandle file, const std::string& from, const std::string& to) override;
  bool RemoveUnheld(const std::string& name) override;
  void SyncDirectory() override;
  void SyncDirectoryOf(const std::string& name) override;
  // A question, not an operation on a file: passed on, not counted.
  PathFacts Examine(const std::string& name) override { return inner_.Examine(name); }
  void LockDirectory() override;
  void UnlockDirectory() override { inner_.UnlockDirectory(); }

 private:
  void Step(const char* kind);
  void Named(const char* kind, const std::string& name);

  FileSystem& inner_;
  // The threads that read the log ahead call it at the same time.
  std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::string failKind_;  // empty: failAt_ counts every operation
  std::uint64_t kindCount_ = 0;
  std::uint64_t failAt_ = 0;
  int errno_ = 0;
  bool sticky_ = false;
  std::vector<std::string> log_;
  std::vector<std::string> names_;
  std::string slowSuffix_;
  std::chrono::milliseconds pause_{0};
};

}  // namespace vantomir::testing
