// The host's file system through POSIX calls (Linux and other Unix systems).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "platform/file_system.h"

namespace vantomir {

namespace {

[[noreturn]] void Fail(const std::string& name) { throw FileFailure(name, errno); }

[[noreturn]] void FailClosing(int fd, const std::string& name, int err) {
  ::close(fd);
  throw FileFailure(name, err);
}

// A name that is a FIFO, a device or a directory where a file is read or
// written; told apart from a denied access by its reason.
[[noreturn]] void FailNotRegular(const std::string& name) {
  throw Failure{kPermissionDenied, name + ": not a regular file"};
}

// Repeats a call that a signal interrupted before it did anything (on NFS
// and FUSE even fsync, rename, unlink and flock can be).
template <typename Call>
auto Retry(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// Opens without waiting (a FIFO without a writer would hold the open for
// ever) and takes only a regular file; then the file reads and writes as
// usual.
FileHandle OpenRegular(const std::string& name, int flags) {
  const int fd = Retry([&] { return ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666); });
  // For writing, a directory fails at once, and so does a FIFO that no one
  // reads.
  if (fd < 0 && errno == EISDIR) throw Failure{kPermissionDenied, name + ": " + std::strerror(EISDIR)};
  if (fd < 0 && errno == ENXIO) FailNotRegular(name);
  if (fd < 0) Fail(name);
  struct stat st;
  if (::fstat(fd, &st) != 0) FailClosing(fd, name, errno);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) throw Failure{kPermissionDenied, name + ": " + std::strerror(EISDIR)};
    FailNotRegular(name);
  }
  if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) FailClosing(fd, name, errno);
  return fd;
}

