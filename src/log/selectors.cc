#include "log/selectors.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text_ops.h"

namespace vantomir {

Selector ClassifyInOrder(std::string_view line) {
  if (Contains(line, "+ EC")) return Selector::kEcho;
  if (BeginsWith(line, "   @")) return Selector::kPacketIn;
  if (Contains(line, "&  Unpa")) return Selector::kArchiveIn;
  if (Contains(line, ">  Pack")) return Selector::kPacketOut;
  if (Contains(line, "# Netma")) return Selector::kNetmailIn;
  if (Contains(line, "% PACK: F")) return Selector::kNetmailOut;
  if (Contains(line, "% FORWA")) return Selector::kForward;
  if (Contains(line, "% REMAP")) return Selector::kRemap;
  if (Contains(line, "* AF")) return Selector::kAreafix;
  if (BeginsWith(line, "BE")) return Selector::kBegin;
  if (BeginsWith(line, "EN")) return Selector::kEnd;
  if (BeginsWith(line, "!")) return Selector::kError;
  return Selector::kNone;
}

namespace {

// Every "contains" text is a mark character followed by a blank, so one pass
// looks only at the places where such a pair stands.
struct Lead {
  std::array<bool, 256> mark{};
  constexpr Lead() {
    for (unsigned char c : std::string_view("+&>#%*")) mark[c] = true;
  }
};
constexpr Lead kLead;

bool At(std::string_view line, std::size_t i, std::string_view text) {
  return line.size() - i >= text.size() && std::memcmp(line.data() + i, text.data(), text.size()) == 0;
}

}  // namespace

Selector Classify(std::string_view line) {
  // Best "contains" hit so far, by its order in the list (lower wins).
  Selector best = Selector::kNone;
  auto better = [&](Selector s) {
    if (best == Selector::kNone || static_cast<int>(s) < static_cast<int>(best)) best = s;
  };
  // Tests the texts that can start at position i; true when "+ EC" is found,
  // which outranks everything.
  auto at = [&](std::size_t i) {
    switch (line[i]) {
      case '+':
        return At(line, i, "+ EC");
      case '&':
        if (At(line, i, "&  Unpa")) better(Selector::kArchiveIn);
        break;
      case '>':
        if (At(line, i, ">  Pack")) better(Selector::kPacketOut);
        break;
      case '#':
        if (At(line, i, "# Netma")) better(Selector::kNetmailIn);
        break;
      case '%':
        if (At(line, i, "% PACK: F"))
          better(Selector::kNetmailOut);
        else if (At(line, i, "% FORWA"))
          better(Selector::kForward);
        else if (At(line, i, "% REMAP"))
          better(Selector::kRemap);
        break;
      case '*':
        if (At(line, i, "* AF")) better(Selector::kAreafix);
        break;
    }
    return false;
  };
  const std::size_t n = line.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time: a mark character with a blank after it.
  const __m128i blank = _mm_set1_epi8(' ');
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
    __m128i mark = _mm_cmpeq_epi8(here, _mm_set1_epi8('+'));
    mark = _mm_or_si128(mark, _mm_cmpeq_epi8(here, _mm_set1_epi8('&')));
    mark = _mm_or_si128(mark, _mm_cmpeq_epi8(here, _mm_set1_epi8('>')));
    mark = _mm_or_si128(mark, _mm_cmpeq_epi8(here, _mm_set1_epi8('#')));
    mark = _mm_or_si128(mark, _mm_cmpeq_epi8(here, _mm_set1_epi8('%')));
    mark = _mm_or_si128(mark, _mm_cmpeq_epi8(here, _mm_set1_epi8('*')));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(mark, _mm_cmpeq_epi8(next, blank))));
    while (hits != 0) {
      if (at(i + static_cast<std::size_t>(__builtin_ctz(hits)))) return Selector::kEcho;
      hits &= hits - 1;
    }
  }
#endif
  for (; i + 1 < n; ++i) {
    if (bytes[i + 1] == ' ' && kLead.mark[bytes[i]] && at(i)) return Selector::kEcho;
  }
  // "   @" ranks between the echo test and all other "contains" tests.
  if (BeginsWith(line, "   @")) return Selector::kPacketIn;
  if (best != Selector::kNone) return best;
  if (BeginsWith(line, "BE")) return Selector::kBegin;
  if (BeginsWith(line, "EN")) return Selector::kEnd;
  if (BeginsWith(line, "!")) return Selector::kError;
  return Selector::kNone;
}

