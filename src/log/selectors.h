// The twelve selectors of the main loop, tested in a fixed order; the first
// that matches picks the one handler that gets the line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantomir {

enum class Selector : std::uint8_t {
  kNone,
  kEcho,        // contains "+ EC"
  kPacketIn,    // begins with "   @"
  kArchiveIn,   // contains "&  Unpa"
  kPacketOut,   // contains ">  Pack"
  kNetmailIn,   // contains "# Netma"
  kNetmailOut,  // contains "% PACK: F"
  kForward,     // contains "% FORWA"
  kRemap,       // contains "% REMAP"
  kAreafix,     // contains "* AF"
  kBegin,       // begins with "BE"
  kEnd,         // begins with "EN"
  kError,       // begins with "!"
};

// The same answer as testing the selectors one after the other, in one pass.
Selector Classify(std::string_view line);

// One pass over a line held in a buffer that can be read at least 16 bytes
// past the line's end: where it stops (at its CR or LF, or at a NUL, which
// must be dropped first) and, when it stops at its end, its selector as
// Classify gives it.
struct ScannedLine {
  const char* stop;
  Selector kind;
};
ScannedLine ScanLine(const char* line);

// ScanLine for the usual traffic lines of a log, known by their beginning:
// an echo line ("+ EC"), whose end alone is looked for, and the packet,
// archive, packed packet and netmail lines ("   @ O=", "&  Unpacking from ",
// ">  Pack", "# Netma", "% PACK: F"), whose selector holds unless the rest
// of the line has a mark of a text that outranks it. The same answer as
// ScanLine where its kind is not kNone; kNone sends the line to ScanLine
// (a NUL, such a mark, or another beginning). Inline, for the loop over a
// block's lines to choose among the kinds once.
inline ScannedLine ScanUsualLine(const char* line);

// The plain form, one search per selector in order; kept as the reference.
Selector ClassifyInOrder(std::string_view line);

namespace usual_line {

#if defined(__SSE2__)
// Where the line that goes on at q stops: at its CR or LF, at a NUL, or,
// with kMarks, at a + & > or #, the marks of the texts that outrank those
// of the usual lines but the echo line's.
template <bool kMarks>
inline const char* Stop(const char* q) {
  for (;; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                     _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    if (kMarks) {
      hit =
          _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
      hit =
          _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('#'))));
    }
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return q + __builtin_ctz(bits);
  }
}

// `kind`, where the line from `from` on stops at its end with no mark.
inline ScannedLine Ended(const char* from, Selector kind) {
  const char* stop = Stop<true>(from);
  return ScannedLine{stop, *stop == '\r' || *stop == '\n' ? kind : Selector::kNone};
}
#endif

}  // namespace usual_line

inline ScannedLine ScanUsualLine(const char* line) {
#if defined(__SSE2__)
  // The texts compared hold no line end or NUL, so a match lies in the line.
  switch (line[0]) {
    case '+':
      if (std::memcmp(line, "+ EC", 4) == 0) {
        const char* stop = usual_line::Stop<false>(line + 4);
        return ScannedLine{stop, *stop != '\0' ? Selector::kEcho : Selector::kNone};
      }
      break;
    case ' ':
      if (std::memcmp(line, "   @ O=", 7) == 0) return usual_line::Ended(line + 7, Selector::kPacketIn);
      break;
    case '&':
      if (std::memcmp(line, "&  Unpacking from ", 18) == 0) return usual_line::Ended(line + 18, Selector::kArchiveIn);
      break;
    case '>':
      if (std::memcmp(line, ">  Pack", 7) == 0) return usual_line::Ended(line + 7, Selector::kPacketOut);
      break;
    case '#':
      if (std::memcmp(line, "# Netma", 7) == 0) return usual_line::Ended(line + 7, Selector::kNetmailIn);
      break;
    case '%':
      if (std::memcmp(line, "% PACK: F", 9) == 0) return usual_line::Ended(line + 9, Selector::kNetmailOut);
      break;
    default:
      break;
  }
#endif
  return ScannedLine{line, Selector::kNone};
}

}  // namespace vantomir
