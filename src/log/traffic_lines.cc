#include "log/traffic_lines.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arithmetic.h"
#include "base/leading_number.h"
#include "base/text_ops.h"

namespace vantomir {

namespace {

// The searches of a line as Search makes them. A line in a block may be
// read past its end, so that a search takes sixteen bytes at a time and
// never calls out.
struct AnyLine {
  static Column Find(std::string_view line, Column p, std::string_view what) { return Search(line, p, what); }
};

struct LineInBlock {
  static Column Find(std::string_view line, Column p, std::string_view what) {
    if (p > static_cast<Column>(line.size())) return 0;
    const std::size_t size = line.size();
    for (std::size_t i = static_cast<std::size_t>(p - 1); i < size;) {
      const std::size_t at = FindByte(line.data(), i, size, what[0]);
      if (at == size) return 0;
      if (size - at >= what.size() && std::memcmp(line.data() + at + 1, what.data() + 1, what.size() - 1) == 0) {
        return static_cast<Column>(at) + 1;
      }
      i = at + 1;
    }
    return 0;
  }

  // The first `c` in data[from, size), or size.
  static std::size_t FindByte(const char* data, std::size_t from, std::size_t size, char c) {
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
};

// The text from column p that ends before column end, or false when end is 0
// (the search for it found nothing) or lies before p.
bool Piece(std::string_view line, Column p, Column end, std::string_view* piece) {
  if (end - p < 0) return false;
  *piece = Mid(line, p, end - p);
  return true;
}

TrafficFields Malformed() {
  TrafficFields fields;
  fields.counts.malformed = true;
  return fields;
}

// A line in a block leaves the hash out: KeyCache, which takes its key,
// hashes in its own way.
template <typename L>
TrafficFields Keyed(const TrafficCounts& counts, std::string_view key) {
  return TrafficFields{counts, TrafficKey{key, std::is_same_v<L, AnyLine> ? HashKey(key) : 0}};
}

template <typename L>
TrafficFields ReadEchoLine(std::string_view line) {
  TrafficCounts f;
  std::string_view tag;
  if (!Piece(line, 13, L::Find(line, 13, " ") + 1, &tag)) return Malformed();
  double r = LeadingNumber(Mid(line, 45, 4));
  double s = LeadingNumber(Mid(line, 57, 4));
  if (!FitsSingle(r) || !FitsSingle(s)) return Malformed();
  f.received = static_cast<float>(r);
  f.sent = static_cast<float>(s);
  if (f.received == 0 && f.sent == 0) {
    // A duplicates line: the count goes to the node of the last packet or
    // archive (row 0 before the first one, which nothing reports).
    Column d = L::Find(line, 1, "Dupes=");
    double dupes = d != 0 ? LeadingNumber(Mid(line, d + 6, 4)) : 0;
    if (!FitsSingle(dupes)) return Malformed();
    f.hasDupes = d != 0;
    f.amount = dupes;
  }
  return Keyed<L>(f, tag);
}

// Netmail counts stand in columns 45 to 48 for both directions.
template <typename L>
TrafficFields ReadNetmailLine(std::string_view line) {
  double r = LeadingNumber(Mid(line, 45, 4));
  if (!FitsSingle(r)) return Malformed();
  TrafficCounts f;
  f.amount = static_cast<float>(r);
  return Keyed<L>(f, kNetmailTag);
}

template <typename L>
TrafficFields WithBytes(std::string_view node, std::string_view bytes) {
  TrafficCounts f;
  f.amount = LeadingNumber(bytes);
  if (!FitsSingle(f.amount)) return Malformed();
  return Keyed<L>(f, node);
}

template <typename L>
TrafficFields ReadPacketInLine(std::string_view line) {
  Column o = L::Find(line, 1, "O=");
  Column k = L::Find(line, o + 2, ":") + 1;  // skips a zone and its colon
  Column sp = L::Find(line, k, " ");
  Column at = L::Find(line, k, "@");
  Column e = (at != 0 && at < sp) ? at : sp;
  std::string_view node;
  if (e == 0 || !Piece(line, k, e, &node)) return Malformed();
  if (node.size() >= 2 && node.substr(node.size() - 2) == ".0") node.remove_suffix(2);
  Column p = L::Find(line, e, "S=") + 2;
  std::string_view bytes;
  Column q = L::Find(line, p, "b");
  if (q == 0 || !Piece(line, p, q, &bytes)) return Malformed();
  return WithBytes<L>(node, bytes);
}

template <typename L>
TrafficFields ReadArchiveInLine(std::string_view line) {
  Column k = L::Find(line, 1, "from") + 5;
  Column e = L::Find(line, k, ";");
  std::string_view node;
  if (e == 0 || !Piece(line, k, e, &node)) return Malformed();
  Column p = e + 2;
  Column q = L::Find(line, p, "b");
  std::string_view bytes;
  if (q == 0 || !Piece(line, p, q, &bytes)) return Malformed();
  return WithBytes<L>(node, bytes);
}

template <typename L>
TrafficFields ReadPacketOutLine(std::string_view line) {
  Column b = L::Find(line, 16, " ");
  std::string_view node;
  if (b == 0 || !Piece(line, 16, b + 1, &node)) return Malformed();
  Column l = L::Find(line, 1, "(");
  if (l == 0) return Malformed();
  Column q = L::Find(line, l, "b");
  std::string_view bytes;
  if (q == 0 || !Piece(line, l + 1, l + 1 + (q - l), &bytes)) return Malformed();
  return WithBytes<L>(node, bytes);
}

// The usual echo line, of full width with counts of digits and blanks and
// not both 0, read without the general steps: as ReadEchoLine reads it.
[[gnu::always_inline]] inline bool QuickEchoLine(std::string_view line, TrafficFields* fields) {
  if (line.size() < 60) return false;
  const std::size_t blank = LineInBlock::FindByte(line.data(), 12, line.size(), ' ');
  unsigned received;
  unsigned sent;
  if (blank == line.size() || !FourDigitsAndBlanks(line.data() + 44, &received) ||
      !FourDigitsAndBlanks(line.data() + 56, &sent) || (received | sent) == 0) {
    return false;
  }
  fields->counts.received = static_cast<float>(received);
  fields->counts.sent = static_cast<float>(sent);
  fields->counts.smallCounts = true;
  fields->key = TrafficKey{line.substr(12, blank - 11)};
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

bool Keep(std::string_view node, double amount, TrafficFields* fields) {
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
  const std::size_t colon = LineInBlock::FindByte(line.data(), 7, n, ':');
  if (colon == n) return false;
  const std::size_t k = colon + 1;
  const std::size_t blank = LineInBlock::FindByte(line.data(), k, n, ' ');
  if (blank == n) return false;
  const std::size_t e = LineInBlock::FindByte(line.data(), k, blank, '@');
  std::string_view node = line.substr(k, e - k);
  if (node.size() >= 2 && node.substr(node.size() - 2) == ".0") node.remove_suffix(2);
  std::size_t s = e;
  for (;; ++s) {
    s = LineInBlock::FindByte(line.data(), s, n, 'S');
    if (s + 1 >= n) return false;
    if (line[s + 1] == '=') break;
  }
  const std::size_t b = LineInBlock::FindByte(line.data(), s + 2, n, 'b');
  double amount;
  if (b == n || !QuickBytes(line, s + 2, b, b, &amount)) return false;
  return Keep(node, amount, fields);
}

// The usual archive line, "&  Unpacking from node; bytesb": as
// ReadArchiveInLine reads it.
[[gnu::always_inline]] inline bool QuickArchiveInLine(std::string_view line, TrafficFields* fields) {
  const std::size_t n = line.size();
  if (n < 19 || std::memcmp(line.data(), "&  Unpacking from ", 18) != 0) return false;
  const std::size_t semicolon = LineInBlock::FindByte(line.data(), 18, n, ';');
  if (semicolon == n) return false;
  const std::size_t b = LineInBlock::FindByte(line.data(), semicolon + 2, n, 'b');
  double amount;
  if (b == n || !QuickBytes(line, semicolon + 2, b, b, &amount)) return false;
  return Keep(line.substr(18, semicolon - 18), amount, fields);
}

// The usual packed packet line, ">  Packing     node (bytesb)": as
// ReadPacketOutLine reads it, the amount's text ending with its "b".
[[gnu::always_inline]] inline bool QuickPacketOutLine(std::string_view line, TrafficFields* fields) {
  const std::size_t n = line.size();
  const std::size_t blank = LineInBlock::FindByte(line.data(), 15, n, ' ');
  const std::size_t paren = LineInBlock::FindByte(line.data(), 0, n, '(');
  if (n < 16 || blank == n || paren == n) return false;
  const std::size_t b = LineInBlock::FindByte(line.data(), paren, n, 'b');
  double amount;
  if (b == n || !QuickBytes(line, paren + 1, b, b + 1, &amount)) return false;
  return Keep(line.substr(15, blank - 14), amount, fields);
}

}  // namespace

TrafficFields ReadTrafficLine(Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kEcho:
      return ReadEchoLine<AnyLine>(line);
    case Selector::kPacketIn:
      return ReadPacketInLine<AnyLine>(line);
    case Selector::kArchiveIn:
      return ReadArchiveInLine<AnyLine>(line);
    case Selector::kPacketOut:
      return ReadPacketOutLine<AnyLine>(line);
    default:
      return ReadNetmailLine<AnyLine>(line);
  }
}

// The usual forms without the general steps, the rest as a line anywhere.
template <Selector kKind>
TrafficFields ReadTrafficLineInBlockAs(std::string_view line) {
  TrafficFields fields;
  if constexpr (kKind == Selector::kEcho) {
    if (QuickEchoLine(line, &fields)) return fields;
    return ReadEchoLine<LineInBlock>(line);
  } else if constexpr (kKind == Selector::kPacketIn) {
    if (QuickPacketInLine(line, &fields)) return fields;
    return ReadPacketInLine<LineInBlock>(line);
  } else if constexpr (kKind == Selector::kArchiveIn) {
    if (QuickArchiveInLine(line, &fields)) return fields;
    return ReadArchiveInLine<LineInBlock>(line);
  } else if constexpr (kKind == Selector::kPacketOut) {
    if (QuickPacketOutLine(line, &fields)) return fields;
    return ReadPacketOutLine<LineInBlock>(line);
  } else {
    return ReadNetmailLine<LineInBlock>(line);
  }
}
template TrafficFields ReadTrafficLineInBlockAs<Selector::kEcho>(std::string_view line);
template TrafficFields ReadTrafficLineInBlockAs<Selector::kPacketIn>(std::string_view line);
template TrafficFields ReadTrafficLineInBlockAs<Selector::kArchiveIn>(std::string_view line);
template TrafficFields ReadTrafficLineInBlockAs<Selector::kPacketOut>(std::string_view line);
template TrafficFields ReadTrafficLineInBlockAs<Selector::kNetmailIn>(std::string_view line);
template TrafficFields ReadTrafficLineInBlockAs<Selector::kNetmailOut>(std::string_view line);

TrafficFields ReadTrafficLineInBlock(Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kEcho:
      return ReadTrafficLineInBlockAs<Selector::kEcho>(line);
    case Selector::kPacketIn:
      return ReadTrafficLineInBlockAs<Selector::kPacketIn>(line);
    case Selector::kArchiveIn:
      return ReadTrafficLineInBlockAs<Selector::kArchiveIn>(line);
    case Selector::kPacketOut:
      return ReadTrafficLineInBlockAs<Selector::kPacketOut>(line);
    default:
      return ReadTrafficLineInBlockAs<Selector::kNetmailIn>(line);
  }
}

}  // namespace vantomir
