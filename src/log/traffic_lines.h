// Traffic lines taken apart: echo mail, netmail, unpacked packets and
// archives, packed packets. Reading a line touches nothing else, so lines can
// be read ahead on other threads; the tally adds them up in line order.
//
// A line that cannot be taken apart (a search that finds nothing where a
// length depends on it) or whose number does not fit single precision is
// malformed: it is skipped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arithmetic.h"
#include "base/leading_number.h"
#include "log/selectors.h"
#include "tables/tables.h"

namespace vantomir {

inline constexpr std::string_view kNetmailTag = "**NETMAIL**";

// The numbers a traffic line says.
struct TrafficCounts {
  // Echo lines: the two counts, already single precision. A line with both 0
  // is a duplicates line; `hasDupes` says whether it names "Dupes=".
  float received = 0;
  float sent = 0;
  // The duplicates count, bytes of a packet or archive, or a netmail count.
  double amount = 0;
  bool malformed = false;
  bool hasDupes = false;
  // The two echo counts are whole numbers below 10000, read from digits.
  bool smallCounts = false;
};

// The tag or node a traffic line counts for.
struct TrafficKey {
  std::string_view text;
  std::uint64_t hash = 0;  // HashKey(text); 0 from ReadTrafficLineInBlock
};

struct TrafficFields {
  TrafficCounts counts;
  TrafficKey key;
};

inline bool IsTraffic(Selector kind) {
  switch (kind) {
    case Selector::kEcho:
    case Selector::kPacketIn:
    case Selector::kArchiveIn:
    case Selector::kPacketOut:
    case Selector::kNetmailIn:
    case Selector::kNetmailOut:
      return true;
    default:
      return false;
  }
}

// The table a traffic selector counts in.
inline Table TableOf(Selector kind) {
  switch (kind) {
    case Selector::kPacketIn:
    case Selector::kArchiveIn:
      return Table::kInbound;
    case Selector::kPacketOut:
      return Table::kOutbound;
    default:
      return Table::kEcho;
  }
}

// `kind` is one of the six traffic selectors.
TrafficFields ReadTrafficLine(Selector kind, std::string_view line);
// The same for a line that may be read 16 bytes past its end, as in a
// block of the log, so that its searches take sixteen bytes at a time; the
// key's hash is left 0.
TrafficFields ReadTrafficLineInBlock(Selector kind, std::string_view line);
// The same where the caller knows the selector, one of the six: no choice
// among them is made again. Inline, with the usual forms of each kind read
// without the general steps, which ReadTrafficLineInBlockInFull takes.
template <Selector kKind>
TrafficFields ReadTrafficLineInBlockAs(std::string_view line);
TrafficFields ReadTrafficLineInBlockInFull(Selector kind, std::string_view line);

namespace traffic_in_block {

// The first `c` in data[from, size), or size.
inline std::size_t FindByte(const char* data, std::size_t from, std::size_t size, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (std::size_t i = from; i < size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    if (hits != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(hits));
      return at < size ? at : size;
    }
  }
  return size;
#else
  const void* hit = std::memchr(data + from, c, size - from);
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : size;
#endif
}

// A count of an echo line as FourDigitsAndBlanks reads it, where its four
// bytes are blanks and then digits, as the log writes it: a word at a time.
// False for any other form, which FourDigitsAndBlanks reads.
[[gnu::always_inline]] inline bool RightAlignedCount(const char* text, unsigned* value) {
  std::uint32_t word;
  std::memcpy(&word, text, 4);
  // 0x80 in each byte that is a blank.
  const std::uint32_t x = word ^ 0x20202020u;
  const std::uint32_t blanks = ~(((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x | 0x7F7F7F7Fu);
  // A blank becomes "0", which before the digits adds nothing.
  const std::uint32_t zeroed = word | blanks >> 3;
  const std::uint32_t digits = zeroed & 0x0F0F0F0Fu;
  const bool allDigits = (zeroed & 0xF0F0F0F0u) == 0x30303030u && ((digits + 0x06060606u) & 0x10101010u) == 0;
  // The blanks, FF in each, a run from the first byte (the lowest).
  const std::uint32_t run = (blanks >> 7) * 0xFFu;
  std::uint32_t t = (digits * 10 + (digits >> 8)) & 0x00FF00FFu;
  t = (t * 100 + (t >> 16)) & 0xFFFFu;
  *value = t;
  return allDigits && (run & (run + 1)) == 0;
}

// The duplicates of an echo line whose counts are both 0: its first "D"
// begins "Dupes=" and one to four digits end the line there, or it holds no
// "D"; as ReadEchoLine reads them.
[[gnu::always_inline]] inline bool QuickDupes(std::string_view line, TrafficFields* fields) {
  const std::size_t n = line.size();
  const std::size_t d = FindByte(line.data(), 0, n, 'D');
  if (d == n) return true;
  const std::size_t from = d + 6;
  if (n - d < 7 || n - from > 4 || std::memcmp(line.data() + d, "Dupes=", 6) != 0) return false;
  unsigned dupes = 0;
  for (std::size_t i = from; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(line[i]) - unsigned{'0'};
    if (digit > 9) return false;
    dupes = dupes * 10 + digit;
  }
  fields->counts.hasDupes = true;
  fields->counts.amount = dupes;
  return true;
}

// The usual echo line, of full width with counts of digits and blanks,
// read without the general steps: as ReadEchoLine reads it.
[[gnu::always_inline]] inline bool QuickEchoLine(std::string_view line, TrafficFields* fields) {
  if (line.size() < 60) return false;
  const std::size_t blank = FindByte(line.data(), 12, line.size(), ' ');
  unsigned received;
  unsigned sent;
  if (blank == line.size() || !RightAlignedCount(line.data() + 44, &received) ||
      !RightAlignedCount(line.data() + 56, &sent)) {
    return false;
  }
  fields->key = TrafficKey{line.substr(12, blank - 11)};
  if ((received | sent) == 0) return QuickDupes(line, fields);
  fields->counts.received = static_cast<float>(received);
  fields->counts.sent = static_cast<float>(sent);
  fields->counts.smallCounts = true;
  return true;
}

// The byte amount that LeadingNumber reads in line[from, end) of a line in a
// block: eight digits or fewer up to `to`, ended there by a character that
// ends a numeral, at once; else through LeadingNumber. False when it does
// not fit single precision.
[[gnu::always_inline]] inline bool QuickBytes(std::string_view line, std::size_t from, std::size_t to, std::size_t end,
                                              double* amount) {
  const std::size_t n = to - from;
  if (n >= 1 && n <= 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + from, 8);
    // Digits become 0 to 9; the bytes after the n digits are moved out.
    word = (word ^ 0x3030303030303030ull) << (8 * (8 - n));
    if ((((word + 0x7676767676767676ull) | word) & 0x8080808080808080ull) == 0) {
      word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
      word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
      word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFull;
      *amount = static_cast<double>(word);
      return true;
    }
  }
  *amount = LeadingNumber(line.substr(from, end - from));
  return FitsSingle(*amount);
}

inline bool Keep(std::string_view node, double amount, TrafficFields* fields) {
  fields->counts.amount = amount;
  fields->key = TrafficKey{node};
  return true;
}

// The usual packet line, "   @ O=zone:node S=bytesb", read without the
// general steps: as ReadPacketInLine reads it.
[[gnu::always_inline]] inline bool QuickPacketInLine(std::string_view line, TrafficFields* fields) {
  const std::size_t n = line.size();
  // No "O=" can stand before this one.
  if (n < 8 || std::memcmp(line.data(), "   @ O=", 7) != 0) return false;
  const std::size_t colon = FindByte(line.data(), 7, n, ':');
  if (colon == n) return false;
  const std::size_t k = colon + 1;
  const std::size_t blank = FindByte(line.data(), k, n, ' ');
  if (blank == n) return false;
  const std::size_t e = FindByte(line.data(), k, blank, '@');
  std::string_view node = line.substr(k, e - k);
  if (node.size() >= 2 && node.substr(node.size() - 2) == ".0") node.remove_suffix(2);
  std::size_t s = e;
  for (;; ++s) {
    s = FindByte(line.data(), s, n, 'S');
    if (s + 1 >= n) return false;
    if (line[s + 1] == '=') break;
  }
  const std::size_t b = FindByte(line.data(), s + 2, n, 'b');
  double amount;
  if (b == n || !QuickBytes(line, s + 2, b, b, &amount)) return false;
  return Keep(node, amount, fields);
}

// The usual archive line, "&  Unpacking from node; bytesb": as
// ReadArchiveInLine reads it.
[[gnu::always_inline]] inline bool QuickArchiveInLine(std::string_view line, TrafficFields* fields) {
  const std::size_t n = line.size();
  if (n < 19 || std::memcmp(line.data(), "&  Unpacking from ", 18) != 0) return false;
  const std::size_t semicolon = FindByte(line.data(), 18, n, ';');
  if (semicolon == n) return false;
  const std::size_t b = FindByte(line.data(), semicolon + 2, n, 'b');
  double amount;
  if (b == n || !QuickBytes(line, semicolon + 2, b, b, &amount)) return false;
  return Keep(line.substr(18, semicolon - 18), amount, fields);
}

// The usual packed packet line, ">  Packing     node (bytesb)": as
// ReadPacketOutLine reads it, the amount's text ending with its "b".
[[gnu::always_inline]] inline bool QuickPacketOutLine(std::string_view line, TrafficFields* fields) {
  const std::size_t n = line.size();
  const std::size_t blank = FindByte(line.data(), 15, n, ' ');
  const std::size_t paren = FindByte(line.data(), 0, n, '(');
  if (n < 16 || blank == n || paren == n) return false;
  const std::size_t b = FindByte(line.data(), paren, n, 'b');
  double amount;
  if (b == n || !QuickBytes(line, paren + 1, b, b + 1, &amount)) return false;
  return Keep(line.substr(15, blank - 14), amount, fields);
}

}  // namespace traffic_in_block

template <Selector kKind>
inline TrafficFields ReadTrafficLineInBlockAs(std::string_view line) {
  using namespace traffic_in_block;
  TrafficFields fields;
  if constexpr (kKind == Selector::kEcho) {
    if (QuickEchoLine(line, &fields)) return fields;
  } else if constexpr (kKind == Selector::kPacketIn) {
    if (QuickPacketInLine(line, &fields)) return fields;
  } else if constexpr (kKind == Selector::kArchiveIn) {
    if (QuickArchiveInLine(line, &fields)) return fields;
  } else if constexpr (kKind == Selector::kPacketOut) {
    if (QuickPacketOutLine(line, &fields)) return fields;
  }
  return ReadTrafficLineInBlockInFull(kKind, line);
}

}  // namespace vantomir
