#include "log/binkd_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "log/block_tally.h"
#include "log/reader_blocks.h"
#include "log/traffic_handlers.h"
#include "log/traffic_lines.h"
#include "platform/line_reader.h"

namespace vantomir {

namespace {

using namespace reader_blocks;

// The first CR, LF or NUL from `p` on, where one is known to follow within
// the block's bytes and their padding.
[[gnu::always_inline]] inline const char* Stop(const char* p) {
#if defined(__SSE2__)
  for (;; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                     _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return p + __builtin_ctz(bits);
  }
#else
  while (*p != '\r' && *p != '\n' && *p != '\0') ++p;
  return p;
#endif
}

// What tells the sessions apart, and the errors that stand under them.
enum class SessionEvent : std::uint8_t { kStart, kName, kEnd, kClear, kError };

// The address that "addr:" and "call to" name, without what may follow it.
std::string_view NodeWord(std::string_view rest) { return BinkdNodeKey(rest.substr(0, rest.find(' '))); }

// One line to `out`: the block's sums on a reading thread, or the run's
// tally on the thread that tallies; the same steps either way.
template <typename Out>
[[gnu::always_inline]] inline void TakeBinkdLine(std::string_view text, Out& out) {
  if (text.empty()) return;
  BinkdLine line;
  if (!ReadBinkdLine(text, &line)) return out.Skip();
  out.Stamp(line.stamp);
  if (line.IsError()) return out.Event(SessionEvent::kError, line.pid, text);
  std::string_view rest;
  const BinkdText kind = ClassifyBinkdText(line.text, &rest);
  switch (kind) {
    case BinkdText::kReceived:
    case BinkdText::kSent: {
      BinkdTransfer transfer;
      if (!ReadBinkdTransfer(rest, &transfer)) return out.Skip();
      if (kind == BinkdText::kSent) return out.Traffic(Selector::kPacketOut, transfer.bytes, transfer.node);
      const BinkdFile file = KindOfFile(transfer.name);
      if (file == BinkdFile::kOther) return;
      return out.Traffic(file == BinkdFile::kPacket ? Selector::kPacketIn : Selector::kArchiveIn, transfer.bytes,
                         transfer.node);
    }
    case BinkdText::kAddress:
      return out.Event(SessionEvent::kName, line.pid, NodeWord(rest));
    case BinkdText::kCall:
      return out.Event(SessionEvent::kStart, line.pid, NodeWord(rest));
    case BinkdText::kSessionStart:
      return out.Event(SessionEvent::kStart, line.pid, {});
    case BinkdText::kSessionEnd:
      return out.Event(SessionEvent::kEnd, line.pid, {});
    case BinkdText::kStart:
      return out.Event(SessionEvent::kClear, line.pid, {});
    default:
      return;
  }
}

void ApplyEvent(LineSink& sink, BinkdSessions& sessions, SessionEvent kind, std::uint64_t pid, std::string_view text) {
  switch (kind) {
    case SessionEvent::kStart:
      return sessions.Start(pid, text);
    case SessionEvent::kName:
      return sessions.Name(pid, text);
    case SessionEvent::kEnd:
      return sessions.End(pid);
    case SessionEvent::kClear:
      return sessions.Clear();
    case SessionEvent::kError: {
      CountEvent(sink.tally.events, EventKind::kError);
      OutFile& out = sink.side[SideFile::kError];
      const std::string_view node = sessions.NodeOf(pid);
      out.WriteLine(node.empty() ? kNoAddress : node);
      out.WriteLine(text);
      return;
    }
  }
}

}  // namespace

struct BinkdReader::Block {
  ~Block() {
    if (data != nullptr) ::operator delete (data, std::align_val_t{kAlign});
  }

  struct Event {
    SessionEvent kind;
    std::uint64_t pid;
    std::string_view text;  // into the block's bytes or `cleaned`
  };

  char* data = nullptr;  // room for a block and kPad
  std::size_t size = 0;
  bool first = false;            // the read's first block: a line begins at its start
  std::size_t headEnd = kNoEnd;  // the first line end, which ends a line begun before the block
  // Its own whole lines: from after the first line end (from its start in
  // the first block) to after the last.
  std::size_t linesBegin = 0;
  std::size_t linesEnd = 0;
  std::uint64_t lines = 0;
  std::size_t AfterLastEnd() const {
    if (first) return linesEnd > 0 ? linesEnd : kNoEnd;
    return headEnd == kNoEnd ? kNoEnd : linesEnd;
  }
  bool exact = false;  // `tally` and `events` hold its lines
  std::exception_ptr readFailure;
  BlockTally tally;
  std::vector<Event> events;
  std::string cleaned;  // its lines that hold NULs, without them
  std::uint64_t skipped = 0;
  std::uint32_t firstSkipped = 0;  // counted from 1 in the block
  BinkdSpan span;
};

struct BinkdReader::Worker {
  KeyCache cache;
};

// A reading thread's steps: into the block.
class BinkdReader::BlockOut {
 public:
  BlockOut(KeyStore& keys, Block& block, Worker& worker) : keys_(keys), b_(block), worker_(worker) {}

