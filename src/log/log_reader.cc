#include "log/log_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text_ops.h"
#include "log/block_tally.h"
#include "log/reader_blocks.h"
#include "platform/cpus.h"
#include "platform/line_reader.h"

namespace vantomir {

namespace {

using namespace reader_blocks;

static_assert(kMostBlock / 8 < KeyCache::kPlaces, "a traffic line with its key takes more than 8 bytes");

// A selector as a type, for a path made for it alone.
template <Selector kKind>
constexpr std::integral_constant<Selector, kKind> kAs{};

}  // namespace

int DefaultReaderThreads() { return std::max(UsableCpus() - 1, 0); }

bool LastLineWaits(std::string_view line, bool beginInEffect, char lastByte) {
  if (lastByte == '\x1a') return false;
  if (!beginInEffect) return true;
  if (line == "B" || line == "E") return true;
  if (line.starts_with("BE")) return line.size() < 16;
  if (line.starts_with("EN")) return line.size() < 14;
  return false;
}

struct LogReader::Block {
  ~Block() {
    if (data != nullptr) ::operator delete (data, std::align_val_t{kAlign});
  }

  char* data = nullptr;  // room for a block and kPad
  std::size_t size = 0;
  bool first = false;            // the read's first block: a line begins at its start
  std::size_t headEnd = kNoEnd;  // the first line end, which ends a line begun before the block
  // The block's own whole lines: from after the first line end (from its
  // start in the first block) to after the last.
  std::size_t linesBegin = 0;
  std::size_t linesEnd = 0;
  std::uint64_t lines = 0;
  std::size_t secondLine = 0;  // where its second line begins
  // Just after its last line end; none when it holds no line end.
  std::size_t AfterLastEnd() const {
    if (first) return linesEnd > 0 ? linesEnd : kNoEnd;
    return headEnd == kNoEnd ? kNoEnd : linesEnd;
  }
  Selector firstKind = Selector::kNone;
  bool exact = false;              // `tally` holds its lines, and `lines` counts them
  bool nuls = false;               // some of its lines hold NULs
  std::exception_ptr readFailure;  // after data[0, size)
  BlockTally tally;
  std::string cleaned;  // its lines that hold NULs, without them
};

struct LogReader::Worker {
  KeyCache cache;
};

LogReader::LogReader(const File& file, int threads, std::size_t block, const LogStart& start, ThreadStarter starter)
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
  beginInEffect_ = start.beginInEffect;
  if (start.hash != nullptr && start.holdLastLine) mark_.CopyFrom(*start.hash);
  for (std::size_t i = 0; i < SlotsFor(threads_); ++i) blocks_.push_back(std::make_unique<Block>());
  for (int i = 0; i <= threads_; ++i) workers_.push_back(std::make_unique<Worker>());
}

LogReader::~LogReader() = default;

void LogReader::Hash(const Block& b) {
  HashBlock(std::string_view(b.data, b.size), start_.holdLastLine ? b.AfterLastEnd() : kNoEnd, *start_.hash, mark_);
}

bool LogReader::Make(std::uint64_t index, Block& b, Worker& worker) {
  if (b.data == nullptr) b.data = static_cast<char*>(::operator new (block_ + kPad, std::align_val_t{kAlign}));
  b.size = 0;
  b.first = index == 0;
  b.exact = false;
  b.nuls = false;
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
    // Memory ran out: the tallying thread takes the lines one by one and
    // meets the failure, if at all, where they do.
    b.exact = false;
  }
  return b.size == block_ && !b.readFailure;
}

