// The host's file system through the Win32 API.
#include <windows.h>

#include <mutex>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "platform/file_system.h"

namespace vantomir {

int FailureCodeForWindowsError(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return kPathNotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return kDiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileAlreadyExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kFileAlreadyOpen;
    case ERROR_NOT_READY:
      return 71;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
      return 72;
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
      return kDeviceIoError;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
      return kBadFileNameLong;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    default:
      return kPathFileAccessError;
  }
}

namespace {

[[noreturn]] void Fail() { throw Failure{FailureCodeForWindowsError(::GetLastError())}; }

class WindowsFileSystem : public FileSystem {
 public:
  FileHandle OpenRead(const std::string& name) override {
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail();
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      throw Failure{kPermissionDenied};
    }
    return Keep(h);
  }

  // What was at the name goes first, a link as a link, so that the new file
  // is made in its place and nothing is written through it.
  FileHandle Create(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw Failure{kPermissionDenied};
      if (!::DeleteFileA(name.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) Fail();
    }
    return OpenWith(name, GENERIC_WRITE, CREATE_NEW);
  }

  FileHandle CreateExclusive(const std::string& name) override { return OpenWith(name, GENERIC_WRITE, CREATE_NEW); }

  FileHandle OpenAppend(const std::string& name) override {
    const FileHandle file = OpenWith(name, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (::GetFileType(At(file)) != FILE_TYPE_DISK) {
      Close(file);
      throw Failure{kPermissionDenied};
    }
    return file;
  }

  // A replacement renames over the name itself: links to files are rare on
  // Windows, and MoveFileEx would replace the link, not its target.
  std::string LinkTarget(const std::string& name) override { return name; }

  // A new file takes the access rules of its directory, as the old one did.
  void CopyOwnerAndMode(FileHandle, const std::string&) override {}

  std::size_t Read(FileHandle file, char* buffer, std::size_t n) override {
    DWORD got = 0;
    DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!::ReadFile(At(file), buffer, want, &got, nullptr)) Fail();
    return got;
  }

  std::size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!::ReadFile(At(file), buffer, want, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      Fail();
    }
    return got;
  }

  std::optional<std::uint64_t> SizeHint(FileHandle file) override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(At(file), &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  void Write(FileHandle file, const char* data, std::size_t n) override {
    while (n > 0) {
      DWORD put = 0;
      DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
      if (!::WriteFile(At(file), data, chunk, &put, nullptr)) Fail();
      if (put == 0) throw Failure{kDiskFull};
      data += put;
      n -= put;
    }
  }

  void Sync(FileHandle file) override {
    if (!::FlushFileBuffers(At(file))) Fail();
  }

  void Close(FileHandle file) override {
    HANDLE h = Release(file);
    if (!::CloseHandle(h)) Fail();
  }

  void Remove(const std::string& name) override {
    if (!::DeleteFileA(name.c_str())) Fail();
  }

  void Truncate(const std::string& name, std::uint64_t size) override {
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail();
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    const bool done = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!done) throw Failure{FailureCodeForWindowsError(err)};
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) Fail();
  }

  // Without MOVEFILE_REPLACE_EXISTING the move fails on a name in use.
  void RenameNoReplace(const std::string& from, const std::string& to) override {
    if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) Fail();
  }

  bool IsDirectory(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return false;
    throw Failure{FailureCodeForWindowsError(err)};
  }

  // The renames are written through already.
  void SyncDirectory() override {}
  void SyncDirectoryOf(const std::string&) override {}

  // Windows keeps no advisory lock on a directory, so the lock is a byte
  // range far beyond the end of KELDO.LOG, which every run has and which the
  // lock does not keep from being read or appended to.
  void LockDirectory() override {
    HANDLE h = ::CreateFileA("KELDO.LOG", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail();
    OVERLAPPED at = {};
    at.Offset = 0xFFFFFFF0u;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      DWORD err = ::GetLastError();
      ::CloseHandle(h);
      throw Failure{err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? kFileAlreadyOpen
                                                                           : FailureCodeForWindowsError(err)};
    }
    lock_ = h;
  }

  void UnlockDirectory() override {
    if (lock_ == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(lock_);
    lock_ = INVALID_HANDLE_VALUE;
  }

 private:
  FileHandle OpenWith(const std::string& name, DWORD access, DWORD disposition) {
    HANDLE h = ::CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail();
    return Keep(h);
  }

  // The table of handles is shared by the threads of a run.
  FileHandle Keep(HANDLE h) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = h;
        return static_cast<FileHandle>(i);
      }
    }
    handles_.push_back(h);
    return static_cast<FileHandle>(handles_.size() - 1);
  }

  HANDLE At(FileHandle file) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) throw Failure{kBadFileName};
    return handles_[static_cast<std::size_t>(file)];
  }

  HANDLE Release(FileHandle file) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) throw Failure{kBadFileName};
    return std::exchange(handles_[static_cast<std::size_t>(file)], INVALID_HANDLE_VALUE);
  }

  std::mutex mutex_;
  std::vector<HANDLE> handles_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
};

}  // namespace

FileSystem& HostFileSystem() {
  static WindowsFileSystem fs;
  return fs;
}

}  // namespace vantomir
