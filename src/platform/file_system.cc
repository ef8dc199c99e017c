#include "platform/file_system.h"

#include <algorithm>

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

void RemoveIfPresent(FileSystem& fs, const std::string& name) {
  try {
    fs.Remove(name);
  } catch (const Failure& f) {
    if (f.code != kFileNotFound) throw;
  }
}

}  // namespace vantomir
