#include "log/traffic_lines.h"

#include <cstring>
#include <type_traits>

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
      const std::size_t at = traffic_in_block::FindByte(line.data(), i, size, what[0]);
      if (at == size) return 0;
      if (size - at >= what.size() && std::memcmp(line.data() + at + 1, what.data() + 1, what.size() - 1) == 0) {
        return static_cast<Column>(at) + 1;
      }
      i = at + 1;
    }
    return 0;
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

TrafficFields ReadTrafficLineInBlockInFull(Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kEcho:
      return ReadEchoLine<LineInBlock>(line);
    case Selector::kPacketIn:
      return ReadPacketInLine<LineInBlock>(line);
    case Selector::kArchiveIn:
      return ReadArchiveInLine<LineInBlock>(line);
    case Selector::kPacketOut:
      return ReadPacketOutLine<LineInBlock>(line);
    default:
      return ReadNetmailLine<LineInBlock>(line);
  }
}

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
