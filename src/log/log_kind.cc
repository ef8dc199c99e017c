#include "log/log_kind.h"

#include <string>

#include "log/binkd_lines.h"

namespace vantomir {

namespace {

constexpr std::size_t kLooked = std::size_t{64} << 10;

// Whether a line binkd is still writing may begin so: "M DD Mon HH:MM:SS
// [PID] " up to where it stops.
bool MayBecomeBinkdLine(std::string_view part) {
  static constexpr std::string_view kShape = "m dd aaa dd:dd:dd [";
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (i >= kShape.size()) {
      // The process id's digits, then "] ".
      const std::string_view pid = part.substr(kShape.size());
      const std::size_t digits = pid.find_first_not_of("0123456789");
      if (digits == std::string_view::npos) return true;
      const std::string_view after = pid.substr(digits);
      return digits > 0 && after.size() <= 2 && after[0] == ']' && (after.size() == 1 || after[1] == ' ');
    }
    bool fits = false;
    switch (kShape[i]) {
      case 'm':
        fits = c == ' ' || c == '-' || c == '+' || c == '?' || c == '!';
        break;
      case 'd':
        fits = c >= '0' && c <= '9';
        break;
      case 'a':
        fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        break;
      default:
        fits = c == kShape[i];
        break;
    }
    if (!fits) return false;
  }
  return true;
}

}  // namespace

std::optional<LogKind> KindOfLogStart(std::string_view bytes) {
  std::string line;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    line.clear();
    for (const char c : bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)) {
      if (c != '\0') line.push_back(c);
    }
    BinkdLine fields;
    if (end == std::string_view::npos) {
      // A line without its end, still being written or longer than the
      // bytes looked at, decides once it holds the layout's beginning.
      if (ReadBinkdLine(line, &fields)) return LogKind::kBinkd;
      if (MayBecomeBinkdLine(line)) return std::nullopt;
      return LogKind::kKeldo;
    }
    if (!line.empty()) return ReadBinkdLine(line, &fields) ? LogKind::kBinkd : LogKind::kKeldo;
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<LogKind> DetectLogKind(File& log) {
  std::string bytes(kLooked, '\0');
  bytes.resize(log.ReadFull(bytes.data(), bytes.size()));
  return KindOfLogStart(bytes);
}

}  // namespace vantomir
