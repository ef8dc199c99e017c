// Log lines for the tests, with their fields in the columns the handlers
// read them from.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace vantomir::testing {

// `value` right-aligned in `width` columns.
inline std::string Right(long value, std::size_t width) {
  std::string s = std::to_string(value);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

inline std::string Echo(const std::string& tag, int received, int sent) {
  return Columns(
      {{1, "+ ECHO"}, {13, tag}, {45, Right(received, 4)}, {49, " in,"}, {57, Right(sent, 4)}, {61, " out"}});
}
inline std::string Dupes(const std::string& tag, int n) {
  return Columns({{1, "+ ECHO"}, {13, tag}, {33, "dupes only"}, {62, "Dupes=" + std::to_string(n)}});
}
inline std::string PacketIn(const std::string& node, long bytes) {
  return "   @ O=2:" + node + ".0 S=" + std::to_string(bytes) + "b packet";
}
inline std::string ArchiveIn(const std::string& node, long bytes) {
  return "&  Unpacking from " + node + "; " + std::to_string(bytes) + "b archive";
}
inline std::string PacketOut(const std::string& node, long bytes) {
  return ">  Packing     " + node + " (" + std::to_string(bytes) + "b)";
}
inline std::string BeginLine(const std::string& date) { return "BEGIN " + date + " 03:00:01 Keldo toss"; }
inline std::string EndLine(const std::string& date) { return "END " + date + " 03:04:27 toss done"; }
// A day's log: its BEGIN line, the lines, its END line, each ended by CR LF.
inline std::string Day(const std::string& date, std::vector<std::string> lines) {
  lines.insert(lines.begin(), BeginLine(date));
  lines.push_back(EndLine(date));
  return DosLines(lines);
}

}  // namespace vantomir::testing
