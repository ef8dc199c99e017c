// The lines of binkd's log taken apart. binkd (1.1a) writes every line as
//
//   + 05 Mar 08:01:09 [28202] rcvd: 65e6d13e.su0 (5529, 5529.00 CPS, 2:5020/2@fidonet)
//
// a marker (blank, "-", "+", "?" or "!", the last two its errors), the day
// and the month without a year, the time, the id of the process that wrote
// it (its sessions run side by side, their lines interleaved) and the text.
// Taking a line apart touches nothing else, so that lines can be read on
// other threads; every view points into the line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantomir {

// A line's date and time; the year is the reader's to find (BinkdYear).
struct BinkdStamp {
  std::uint8_t month = 0;  // 1 to 12
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  friend bool operator==(const BinkdStamp&, const BinkdStamp&) = default;
};

// What a line's text says, of what the figures take: a file received or
// sent, a node named by the session ("addr:" the remote's addresses, "call
// to" the node an outgoing session calls), a session's start and end, and
// binkd's own start ("BEGIN, binkd/..."), which ends every session.
enum class BinkdText : std::uint8_t { kOther, kReceived, kSent, kAddress, kCall, kSessionStart, kSessionEnd, kStart };

struct BinkdLine {
  char marker = ' ';
  BinkdStamp stamp;
  std::uint64_t pid = 0;
  std::string_view text;  // after the process id and its blank
  bool IsError() const { return marker == '?' || marker == '!'; }
};

namespace binkd_line {

inline bool Digit(char c) { return c >= '0' && c <= '9'; }
inline unsigned Two(const char* p) {
  return static_cast<unsigned>(p[0] - '0') * 10 + static_cast<unsigned>(p[1] - '0');
}

// The month of its English three-letter name, as binkd writes it whatever
// the locale; 0 for none.
inline unsigned Month(const char* p) {
  const std::uint32_t name = static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 16 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
                             static_cast<unsigned char>(p[2]);
  constexpr auto kName = [](const char* s) {
    return static_cast<std::uint32_t>(s[0]) << 16 | static_cast<std::uint32_t>(s[1]) << 8 |
           static_cast<std::uint32_t>(s[2]);
  };
  switch (name) {
    case kName("Jan"):
      return 1;
    case kName("Feb"):
      return 2;
    case kName("Mar"):
      return 3;
    case kName("Apr"):
      return 4;
    case kName("May"):
      return 5;
    case kName("Jun"):
      return 6;
    case kName("Jul"):
      return 7;
    case kName("Aug"):
      return 8;
    case kName("Sep"):
      return 9;
    case kName("Oct"):
      return 10;
    case kName("Nov"):
      return 11;
    case kName("Dec"):
      return 12;
    default:
      return 0;
  }
}

// The most days a month has in any year: 29 February is a date in some.
inline unsigned MostDays(unsigned month) {
  static constexpr unsigned char kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month];
}

// The shortest line of the layout: "M DD Mon HH:MM:SS [P] ".
inline constexpr std::size_t kShortest = 22;
// A process id of more digits is none binkd writes.
inline constexpr std::size_t kMostPidDigits = 19;

}  // namespace binkd_line

// Whether `line` has binkd's layout, with a date that some year holds and a
// time of the day; its fields into `out`. Inline: it runs for every line.
inline bool ReadBinkdLine(std::string_view line, BinkdLine* out) {
  using namespace binkd_line;
  const char* p = line.data();
  const std::size_t n = line.size();
  if (n < kShortest) return false;
  const char m = p[0];
  if (!(m == ' ' || m == '-' || m == '+' || m == '?' || m == '!')) return false;
  if (p[1] != ' ' || p[4] != ' ' || p[8] != ' ' || p[11] != ':' || p[14] != ':' || p[17] != ' ' || p[18] != '[') {
    return false;
  }
  if (!Digit(p[2]) || !Digit(p[3]) || !Digit(p[9]) || !Digit(p[10]) || !Digit(p[12]) || !Digit(p[13]) ||
      !Digit(p[15]) || !Digit(p[16])) {
    return false;
  }
  const unsigned month = Month(p + 5);
  const unsigned day = Two(p + 2);
  const unsigned hour = Two(p + 9), minute = Two(p + 12), second = Two(p + 15);
  if (month == 0 || day == 0 || day > MostDays(month) || hour > 23 || minute > 59 || second > 59) return false;
  std::size_t at = 19;
  std::uint64_t pid = 0;
  while (at < n && Digit(p[at]) && at - 19 < kMostPidDigits) pid = pid * 10 + static_cast<unsigned>(p[at++] - '0');
  if (at == 19 || at + 1 >= n || p[at] != ']' || p[at + 1] != ' ') return false;
  out->marker = m;
  out->stamp =
      BinkdStamp{static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(hour),
                 static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second)};
  out->pid = pid;
  out->text = line.substr(at + 2);
  return true;
}

