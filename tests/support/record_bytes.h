// Hand-built record bytes for the history tests: little-endian numbers and
// blank-filled text fields, written out independently of the program's own
// encoders.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace vantomir::testing {

inline std::string Le(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i, value >>= 8) out.push_back(static_cast<char>(value & 0xFF));
  return out;
}
inline std::string I16(int v) { return Le(static_cast<std::uint16_t>(v), 2); }
inline std::string F32(float v) { return Le(std::bit_cast<std::uint32_t>(v), 4); }
inline std::string F64(double v) { return Le(std::bit_cast<std::uint64_t>(v), 8); }
inline std::string Text(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace vantomir::testing