  std::uint32_t line = 0;

  void Skip() {
    if (b_.skipped++ == 0) b_.firstSkipped = line;
  }
  void Stamp(const BinkdStamp& stamp) {
    if (!b_.span.any) {
      b_.span.any = true;
      b_.span.first = stamp;
    }
    b_.span.last = stamp;
  }
  void Traffic(Selector kind, double bytes, std::string_view node) {
    const Table table = TableOf(kind);
    KeyCache::Entry& entry = worker_.cache.Find(keys_, node, table);
    std::uint32_t place = 0;
    if (!worker_.cache.Placed(entry, &place)) {
      place = b_.tally.AddKey(entry.id, table);
      worker_.cache.Place(entry, place);
    }
    TrafficCounts counts;
    counts.amount = bytes;
    b_.tally.AddTraffic(kind, counts, place, line);
  }
  void Event(SessionEvent kind, std::uint64_t pid, std::string_view text) { b_.events.push_back({kind, pid, text}); }

 private:
  KeyStore& keys_;
  Block& b_;
  Worker& worker_;
};

// The tallying thread's steps: into the run's tally.
class BinkdReader::DirectOut {
 public:
  DirectOut(LineSink& sink, BinkdSessions& sessions, BinkdSpan& span,
            const std::function<void(const BinkdStamp&)>& first)
      : sink_(sink), sessions_(sessions), span_(span), first_(first) {}

  void Skip() {
    LogTally& tally = sink_.tally;
    if (tally.skippedLines++ == 0) tally.firstSkippedLine = tally.lineNumber;
  }
  void Stamp(const BinkdStamp& stamp) {
    if (!span_.any) {
      span_.any = true;
      span_.first = stamp;
      first_(stamp);
    }
    span_.last = stamp;
  }
  void Traffic(Selector kind, double bytes, std::string_view node) {
    TrafficCounts counts;
    counts.amount = bytes;
    std::size_t row = 0;
    TallyTrafficLine(sink_, kind, counts, TrafficKey{node, HashKey(node)}, row);
  }
  void Event(SessionEvent kind, std::uint64_t pid, std::string_view text) {
    ApplyEvent(sink_, sessions_, kind, pid, text);
  }

 private:
  LineSink& sink_;
  BinkdSessions& sessions_;
  BinkdSpan& span_;
  const std::function<void(const BinkdStamp&)>& first_;
};

BinkdReader::BinkdReader(const File& file, const LogStart& start, int threads, std::size_t block, ThreadStarter starter)
    : file_(file),
      threads_(ThreadsFor(file, threads, block, start)),
      block_(BlockFor(block, threads)),
      start_(start),
      ahead_(
          threads_, SlotsFor(threads_),
          [this](std::uint64_t index, std::size_t slot, int worker) {
            return Make(index, *blocks_[slot], *workers_[static_cast<std::size_t>(worker)]);
          },
          start.hash == nullptr ? ReadAhead::Step() : [this](std::uint64_t, std::size_t slot) { Hash(*blocks_[slot]); },
          std::move(starter)),
      lines_(start.lineBase) {
  if (start.hash != nullptr && start.holdLastLine) mark_.CopyFrom(*start.hash);
  for (std::size_t i = 0; i < SlotsFor(threads_); ++i) blocks_.push_back(std::make_unique<Block>());
  for (int i = 0; i <= threads_; ++i) workers_.push_back(std::make_unique<Worker>());
}

BinkdReader::~BinkdReader() = default;

void BinkdReader::Hash(const Block& b) {
  HashBlock(std::string_view(b.data, b.size), start_.holdLastLine ? b.AfterLastEnd() : kNoEnd, *start_.hash, mark_);
}

bool BinkdReader::Make(std::uint64_t index, Block& b, Worker& worker) {
  if (b.data == nullptr) b.data = static_cast<char*>(::operator new (block_ + kPad, std::align_val_t{kAlign}));
  b.size = 0;
  b.first = index == 0;
  b.exact = false;
  b.lines = 0;
  b.readFailure = nullptr;
  const std::uint64_t offset = start_.offset + index * block_;
  const std::size_t want =
      offset >= start_.end ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(block_, start_.end - offset));
  b.size = ReadBlock(file_, offset, b.data, want, &b.readFailure);
  FrameBlock(b, start_.skipLeadingLf);
  try {
    Scan(b, worker);
  } catch (...) {
    // Memory ran out: the tallying thread takes the lines one by one.
    b.exact = false;
  }
  return b.size == block_ && !b.readFailure;
}

