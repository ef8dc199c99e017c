#include "log/continued_read.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "base/text_ops.h"
#include "log/selectors.h"
#include "log/traffic_lines.h"

namespace vantomir {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// Bytes [from, to) of the log, piece by piece in order, to `take`; fewer
// when the log ends first.
template <typename Take>
void ReadRange(const File& log, std::uint64_t from, std::uint64_t to, Take take) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  for (std::uint64_t at = from; at < to;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, kPiece));
    const std::size_t got = log.ReadAt(at, buffer.get(), want);
    if (got == 0) return;
    take(std::string_view(buffer.get(), got));
    at += got;
  }
}

// Splits pieces into lines as the reading of the log does: a CR, an LF or a
// CR LF pair ends a line, NULs are dropped, the end of the bytes ends the
// last line.
class LineSplitter {
 public:
  template <typename Each>
  void Take(std::string_view piece, Each each) {
    for (const char c : piece) {
      if (skipLf_) {
        skipLf_ = false;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        each(std::string_view(line_));
        line_.clear();
        started_ = false;
        skipLf_ = c == '\r';
      } else {
        started_ = true;
        if (c != '\0') line_.push_back(c);
      }
    }
  }
  template <typename Each>
  void Finish(Each each) {
    if (started_) each(std::string_view(line_));
  }

 private:
  std::string line_;
  bool started_ = false;
  bool skipLf_ = false;
};

}  // namespace

CutPlace LookAtCut(const File& log, std::uint64_t merged) {
  CutPlace cut;
  char last = '\n';
  ReadRange(log, merged - 1, merged, [&](std::string_view piece) { last = piece.back(); });
  cut.insideLine = last != '\r' && last != '\n';
  if (!cut.insideLine) return cut;
  // The rest's text begins with its first byte that is not a NUL.
  bool decided = false;
  for (std::uint64_t at = merged; !decided;) {
    bool any = false;
    ReadRange(log, at, at + 4096, [&](std::string_view piece) {
      any = true;
      at += piece.size();
      const std::size_t text = piece.find_first_not_of('\0');
      if (decided || text == std::string_view::npos) return;
      decided = true;
      cut.restHasText = piece[text] != '\r' && piece[text] != '\n';
    });
    if (!any) break;
  }
  return cut;
}

ReadingState DeriveReadingState(const File& log, std::uint64_t bytes) {
  ReadingState state;
  bool scanning = true;
  auto each = [&](std::string_view line) {
    if (scanning) {
      if (!Contains(line, "BEGIN")) return;
      scanning = false;
      state.beginLine.emplace(Left(line, kKeptBeginBytes));
      return;
    }
    const Selector kind = Classify(line);
    if (kind == Selector::kBegin) {
      state.lastBeginLine.assign(Left(line, kBeginTextBytes));
      if (Contains(line, "BEGIN")) state.beginLine.emplace(Left(line, kKeptBeginBytes));
    }
    if (kind == Selector::kEnd) state.lastEndLine.assign(Left(line, kEndTextBytes));
    if (kind != Selector::kPacketIn && kind != Selector::kArchiveIn) return;
    const TrafficFields fields = ReadTrafficLine(kind, line);
    if (fields.counts.malformed) return;
    if (fields.key.text.size() <= kKeptInboundKeyBytes) {
      state.inboundKey.emplace(fields.key.text);
    } else {
      state.inboundKey.reset();
    }
  };
  LineSplitter lines;
  ReadRange(log, 0, bytes, [&](std::string_view piece) { lines.Take(piece, each); });
  lines.Finish(each);
  return state;
}

}  // namespace vantomir