void LogReader::Scan(Block& b, Worker& worker) {
  BlockTally& tally = b.tally;
  tally.Clear();
  b.cleaned.clear();
  worker.cache.Trim(kCachedKeys);
  worker.cache.StartBlock();
  const char* p = b.data + b.linesBegin;
  const char* const end = b.data + b.linesEnd;
  std::uint32_t line = 0;
  // A traffic line's key found and its fields summed; inlined into each
  // kind's path, so that the kind is chosen once a line.
  const auto traffic = [&](Selector kind, const TrafficFields& fields) __attribute__((always_inline)) {
    std::uint32_t place = 0;
    if (!fields.counts.malformed) {
      const Table table = TableOf(kind);
      KeyCache::Entry& entry = worker.cache.Find(keys_, fields.key.text, table);
      if (!worker.cache.Placed(entry, &place)) {
        place = tally.AddKey(entry.id, table);
        worker.cache.Place(entry, place);
      }
    }
    tally.AddTraffic(kind, fields.counts, place, line);
  };
  // On to the line after the one that stops at `stop`, of selector `kind`.
  const auto next = [&](const char* stop, Selector kind) __attribute__((always_inline)) {
    p = stop + 1;
    if (*stop == '\r' && p < end && *p == '\n') ++p;
    if (line == 1) {
      b.secondLine = static_cast<std::size_t>(p - b.data);
      b.firstKind = kind;
    }
  };
  // A usual traffic line, its selector a constant; false when the block is
  // no longer exact.
  const auto usualLine = [&](auto kind, const ScannedLine& usual) __attribute__((always_inline)) {
    constexpr Selector kKind = decltype(kind)::value;
    const std::string_view text(p, static_cast<std::size_t>(usual.stop - p));
    next(usual.stop, kKind);
    traffic(kKind, ReadTrafficLineInBlockAs<kKind>(text));
    return tally.exact();
  };
  while (p < end) {
    ++line;
    const ScannedLine usual = ScanUsualLine(p);
    switch (usual.kind) {
      case Selector::kEcho:
        if (!usualLine(kAs<Selector::kEcho>, usual)) return;
        continue;
      case Selector::kPacketIn:
        if (!usualLine(kAs<Selector::kPacketIn>, usual)) return;
        continue;
      case Selector::kArchiveIn:
        if (!usualLine(kAs<Selector::kArchiveIn>, usual)) return;
        continue;
      case Selector::kPacketOut:
        if (!usualLine(kAs<Selector::kPacketOut>, usual)) return;
        continue;
      case Selector::kNetmailIn:
        if (!usualLine(kAs<Selector::kNetmailIn>, usual)) return;
        continue;
      case Selector::kNetmailOut:
        if (!usualLine(kAs<Selector::kNetmailOut>, usual)) return;
        continue;
      default:
        break;
    }
    const ScannedLine scanned = ScanLine(p);
    const char* stop = scanned.stop;
    std::string_view text(p, static_cast<std::size_t>(stop - p));
    Selector kind = scanned.kind;
    const bool inBlock = *stop != '\0';
    if (!inBlock) {
      // Kept without its NULs where the block's bytes stay as read; the
      // room never outgrows the lines, so the texts kept stay in place.
      if (b.cleaned.capacity() < b.linesEnd - b.linesBegin) b.cleaned.reserve(b.linesEnd - b.linesBegin);
      const std::size_t from = b.cleaned.size();
      while (!IsLineEnd(*stop)) ++stop;
      AppendWithoutNuls(b.cleaned, p, stop);
      text = std::string_view(b.cleaned).substr(from);
      kind = Classify(text);
      b.nuls = true;
    }
    next(stop, kind);
    if (IsTraffic(kind)) {
      traffic(kind, inBlock ? ReadTrafficLineInBlock(kind, text) : ReadTrafficLine(kind, text));
      if (!tally.exact()) return;
    } else if (kind != Selector::kNone) {
      tally.AddEvent(kind, text);
    }
  }
  b.lines = line;
  b.exact = true;
}

