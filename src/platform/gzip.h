// Logs kept compressed by gzip (logrotate's `compress`), unpacked with zlib
// as they are read, so that a catch-up takes an archive as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vantomir {

// Whether a file's first bytes are gzip's magic (1F 8B).
bool IsGzipStart(std::string_view start);

// Unpacks the gzip file `from` (its members one after the other, as gzip
// and logrotate may append them) into `to`, created new or emptied, a
// megabyte at a time; returns the bytes unpacked. Data that is not sound
// gzip, or ends before its stream does, fails with code 57 and zlib's
// words; a failure to read or write fails as the file system does.
std::uint64_t Gunzip(FileSystem& fs, const std::string& from, const std::string& to);

// The same, each piece unpacked (`piece` bytes at most) handed to `take`,
// which stops the unpacking by giving false; returns the bytes unpacked to
// then.
std::uint64_t Unpack(FileSystem& fs, const std::string& from, const std::function<bool(std::string_view)>& take,
                     std::size_t piece = std::size_t{1} << 20);

}  // namespace vantomir
