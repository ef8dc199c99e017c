// The host's file system through the Win32 API.
#include <windows.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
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

// The system's own words for an error code, without the line end it ends with.
std::string ErrorText(DWORD err) {
  char* text = nullptr;
  const DWORD n =
      ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, err, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(err);
  if (text != nullptr) ::LocalFree(text);
  words.resize(TrimRight(words, "\n\r ").size());
  return words;
}

[[noreturn]] void FailWith(const std::string& name, DWORD err) {
  throw Failure{FailureCodeForWindowsError(err), name + ": " + ErrorText(err)};
}

[[noreturn]] void Fail(const std::string& name) { FailWith(name, ::GetLastError()); }

[[noreturn]] void FailNotRegular(const std::string& name) {
  throw Failure{kPermissionDenied, name + ": not a regular file"};
}

bool IsDevicePath(const std::string& path) { return path.rfind("\\\\.\\", 0) == 0; }

class WindowsFileSystem : public FileSystem {
 public:
  FileHandle OpenRead(const std::string& name) override {
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(name);
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      FailNotRegular(name);
    }
    return Keep(h, name);
  }

  // What was at the name goes first, a link as a link, so that the new file
  // is made in its place and nothing is written through it.
  FileHandle Create(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw Failure{kPermissionDenied, name + ": a directory"};
      if (!::DeleteFileA(name.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) Fail(name);
    }
    return OpenWith(name, GENERIC_WRITE, CREATE_NEW);
  }

  FileHandle CreateExclusive(const std::string& name) override { return OpenWith(name, GENERIC_WRITE, CREATE_NEW); }

  FileHandle OpenAppend(const std::string& name) override {
    const FileHandle file = OpenWith(name, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (::GetFileType(At(file)) != FILE_TYPE_DISK) {
      Close(file);
      FailNotRegular(name);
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
    if (!::ReadFile(At(file), buffer, want, &got, nullptr)) Fail(NameOf(file));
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
      Fail(NameOf(file));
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
      if (!::WriteFile(At(file), data, chunk, &put, nullptr)) Fail(NameOf(file));
      if (put == 0) FailWith(NameOf(file), ERROR_DISK_FULL);
      data += put;
      n -= put;
    }
  }

  void Sync(FileHandle file) override {
    if (!::FlushFileBuffers(At(file))) Fail(NameOf(file));
  }

  void Close(FileHandle file) override {
    std::string name;
    HANDLE h = Release(file, &name);
    if (!::CloseHandle(h)) Fail(name);
  }

  void Remove(const std::string& name) override {
    if (!::DeleteFileA(name.c_str())) Fail(name);
  }

  void Truncate(const std::string& name, std::uint64_t size) override {
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(name);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    const bool done = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!done) FailWith(name, err);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      Fail(from + " to " + to);
    }
  }

  // Without MOVEFILE_REPLACE_EXISTING the move fails on a name in use.
  void RenameNoReplace(const std::string& from, const std::string& to) override {
    if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) Fail(from + " to " + to);
  }

  bool IsDirectory(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return false;
    FailWith(name, err);
  }

  std::vector<std::string> ListDirectory(const std::string& directory) override {
    WIN32_FIND_DATAA found;
    const std::string pattern = directory + (directory.ends_with('/') || directory.ends_with('\\') ? "*" : "\\*");
    HANDLE h = ::FindFirstFileA(pattern.c_str(), &found);
    std::vector<std::string> names;
    if (h == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
      Fail(directory);
    }
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(h, &found));
    const DWORD err = ::GetLastError();
    ::FindClose(h);
    if (err != ERROR_NO_MORE_FILES) FailWith(directory, err);
    return names;
  }

  // Windows has no file without a name: a packet is written under a held
  // name instead.
  std::optional<FileHandle> CreateUnnamed(const std::string&) override { return std::nullopt; }
  void NameUnnamed(FileHandle, const std::string& name) override {
    throw Failure{kPathFileAccessError, name + ": Windows keeps no file without a name"};
  }

  // Opened without FILE_SHARE_DELETE: while the handle is open, no other
  // process can delete or rename the file, and when the process ends,
  // however, the handle goes with it.
  FileHandle CreateHeld(const std::string& name) override {
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(name);
    return Keep(h, name);
  }

  // Renamed through its own handle, which alone may: MoveFileEx would open
  // it again and meet the share mode that holds it.
  void RenameHeld(FileHandle file, const std::string& from, const std::string& to) override {
    wchar_t full[MAX_PATH * 4];
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> given(static_cast<std::size_t>(wide > 0 ? wide : 1));
    ::MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, given.data(), wide);
    const DWORD length = ::GetFullPathNameW(given.data(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) Fail(from + " to " + to);
    const std::size_t bytes = length * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, full, bytes);
    if (!::SetFileInformationByHandle(At(file), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
      Fail(from + " to " + to);
    }
  }

  // A held file cannot be deleted while its handle is open.
  bool RemoveUnheld(const std::string& name) override {
    if (::DeleteFileA(name.c_str())) return true;
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return true;
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED) return false;
    FailWith(name, err);
  }

  // The renames are written through already.
  void SyncDirectory() override {}
  void SyncDirectoryOf(const std::string&) override {}

  // A directory's permissions are its access rules, which no attribute
  // tells; it counts as writable, and a refused write fails the run later.
  PathFacts Examine(const std::string& name) override {
    PathFacts facts;
    const std::size_t slash = name.find_last_of("\\/");
    facts.directory = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    char full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    if (length > 0 && length < sizeof full) facts.resolved.assign(full, length);
    if (IsDevicePath(facts.resolved)) {
      facts.kind = PathFacts::Kind::kOther;
      return facts;
    }
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      facts.kind =
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathFacts::Kind::kDirectory : PathFacts::Kind::kRegular;
    }
    const DWORD directory = ::GetFileAttributesA(facts.directory.c_str());
    facts.directoryExists = directory != INVALID_FILE_ATTRIBUTES && (directory & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.directoryWritable = facts.directoryExists;
    return facts;
  }

  // Windows keeps no advisory lock on a directory, so the lock is a byte
  // range far beyond the end of KELDO.LOG, which every run has and which the
  // lock does not keep from being read or appended to.
  void LockDirectory() override {
    HANDLE h = ::CreateFileA("KELDO.LOG", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("KELDO.LOG (for the lock)");
    OVERLAPPED at = {};
    at.Offset = 0xFFFFFFF0u;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      DWORD err = ::GetLastError();
      ::CloseHandle(h);
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
        throw Failure{kFileAlreadyOpen, "the history is held by another run of Vantomir in this directory"};
      }
      FailWith("the lock of KELDO.LOG", err);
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
    if (h == INVALID_HANDLE_VALUE) Fail(name);
    return Keep(h, name);
  }

  // The table of handles, with the name each was opened by, is shared by
  // the threads of a run.
  FileHandle Keep(HANDLE h, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = h;
        names_[i] = name;
        return static_cast<FileHandle>(i);
      }
    }
    handles_.push_back(h);
    names_.push_back(name);
    return static_cast<FileHandle>(handles_.size() - 1);
  }

  HANDLE At(FileHandle file) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) throw Failure{kBadFileName};
    return handles_[static_cast<std::size_t>(file)];
  }

  std::string NameOf(FileHandle file) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file < 0 || static_cast<std::size_t>(file) >= names_.size()) return "a file";
    return names_[static_cast<std::size_t>(file)];
  }

  HANDLE Release(FileHandle file, std::string* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) throw Failure{kBadFileName};
    *name = std::exchange(names_[static_cast<std::size_t>(file)], std::string());
    return std::exchange(handles_[static_cast<std::size_t>(file)], INVALID_HANDLE_VALUE);
  }

  std::mutex mutex_;
  std::vector<HANDLE> handles_;
  std::vector<std::string> names_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
};

}  // namespace

FileSystem& HostFileSystem() {
  static WindowsFileSystem fs;
  return fs;
}

bool SamePath(std::string_view a, std::string_view b) { return EqualIgnoringCase(a, b); }

}  // namespace vantomir