// What the text says, and in `rest` what follows the words that say it: the
// transfer of "rcvd:" and "sent:", the address of "addr:" and "call to".
inline BinkdText ClassifyBinkdText(std::string_view text, std::string_view* rest) {
  auto starts = [&](std::string_view words) {
    if (text.size() < words.size() || std::memcmp(text.data(), words.data(), words.size()) != 0) return false;
    *rest = text.substr(words.size());
    return true;
  };
  if (text.empty()) return BinkdText::kOther;
  switch (text[0]) {
    case 'r':
      return starts("rcvd: ") ? BinkdText::kReceived : BinkdText::kOther;
    case 's':
      if (starts("sent: ")) return BinkdText::kSent;
      return starts("session closed") ? BinkdText::kSessionEnd : BinkdText::kOther;
    case 'a':
      return starts("addr: ") ? BinkdText::kAddress : BinkdText::kOther;
    case 'c':
      return starts("call to ") ? BinkdText::kCall : BinkdText::kOther;
    case 'i':
      return starts("incoming session with ") ? BinkdText::kSessionStart : BinkdText::kOther;
    case 'B':
      return starts("BEGIN, ") ? BinkdText::kStart : BinkdText::kOther;
    default:
      return BinkdText::kOther;
  }
}

// A node's key in the link tables: its address without the domain and
// without a point 0, "2:5020/2" of "2:5020/2@fidonet" and "2:5020/2.0"; a
// view into the address.
inline std::string_view BinkdNodeKey(std::string_view address) {
  const std::size_t at = address.find('@');
  std::string_view key = address.substr(0, at);
  if (key.size() > 2 && key.ends_with(".0") && key.find('/') != std::string_view::npos) key.remove_suffix(2);
  return key;
}

// What a file moved is to the figures: a packet (*.pkt), a mail bundle (the
// day-named *.mo0 to *.su9, *.moa to *.suz), or another file.
enum class BinkdFile : std::uint8_t { kPacket, kBundle, kOther };
BinkdFile KindOfFile(std::string_view name);

// A transfer as "rcvd:" and "sent:" give it after their word:
// "NAME (BYTES, CPS CPS, ADDRESS)".
struct BinkdTransfer {
  std::string_view name;
  double bytes = 0;
  std::string_view node;  // BinkdNodeKey of the address
};
// False when the text cannot be taken apart, or names no node.
bool ReadBinkdTransfer(std::string_view rest, BinkdTransfer* out);

// The run's date, of the local clock.
struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The year of a line's date, which binkd leaves out: the latest year, not
// after the run's, in which the date is one (29 February only in a multiple
// of 4, as the history's calendar has it) and does not lie after the run's
// date: this year's, or the year before's for a date still to come.
int BinkdYear(const BinkdStamp& stamp, const LocalDate& today);

// The texts the report and the history read the day from, as the mail
// processor's log writes them: "BEGIN MM/DD/YYYY HH:MM:SS " (26 characters)
// and "END MM/DD/YYYY HH:MM:SS " (24).
std::string BinkdBeginText(const BinkdStamp& stamp, int year);
std::string BinkdEndText(const BinkdStamp& stamp, int year);

}  // namespace vantomir