void BinkdReader::Scan(Block& b, Worker& worker) {
  b.tally.Clear();
  b.events.clear();
  b.cleaned.clear();
  b.skipped = 0;
  b.firstSkipped = 0;
  b.span = BinkdSpan{};
  worker.cache.Trim(kCachedKeys);
  worker.cache.StartBlock();
  BlockOut out(keys_, b, worker);
  const char* p = b.data + b.linesBegin;
  const char* const end = b.data + b.linesEnd;
  while (p < end) {
    ++out.line;
    const char* stop = Stop(p);
    std::string_view text(p, static_cast<std::size_t>(stop - p));
    if (*stop == '\0') {
      // Kept without its NULs; the room never outgrows the lines, so the
      // texts kept stay in place.
      if (b.cleaned.capacity() < b.linesEnd - b.linesBegin) b.cleaned.reserve(b.linesEnd - b.linesBegin);
      const std::size_t from = b.cleaned.size();
      while (!IsLineEnd(*stop)) ++stop;
      AppendWithoutNuls(b.cleaned, p, stop);
      text = std::string_view(b.cleaned).substr(from);
    }
    p = stop + 1;
    if (*stop == '\r' && p < end && *p == '\n') ++p;
    TakeBinkdLine(text, out);
  }
  b.lines = out.line;
  b.exact = b.tally.exact();
}

void BinkdReader::TallyLines(const Block& b, DirectOut& out, LogTally& tally) {
  for (std::size_t at = b.linesBegin; at < b.linesEnd;) {
    const std::string_view text = TakeLine(b.data, &at, b.linesEnd, scratch_);
    tally.lineNumber = ++lines_;
    TakeBinkdLine(text, out);
  }
}

void BinkdReader::AddBlock(Block& b, DirectOut& out, LineSink& sink, BinkdSessions& sessions) {
  LogTally& tally = sink.tally;
  if (!b.exact) return TallyLines(b, out, tally);
  // The heading comes before the first progress letter.
  if (b.span.any && !span_.any) out.Stamp(b.span.first);
  const std::uint64_t base = lines_;
  if (!b.tally.AddTo(sink, keys_, rows_, base)) return TallyLines(b, out, tally);
  if (b.skipped != 0) {
    if (tally.skippedLines == 0) tally.firstSkippedLine = base + b.firstSkipped;
    tally.skippedLines += b.skipped;
  }
  for (const Block::Event& e : b.events) ApplyEvent(sink, sessions, e.kind, e.pid, e.text);
  if (b.span.any) span_.last = b.span.last;
  lines_ = base + b.lines;
  tally.lineNumber = lines_;
}

void BinkdReader::Tally(LineSink& sink, BinkdSessions& sessions, const std::function<void(const BinkdStamp&)>& first) {
  DirectOut out(sink, sessions, span_, first);
  LogTally& tally = sink.tally;
  for (;;) {
    const std::optional<std::size_t> slot = ahead_.Next();
    if (!slot) break;
    Block& b = *blocks_[*slot];
    if (!b.first) {
      if (b.headEnd == kNoEnd) {
        // No line end at all: the line goes on.
        AppendWithoutNuls(carry_, b.data, b.data + b.size);
        carried_ = carried_ || b.size > 0;
      } else if (!(pendingCr_ && b.headEnd == 0 && b.data[0] == '\n')) {
        AppendWithoutNuls(carry_, b.data, b.data + b.headEnd);
        carried_ = false;
        tally.lineNumber = ++lines_;
        TakeBinkdLine(carry_, out);
        carry_.clear();
      }
      pendingCr_ = false;
    }
    if (b.linesBegin < b.linesEnd) AddBlock(b, out, sink, sessions);
    if (b.readFailure) std::rethrow_exception(b.readFailure);
    if (b.first || b.headEnd != kNoEnd) {
      // What follows the last line end begins the next line.
      AppendWithoutNuls(carry_, b.data + b.linesEnd, b.data + b.size);
      carried_ = b.linesEnd < b.size;
      pendingCr_ = b.size > 0 && b.data[b.size - 1] == '\r';
    }
  }
  if (!carried_) return;
  carried_ = false;
  if (start_.holdLastLine) {
    // Neither read nor hashed: the next read starts with it.
    held_ = true;
    if (start_.hash != nullptr) start_.hash->CopyFrom(mark_);
    return;
  }
  unended_ = true;
  tally.lineNumber = ++lines_;
  TakeBinkdLine(carry_, out);
}

}  // namespace vantomir
