// The host's file system through POSIX calls (Linux and other Unix systems).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/failure.h"
#include "platform/file_system.h"

namespace vantomir {

namespace {

[[noreturn]] void Fail() { throw Failure{FailureCodeForErrno(errno)}; }

template <typename Call>
auto Retry(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

class PosixFileSystem : public FileSystem {
 public:
  FileHandle OpenRead(const std::string& name) override {
    int fd = Retry([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) Fail();
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) {
      err = errno;
    } else if (!S_ISREG(st.st_mode)) {
      err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    }
    if (err != 0) {
      ::close(fd);
      throw Failure{FailureCodeForErrno(err)};
    }
    return fd;
  }

  FileHandle Create(const std::string& name) override { return OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC); }

  FileHandle CreateExclusive(const std::string& name) override {
    return OpenWith(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  }

  FileHandle OpenAppend(const std::string& name) override { return OpenWith(name, O_WRONLY | O_CREAT | O_APPEND); }

  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override {
    ssize_t got = Retry([&] { return ::read(file, buffer, n); });
    if (got < 0) Fail();
    return static_cast<std::size_t>(got);
  }

  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    ssize_t got = Retry([&] { return ::pread(file, buffer, n, static_cast<off_t>(offset)); });
    if (got < 0) Fail();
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
      if (put < 0) Fail();
      if (put == 0) throw Failure{kDiskFull};
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  void Sync(FileHandle file) override {
    // Never retried: after a failed fsync the kernel may have dropped the data.
#if defined(__linux__)
    if (::fdatasync(file) != 0) Fail();
#else
    if (::fsync(file) != 0) Fail();
#endif
  }

  void StartSync(FileHandle file) override {
#if defined(__linux__)
    ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
  }

  void Close(FileHandle file) override {
    if (::close(file) != 0 && errno != EINTR) Fail();
  }

  void Remove(const std::string& name) override {
    if (::unlink(name.c_str()) != 0) Fail();
  }

  void Truncate(const std::string& name, std::uint64_t size) override {
    if (Retry([&] { return ::truncate(name.c_str(), static_cast<off_t>(size)); }) != 0) Fail();
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail();
  }

  void SyncDirectory() override {
    int fd = Retry([] { return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) Fail();
    if (::fsync(fd) != 0) {
      int err = errno;
      ::close(fd);
      throw Failure{FailureCodeForErrno(err)};
    }
    ::close(fd);
  }

  void LockDirectory() override {
    int fd = Retry([] { return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) Fail();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      throw Failure{err == EWOULDBLOCK ? kFileAlreadyOpen : FailureCodeForErrno(err)};
    }
    lock_ = fd;
  }

  void UnlockDirectory() override {
    if (lock_ < 0) return;
    ::close(lock_);
    lock_ = -1;
  }

 private:
  static FileHandle OpenWith(const std::string& name, int flags) {
    int fd = Retry([&] { return ::open(name.c_str(), flags | O_CLOEXEC, 0666); });
    if (fd < 0) Fail();
    return fd;
  }

  int lock_ = -1;
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace vantomir