template <typename OnLine, typename OnBlock>
bool LogReader::Walk(OnLine onLine, OnBlock onBlock) {
  for (;;) {
    if (!slot_) {
      if (ended_) return false;
      slot_ = ahead_.Next();
      if (!slot_) {
        ended_ = true;
        if (!carried_) return false;
        carried_ = false;
        unended_ = true;
        // Counted as the journals have always counted it: a last line of
        // NULs alone that begins a block after an LF, or begins the read, is
        // no line, though the log ends unended.
        if (carry_.empty() && blockStartLine_) return false;
        if (start_.holdLastLine && LastLineWaits(carry_, beginInEffect_, lastByte_)) {
          // Neither read nor hashed: the next read starts with it.
          held_ = true;
          unended_ = false;
          if (start_.hash != nullptr) start_.hash->CopyFrom(mark_);
          return false;
        }
        ++lines_;
        return onLine(std::string_view(carry_));
      }
      step_ = Step::kHead;
    }
    Block& b = *blocks_[*slot_];
    if (step_ == Step::kHead) {
      step_ = Step::kLines;
      at_ = b.linesBegin;
      if (!b.first && b.headEnd == kNoEnd) {
        // No line end at all: the line goes on.
        if (!carried_) blockStartLine_ = afterLf_;
        AppendWithoutNuls(carry_, b.data, b.data + b.size);
        carried_ = carried_ || b.size > 0;
      } else if (!b.first && !(pendingCr_ && b.headEnd == 0 && b.data[0] == '\n')) {
        AppendWithoutNuls(carry_, b.data, b.data + b.headEnd);
        carried_ = false;
        ++lines_;
        const bool stop = onLine(std::string_view(carry_));
        carry_.clear();
        if (stop) return true;
      }
      pendingCr_ = false;
    }
    if (step_ == Step::kLines) {
      // Whole, or after its first line, as when that one was the BEGIN line.
      if (b.linesBegin < b.linesEnd &&
          ((at_ == b.linesBegin && onBlock(b, false)) || (b.exact && at_ == b.secondLine && onBlock(b, true)))) {
        at_ = b.linesEnd;
      }
      while (at_ < b.linesEnd) {
        const std::string_view text = TakeLine(b.data, &at_, b.linesEnd, scratch_);
        ++lines_;
        if (onLine(text)) return true;
      }
      step_ = Step::kTail;
    }
    if (b.readFailure) std::rethrow_exception(b.readFailure);
    if (b.size > 0) lastByte_ = b.data[b.size - 1];
    if (b.first || b.headEnd != kNoEnd) {
      // What follows the last line end begins the next line.
      AppendWithoutNuls(carry_, b.data + b.linesEnd, b.data + b.size);
      carried_ = b.linesEnd < b.size;
      blockStartLine_ = b.first && b.linesEnd == b.linesBegin;
      afterLf_ = !carried_ && b.size > 0 && b.data[b.size - 1] == '\n';
      pendingCr_ = b.size > 0 && b.data[b.size - 1] == '\r';
    }
    slot_.reset();
  }
}

bool LogReader::FindBegin(std::string* line, std::uint64_t* number) {
  return Walk(
      [&](std::string_view text) {
        if (!Contains(text, "BEGIN")) return false;
        line->assign(text);
        *number = lines_;
        beginInEffect_ = true;
        return true;
      },
      [&](const Block& b, bool afterFirst) {
        // A block whose lines hold neither the word nor a NUL is passed over whole.
        if (afterFirst || !b.exact || b.nuls) return false;
        if (Contains(std::string_view(b.data + b.linesBegin, b.linesEnd - b.linesBegin), "BEGIN")) return false;
        lines_ += b.lines;
        return true;
      });
}

bool LogReader::NextLine(std::string* line, std::uint64_t* number) {
  kept_ = false;
  const bool found = Walk(
      [&](std::string_view text) {
        lastLine_.assign(text);
        return true;
      },
      [](const Block&, bool) { return false; });
  if (!found) return false;
  *line = lastLine_;
  *number = lines_;
  return true;
}

void LogReader::KeepForTally() { kept_ = true; }

void LogReader::TallyRest(LineSink& sink) {
  beginInEffect_ = true;
  if (kept_) {
    kept_ = false;
    sink.tally.lineNumber = lines_;
    DispatchLine(sink, lastLine_);
  }
  Walk(
      [&](std::string_view text) {
        sink.tally.lineNumber = lines_;
        DispatchLine(sink, text);
        return false;
      },
      [&](Block& b, bool afterFirst) {
        // After its first line the block's sums still hold, where that line
        // added none to them: it held no traffic.
        if (!b.exact || (afterFirst && IsTraffic(b.firstKind))) return false;
        const std::uint64_t before = afterFirst ? lines_ - 1 : lines_;
        if (!b.tally.AddTo(sink, keys_, rows_, before, afterFirst && b.firstKind != Selector::kNone)) return false;
        lines_ = before + b.lines;
        sink.tally.lineNumber = lines_;
        return true;
      });
}

std::uint64_t LogReader::LineEnds() const { return lines_ - start_.lineBase - (unended_ ? 1 : 0); }

}  // namespace vantomir
