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

}  // namespace vantomir