namespace {

// The "contains" text that can start at the mark character *c, given that
// the text stands in the same line when it matches (none holds a line end
// or a NUL); kNone when none does.
Selector ContainedAt(const char* c) {
  switch (*c) {
    case '+':
      return std::memcmp(c, "+ EC", 4) == 0 ? Selector::kEcho : Selector::kNone;
    case '&':
      return std::memcmp(c, "&  Unpa", 7) == 0 ? Selector::kArchiveIn : Selector::kNone;
    case '>':
      return std::memcmp(c, ">  Pack", 7) == 0 ? Selector::kPacketOut : Selector::kNone;
    case '#':
      return std::memcmp(c, "# Netma", 7) == 0 ? Selector::kNetmailIn : Selector::kNone;
    case '%':
      if (std::memcmp(c, "% PACK: F", 9) == 0) return Selector::kNetmailOut;
      if (std::memcmp(c, "% FORWA", 7) == 0) return Selector::kForward;
      return std::memcmp(c, "% REMAP", 7) == 0 ? Selector::kRemap : Selector::kNone;
    case '*':
      return std::memcmp(c, "* AF", 4) == 0 ? Selector::kAreafix : Selector::kNone;
    default:
      return Selector::kNone;
  }
}

// The selector of a line without NULs that has no "+ EC", from its best
// "contains" hit and its first bytes.
Selector Ranked(const char* line, Selector best) {
  if (std::memcmp(line, "   @", 4) == 0) return Selector::kPacketIn;
  if (best != Selector::kNone) return best;
  if (line[0] == 'B' && line[1] == 'E') return Selector::kBegin;
  if (line[0] == 'E' && line[1] == 'N') return Selector::kEnd;
  if (line[0] == '!') return Selector::kError;
  return Selector::kNone;
}

}  // namespace

ScannedLine ScanLine(const char* line) {
  // Bytes compared past the line's end are harmless: none of the texts holds
  // a line end or a NUL, so a text that matches lies in the line.
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  auto stops = [&](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul))));
  };
  const char* q = line;
  // An echo line begins with its text, which outranks every other: only its
  // end remains to be found.
  if (std::memcmp(line, "+ EC", 4) == 0) {
    for (;; q += 16) {
      const unsigned s = stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
      if (s != 0) {
        const char* stop = q + __builtin_ctz(s);
        return ScannedLine{stop, *stop != '\0' ? Selector::kEcho : Selector::kNone};
      }
    }
  }
  // The marks + & > # % * are 0x23 to 0x2B and 0x3E; the few others in that
  // range are turned away by ContainedAt.
  const __m128i low = _mm_set1_epi8(0x23);
  const __m128i span = _mm_set1_epi8(0x2B - 0x23);
  const __m128i greater = _mm_set1_epi8('>');
  Selector best = Selector::kNone;
  for (;; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const unsigned s = stops(v);
    const __m128i t = _mm_sub_epi8(v, low);
    unsigned marks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(t, span), t), _mm_cmpeq_epi8(v, greater))));
    if (s != 0) marks &= (1u << __builtin_ctz(s)) - 1;
    for (; marks != 0; marks &= marks - 1) {
      const Selector hit = ContainedAt(q + __builtin_ctz(marks));
      if (hit == Selector::kEcho) {
        // Nothing outranks it: on to the end.
        for (unsigned rest = s;; q += 16, rest = stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)))) {
          if (rest != 0) {
            const char* stop = q + __builtin_ctz(rest);
            return ScannedLine{stop, *stop != '\0' ? Selector::kEcho : Selector::kNone};
          }
        }
      }
      if (hit != Selector::kNone && (best == Selector::kNone || hit < best)) best = hit;
    }
    if (s != 0) {
      const char* stop = q + __builtin_ctz(s);
      if (*stop == '\0') return ScannedLine{stop, Selector::kNone};
      return ScannedLine{stop, Ranked(line, best)};
    }
  }
#else
  const char* stop = line;
  while (*stop != '\r' && *stop != '\n' && *stop != '\0') ++stop;
  if (*stop == '\0') return ScannedLine{stop, Selector::kNone};
  return ScannedLine{stop, Classify(std::string_view(line, static_cast<std::size_t>(stop - line)))};
#endif
}

}  // namespace vantomir
