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

// Whole records of the six files.
inline std::string HeaderRecord(int month, int day, float year) {
  return I16(month) + I16(day) + F32(year) + std::string(27, '\0');
}
inline std::string EchoDay(const std::string& tag, float r, float s) { return Text(tag, 25) + F32(r) + F32(s); }
inline std::string EchoKept(const std::string& tag, float r, float s, int first) {
  return EchoDay(tag, r, s) + I16(first);
}
inline std::string InDay(const std::string& node, double p, double a, int d) {
  return Text(node, 15) + F64(p) + F64(a) + I16(d);
}
inline std::string InKept(const std::string& node, double p, double a, int d, int first) {
  return InDay(node, p, a, d) + I16(first);
}
inline std::string OutDay(const std::string& node, double p) { return Text(node, 15) + F64(p); }
inline std::string OutKept(const std::string& node, double p, int first) { return OutDay(node, p) + I16(first); }

}  // namespace vantomir::testing