// An exclusive create makes a new regular file: nothing to wait for, nothing
// to check.
FileHandle CreateNew(const std::string& name) {
  const int fd =
      Retry([&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
  if (fd < 0) Fail(name);
  return fd;
}

// What a file system that keeps no owners or modes (FAT, some network
// shares) answers; the file then keeps what the system gives it.
bool CannotBeSetHere(int err) { return err == EPERM || err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP; }

void KeepOwnerAndMode(int fd, const struct stat& old, const std::string& name) {
  // The owner first: a change of owner clears the set-id bits.
  if (Retry([&] { return ::fchown(fd, old.st_uid, old.st_gid); }) != 0) {
    if (!CannotBeSetHere(errno)) Fail(name);
    // Not root: the group still, where the run belongs to it.
    if (Retry([&] { return ::fchown(fd, static_cast<uid_t>(-1), old.st_gid); }) != 0 && !CannotBeSetHere(errno)) {
      Fail(name);
    }
  }
  if (Retry([&] { return ::fchmod(fd, old.st_mode & 07777); }) != 0 && !CannotBeSetHere(errno)) Fail(name);
}

void SyncDirectoryAt(const std::string& path) {
  const std::string name = path + " (the directory)";
  const int fd = Retry([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) Fail(name);
  if (Retry([&] { return ::fsync(fd); }) != 0) FailClosing(fd, name, errno);
  ::close(fd);
}

#if defined(__linux__)
// The kernel's own file systems that a directory can be on, by the magic
// number statfs gives (linux/magic.h): they hold the kernel's files, never
// one a program writes, though root may find them writable.
struct KernelFileSystem {
  unsigned long magic;
  const char* name;
};
constexpr KernelFileSystem kKernelFileSystems[] = {
    {0x9fa0, "proc"},           {0x62656572, "sysfs"},  {0x64626720, "debugfs"},     {0x74726163, "tracefs"},
    {0x73636673, "securityfs"}, {0x27e0eb, "cgroup"},   {0x63677270, "cgroup2"},     {0x1cd1, "devpts"},
    {0xcafe4a11, "bpf"},        {0x6165676c, "pstore"}, {0xde5e81e4, "efivarfs"},    {0x62656570, "configfs"},
    {0x65735543, "fusectl"},    {0x19800202, "mqueue"}, {0x42494e4d, "binfmt_misc"}, {0xf97cff8c, "selinuxfs"},
    {0x43415d53, "smackfs"},    {0x6e736673, "nsfs"},   {0x958458f6, "hugetlbfs"},   {0x0187, "autofs"},
    {0x7655821, "resctrl"},     {0x6c6f6f70, "binder"}, {0x5a3c69f0, "apparmorfs"},  {0x9fa1, "openpromfs"},
    {0x9fa2, "usbdevfs"},       {0xabba1974, "xenfs"},
};

std::string KernelFileSystemOf(const std::string& directory) {
  struct statfs facts;
  if (directory.empty() || ::statfs(directory.c_str(), &facts) != 0) return {};
  for (const KernelFileSystem& kernel : kKernelFileSystems) {
    if (static_cast<unsigned long>(facts.f_type) == kernel.magic) return kernel.name;
  }
  return {};
}
#else
std::string KernelFileSystemOf(const std::string&) { return {}; }
#endif

std::string Resolved(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> path(::realpath(name.c_str(), nullptr), &std::free);
  return path == nullptr ? std::string() : std::string(path.get());
}

class PosixFileSystem : public FileSystem {
 public:
  FileHandle OpenRead(const std::string& name) override { return Named(OpenRegular(name, O_RDONLY), name); }

  FileHandle Create(const std::string& name) override {
    struct stat old;
    const bool present = ::lstat(name.c_str(), &old) == 0;
    if (!present && errno != ENOENT) Fail(name);
    if (present) {
      if (S_ISDIR(old.st_mode)) throw Failure{kPermissionDenied, name + ": " + std::strerror(EISDIR)};
      if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) FailNotRegular(name);
      if (Retry([&] { return ::unlink(name.c_str()); }) != 0 && errno != ENOENT) Fail(name);
    }
    const FileHandle fd = CreateNew(name);
    if (present && S_ISREG(old.st_mode)) {
      try {
        KeepOwnerAndMode(fd, old, name);
      } catch (const Failure&) {
        ::close(fd);
        throw;
      }
    }
    return Named(fd, name);
  }

  FileHandle CreateExclusive(const std::string& name) override { return Named(CreateNew(name), name); }

  FileHandle OpenAppend(const std::string& name) override {
    return Named(OpenRegular(name, O_WRONLY | O_CREAT | O_APPEND), name);
  }

  std::string LinkTarget(const std::string& name) override {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
      if (errno == ENOENT) return name;
      Fail(name);
    }
    if (!S_ISLNK(st.st_mode)) return name;
    std::string target = Resolved(name);
    if (target.empty()) {
      if (errno == ENOENT) throw Failure{kFileNotFound, name + ": a symbolic link that leads to nothing"};
      Fail(name);
    }
    return target;
  }

  void CopyOwnerAndMode(FileHandle file, const std::string& like) override {
    struct stat st;
    if (::stat(like.c_str(), &st) != 0) {
      if (errno == ENOENT) return;
      Fail(like);
    }
    KeepOwnerAndMode(file, st, NameOf(file));
  }

  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override {
    ssize_t got = Retry([&] { return ::read(file, buffer, n); });
    if (got < 0) Fail(NameOf(file));
    return static_cast<std::size_t>(got);
  }

  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    ssize_t got = Retry([&] { return ::pread(file, buffer, n, static_cast<off_t>(offset)); });
    if (got < 0) Fail(NameOf(file));
    return static_cast<std::size_t>(got);
  }

  std::optional<std::uint64_t> SizeHint(FileHandle file) override {
    struct stat st;
    if (::fstat(file, &st) != 0 || st.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }

  void Write(FileHandle file, const char* data, std::size_t n) override {
    while (n > 0) {
      // In pieces: one write of hundreds of megabytes ran at a third of the
      // speed of the same bytes a megabyte at a time.
      const std::size_t piece = std::min<std::size_t>(n, 1 << 20);
      ssize_t put = Retry([&] { return ::write(file, data, piece); });
      if (put < 0) Fail(NameOf(file));
      if (put == 0) throw FileFailure(NameOf(file), ENOSPC);
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  void Sync(FileHandle file) override {
    // Repeated only when interrupted: after any other failure the kernel
    // may have dropped the data, and a second flush would pass without it.
#if defined(__linux__)
    if (Retry([&] { return ::fdatasync(file); }) != 0) Fail(NameOf(file));
#else
    if (Retry([&] { return ::fsync(file); }) != 0) Fail(NameOf(file));
#endif
  }

  void StartSync(FileHandle file) override {
#if defined(__linux__)
    ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
  }

  // Never repeated: on Linux the descriptor is gone even when close is
  // interrupted, and a second close could hit another thread's new file.
  void Close(FileHandle file) override {
    const std::string name = Forget(file);
    if (::close(file) != 0 && errno != EINTR) Fail(name);
  }

  void Remove(const std::string& name) override {
    if (Retry([&] { return ::unlink(name.c_str()); }) != 0) Fail(name);
  }

  void Truncate(const std::string& name, std::uint64_t size) override {
    if (Retry([&] { return ::truncate(name.c_str(), static_cast<off_t>(size)); }) != 0) Fail(name);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (Retry([&] { return ::rename(from.c_str(), to.c_str()); }) != 0) Fail(from + " to " + to);
  }

  void RenameNoReplace(const std::string& from, const std::string& to) override {
#if defined(__linux__)
    if (Retry([&] { return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); }) == 0) {
      return;
    }
    // Only a file system that lacks the flag (an older kernel, some network
    // and FUSE ones) goes on to the second name below.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) Fail(from + " to " + to);
#endif
    // A second name, made only where none is, then the first one removed.
    if (Retry([&] { return ::link(from.c_str(), to.c_str()); }) != 0) Fail(from + " to " + to);
    if (Retry([&] { return ::unlink(from.c_str()); }) != 0) Fail(from);
  }

  bool IsDirectory(const std::string& name) override {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno == ENOENT || errno == ENOTDIR) return false;
    Fail(name);
  }

  std::vector<std::string> ListDirectory(const std::string& directory) override {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) Fail(directory);
    std::vector<std::string> names;
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) throw FileFailure(directory, err);
    return names;
  }

  std::optional<FileHandle> CreateUnnamed(const std::string& directory) override {
#if defined(__linux__) && defined(O_TMPFILE)
    // The name is given through /proc/self/fd, as any user may; without it
    // (/proc not mounted) there is no way to name the file.
    if (::access("/proc/self/fd", X_OK) != 0) return std::nullopt;
    const int fd = Retry([&] { return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd >= 0) return Named(fd, directory + " (a file without a name yet)");
    // What a kernel or a file system without such files answers (NFS,
    // FUSE, FAT, a kernel before 3.11).
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS) return std::nullopt;
    Fail(directory);
#else
    (void)directory;
    return std::nullopt;
#endif
  }

  void NameUnnamed(FileHandle file, const std::string& name) override {
    // linkat never replaces a name: EEXIST, code 58, when one stands there.
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (Retry([&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW); }) != 0) {
      Fail(name);
    }
  }

  FileHandle CreateHeld(const std::string& name) override {
    const int fd = CreateNew(name);
    if (Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      const int err = errno;
      // Another run's RemoveUnheld holds it for a moment, and removes it.
      if (err == EWOULDBLOCK) FailClosing(fd, name, EEXIST);
      // A file system without locks (some network ones) makes the file
      // unheld; RemoveUnheld, which cannot tell there either, leaves it be.
      if (err != ENOLCK && err != EOPNOTSUPP && err != EINVAL) FailClosing(fd, name, err);
    }
    // Removed by another run's RemoveUnheld between the create and the
    // lock: the name no longer leads to this file.
    struct stat mine;
    struct stat there;
    if (::fstat(fd, &mine) != 0) FailClosing(fd, name, errno);
    if (::lstat(name.c_str(), &there) != 0 || there.st_ino != mine.st_ino || there.st_dev != mine.st_dev) {
      FailClosing(fd, name, EEXIST);
    }
    return Named(fd, name);
  }

  // The hold goes with the open file, which a rename does not touch.
  void RenameHeld(FileHandle, const std::string& from, const std::string& to) override { RenameNoReplace(from, to); }

  bool RemoveUnheld(const std::string& name) override {
    const int fd = Retry([&] { return ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return errno == ENOENT;
    bool removed = false;
    struct stat held;
    struct stat there;
    // The name must still lead to the file locked: a new one made under it
    // meanwhile is held by its maker.
    if (Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 && ::fstat(fd, &held) == 0 &&
        S_ISREG(held.st_mode) && ::lstat(name.c_str(), &there) == 0 && there.st_ino == held.st_ino &&
        there.st_dev == held.st_dev) {
      if (Retry([&] { return ::unlink(name.c_str()); }) != 0 && errno != ENOENT) FailClosing(fd, name, errno);
      removed = true;
    }
    ::close(fd);
    return removed;
  }

  void SyncDirectory() override { SyncDirectoryAt("."); }

  void SyncDirectoryOf(const std::string& name) override {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return SyncDirectoryAt(".");
    SyncDirectoryAt(slash == 0 ? "/" : name.substr(0, slash));
  }

  PathFacts Examine(const std::string& name) override {
    PathFacts facts;
    const std::size_t slash = name.rfind('/');
    facts.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0) {
        facts.kind = PathFacts::Kind::kLinkToNothing;
      } else {
        facts.kind = S_ISREG(st.st_mode)   ? PathFacts::Kind::kRegular
                     : S_ISDIR(st.st_mode) ? PathFacts::Kind::kDirectory
                                           : PathFacts::Kind::kOther;
        facts.resolved = Resolved(name);
      }
    }
    const std::string directory = Resolved(facts.directory);
    struct stat dir;
    facts.directoryExists = !directory.empty() && ::stat(directory.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode);
    if (facts.resolved.empty() && facts.directoryExists) {
      facts.resolved =
          directory + (directory == "/" ? "" : "/") + name.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    std::string home = directory;
    if (facts.kind == PathFacts::Kind::kRegular) {
      const std::size_t last = facts.resolved.rfind('/');
      home = last == 0 ? "/" : facts.resolved.substr(0, last);
    }
    facts.directoryWritable = !home.empty() && ::access(home.c_str(), W_OK | X_OK) == 0;
    facts.directoryKernelFileSystem = KernelFileSystemOf(home);
    return facts;
  }

  void LockDirectory() override {
    int fd = Retry([] { return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) Fail("the current directory");
    if (Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) {
        throw Failure{kFileAlreadyOpen, "the history is held by another run of Vantomir in this directory"};
      }
      throw FileFailure("the lock of the current directory", err);
    }
    lock_ = fd;
  }

  void UnlockDirectory() override {
    if (lock_ < 0) return;
    ::close(lock_);
    lock_ = -1;
  }

 private:
  // The name each open descriptor was opened with, for the reason of a
  // failure on it; threads read one file at the same time.
  FileHandle Named(FileHandle fd, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = static_cast<std::size_t>(fd);
    if (names_.size() <= at) names_.resize(at + 1);
    names_[at] = name;
    return fd;
  }
  std::string NameOf(FileHandle fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = static_cast<std::size_t>(fd);
    return fd >= 0 && at < names_.size() ? names_[at] : std::string("a file");
  }
  std::string Forget(FileHandle fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = static_cast<std::size_t>(fd);
    return fd >= 0 && at < names_.size() ? std::exchange(names_[at], std::string()) : std::string("a file");
  }

  std::mutex mutex_;
  std::vector<std::string> names_;
  int lock_ = -1;
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace vantomir

namespace vantomir {

bool SamePath(std::string_view a, std::string_view b) { return a == b; }

}  // namespace vantomir
