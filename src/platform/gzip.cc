#include "platform/gzip.h"

#include <zlib.h>

#include <functional>
#include <memory>
#include <string_view>

#include "base/failure.h"
#include "platform/file.h"

namespace vantomir {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

Failure Unsound(const std::string& name, std::string_view why) {
  return Failure{kDeviceIoError, name + ": not a sound gzip file (" + std::string(why) + ")"};
}

// zlib's stream, ended however the unpacking ends.
class Inflater {
 public:
  explicit Inflater(const std::string& name) {
    // 16 + the largest window: a gzip header and trailer, not zlib's own.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw Failure{kOutOfMemory, name + ": zlib"};
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& operator*() { return stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

bool IsGzipStart(std::string_view start) {
  return start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0x1F &&
         static_cast<unsigned char>(start[1]) == 0x8B;
}

std::uint64_t Unpack(FileSystem& fs, const std::string& from, const std::function<bool(std::string_view)>& take,
                     std::size_t piece) {
  File in = File::OpenRead(fs, from);
  const auto input = std::make_unique_for_overwrite<char[]>(kPiece);
  const auto output = std::make_unique_for_overwrite<char[]>(piece);
  Inflater inflater(from);
  z_stream& z = *inflater;
  std::uint64_t unpacked = 0;
  bool inMember = false;  // a member begun and not yet ended
  for (;;) {
    if (z.avail_in == 0) {
      const std::size_t n = in.Read(input.get(), kPiece);
      if (n == 0) break;
      z.next_in = reinterpret_cast<Bytef*>(input.get());
      z.avail_in = static_cast<uInt>(n);
    }
    inMember = true;
    z.next_out = reinterpret_cast<Bytef*>(output.get());
    z.avail_out = static_cast<uInt>(piece);
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      throw Unsound(from, z.msg != nullptr ? z.msg : "damaged");
    }
    const std::size_t made = piece - z.avail_out;
    unpacked += made;
    if (made > 0 && !take(std::string_view(output.get(), made))) {
      in.Close();
      return unpacked;
    }
    if (result == Z_STREAM_END) {
      // The next member, if any, starts afresh.
      inMember = false;
      if (inflateReset(&z) != Z_OK) throw Unsound(from, "reset");
    }
  }
  if (inMember) throw Unsound(from, "it ends before its stream does");
  in.Close();
  return unpacked;
}

std::uint64_t Gunzip(FileSystem& fs, const std::string& from, const std::string& to) {
  File out = File::Create(fs, to);
  const std::uint64_t unpacked = Unpack(fs, from, [&](std::string_view piece) {
    out.Write(piece);
    return true;
  });
  out.Close();
  return unpacked;
}

}  // namespace vantomir
