#include "platform/file_system.h"

#include <algorithm>
#include <utility>

#include "base/failure.h"
#include "platform/file.h"

namespace vantomir {

std::string ReadWholeFile(FileSystem& fs, const std::string& name) {
  std::string contents;
  if (!ReadFileIfPresent(fs, name, &contents)) throw Failure{kFileNotFound};
  return contents;
}

bool ReadFileIfPresent(FileSystem& fs, const std::string& name, std::string* contents, std::size_t limit,
                       std::size_t room) {
  File file = File::OpenReadIfPresent(fs, name);
  if (!file.is_open()) return false;
  // Straight into the string: sized by the hint, and one byte more, so that
  // the second read already meets the end.
  const std::uint64_t hint = file.SizeHint().value_or(0);
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(hint + 1, limit));
  contents->reserve(first + room);
  contents->resize(first);
  std::size_t size = 0;
  while (size < limit) {
    if (size == contents->size()) contents->resize(std::min(limit, std::max<std::size_t>(2 * size, 1 << 16)));
    std::size_t n = file.Read(contents->data() + size, contents->size() - size);
    if (n == 0) break;
    size += n;
  }
  contents->resize(size);
  file.Close();
  return true;
}

std::uint64_t FileLength(FileSystem& fs, FileHandle file) {
  if (const std::optional<std::uint64_t> hint = fs.SizeHint(file)) return *hint;
  char buffer[1 << 14];
  std::uint64_t length = 0;
  for (std::size_t n; (n = fs.ReadAt(file, length, buffer, sizeof buffer)) > 0;) length += n;
  return length;
}

void ReadExactlyAt(FileSystem& fs, FileHandle file, const std::string& name, std::uint64_t offset, char* buffer,
                   std::size_t n) {
  for (std::size_t got = 0; got < n;) {
    const std::size_t r = fs.ReadAt(file, offset + got, buffer + got, n - got);
    if (r == 0) throw Failure{kDeviceIoError, name + ": the file ended while it was read"};
    got += r;
  }
}

void RemoveIfPresent(FileSystem& fs, const std::string& name) {
  try {
    fs.Remove(name);
  } catch (const Failure& f) {
    if (f.code != kFileNotFound) throw;
  }
}

}  // namespace vantomir
