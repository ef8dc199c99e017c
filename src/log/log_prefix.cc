#include "log/log_prefix.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace vantomir {

namespace {

// Large reads: the check runs at the speed of the copy from the system.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

PrefixCheck CheckLogPrefix(FileSystem& fs, FileHandle log, std::uint64_t bytes, const Hash128& expected,
                           ContentHash* hash) {
  PrefixCheck check;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  std::uint64_t left = bytes;
  char last = '\0';
  while (left > 0) {
    const std::size_t n = fs.Read(log, buffer.get(), static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece)));
    if (n == 0) return check;  // the log is shorter now
    hash->Update(std::string_view(buffer.get(), n));
    last = buffer[n - 1];
    left -= n;
  }
  check.same = hash->Digest() == expected;
  check.goesOn = fs.SizeHint(log).value_or(0) > bytes;
  check.endsWithCr = last == '\r';
  return check;
}

}  // namespace vantomir
