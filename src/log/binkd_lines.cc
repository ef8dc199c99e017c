#include "log/binkd_lines.h"

#include <array>

#include "base/ascii_text.h"

namespace vantomir {

namespace {

bool IsLeap(int year) { return year % 4 == 0; }

// "MM/DD/YYYY HH:MM:SS", the year in four digits.
std::string DateAndTime(const BinkdStamp& s, int year) {
  return ZeroPadded(s.month, 2) + "/" + ZeroPadded(s.day, 2) + "/" + ZeroPadded(year, 4) + " " + ZeroPadded(s.hour, 2) +
         ":" + ZeroPadded(s.minute, 2) + ":" + ZeroPadded(s.second, 2);
}

}  // namespace

BinkdFile KindOfFile(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot != 4) return BinkdFile::kOther;
  const char a = ToLower(name[dot + 1]), b = ToLower(name[dot + 2]), c = ToLower(name[dot + 3]);
  if (a == 'p' && b == 'k' && c == 't') return BinkdFile::kPacket;
  static constexpr std::array<const char*, 7> kDays = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  const bool last = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
  for (const char* day : kDays) {
    if (a == day[0] && b == day[1] && last) return BinkdFile::kBundle;
  }
  return BinkdFile::kOther;
}

bool ReadBinkdTransfer(std::string_view rest, BinkdTransfer* out) {
  // The name may hold " (": the fields are the last parentheses' of the line.
  const std::size_t open = rest.rfind(" (");
  if (open == std::string_view::npos || open == 0 || !rest.ends_with(")")) return false;
  const std::string_view fields = rest.substr(open + 2, rest.size() - open - 3);
  std::size_t at = 0;
  double bytes = 0;
  while (at < fields.size() && fields[at] >= '0' && fields[at] <= '9') {
    bytes = bytes * 10 + (fields[at] - '0');
    ++at;
  }
  if (at == 0 || at > 19 || fields.substr(at, 2) != ", ") return false;
  const std::size_t comma = fields.rfind(", ");
  if (comma <= at) return false;
  const std::string_view node = BinkdNodeKey(fields.substr(comma + 2));
  if (node.empty()) return false;
  out->name = rest.substr(0, open);
  out->bytes = bytes;
  out->node = node;
  return true;
}

int BinkdYear(const BinkdStamp& stamp, const LocalDate& today) {
  const bool toCome = stamp.month > today.month || (stamp.month == today.month && stamp.day > today.day);
  int year = toCome ? today.year - 1 : today.year;
  if (stamp.month == 2 && stamp.day == 29) {
    while (!IsLeap(year)) --year;
  }
  return year;
}

std::string BinkdBeginText(const BinkdStamp& stamp, int year) { return "BEGIN " + DateAndTime(stamp, year) + " "; }

std::string BinkdEndText(const BinkdStamp& stamp, int year) { return "END " + DateAndTime(stamp, year) + " "; }

}  // namespace vantomir
