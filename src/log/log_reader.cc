#include "log/log_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text_ops.h"
#include "platform/line_reader.h"

namespace vantomir {

namespace {

// Page alignment lets the kernel copy blocks at full speed; the unfinished
// line carried over from the block before goes into the room in front.
constexpr std::size_t kAlign = 4096;
constexpr std::size_t kFront = std::size_t{64} * 1024;

// The end of the last whole line in data[0, size), or 0 when there is none.
// data[0, known) is already known to hold no line end except perhaps a CR as
// its last byte. A CR as the very last byte is no line end yet when the next
// block may begin with its LF.
std::size_t FindCut(const char* data, std::size_t known, std::size_t size, bool lastCrEnds) {
  const std::size_t low = known > 0 ? known - 1 : 0;
  std::size_t i = size;
  if (i > low) {
    const char c = data[i - 1];
    if (c == '\n' || (c == '\r' && lastCrEnds)) return i;
    --i;
  }
#if defined(__SSE2__)
  // Sixteen bytes at a time from the end: a block without a line end (a very
  // long line, a run of NULs) is passed over quickly.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i - low >= 16; i -= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 16));
    const auto ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
    if (ends != 0) return i - 16 + static_cast<std::size_t>(32 - __builtin_clz(ends));
  }
#endif
  for (; i > low; --i) {
    const char c = data[i - 1];
    if (c == '\n' || c == '\r') return i;
  }
  return 0;
}

// The first byte at or after `from` that is not a NUL, or `end`.
const char* SkipNuls(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128();
  for (; end - from >= 16; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, nul))) & 0xFFFFu;
    if (others != 0) return from + __builtin_ctz(others);
  }
#endif
  while (from < end && *from == '\0') ++from;
  return from;
}

// Drops the NULs of data[from, size) and returns the new size. It is done to
// bytes that hold no line end, where a CR can only be the last byte: a NUL
// between a CR and an LF, which keeps them two line ends, is never dropped.
std::size_t DropNuls(char* data, std::size_t from, std::size_t size) {
  char* w = data + from;
  const char* r = w;
  const char* const end = data + size;
  while (r < end) {
    const char* nul = static_cast<const char*>(std::memchr(r, '\0', static_cast<std::size_t>(end - r)));
    if (nul == nullptr) nul = end;
    if (w != r) std::memmove(w, r, static_cast<std::size_t>(nul - r));
    w += nul - r;
    r = SkipNuls(nul, end);
  }
  return static_cast<std::size_t>(w - data);
}

}  // namespace

int DefaultReaderThreads() {
  // The caller's thread tallies and one more reads the file.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : static_cast<int>(std::clamp(cores - 2, 1u, 8u));
}

struct LogReader::Job {
  ~Job() { Free(); }

  // Starts the job with `tail` bytes carried over from the job before; the
  // read goes right after them, page aligned when the tail fits in front.
  // When there is no memory for it, the job is left empty.
  void Start(const char* tail, std::size_t tailSize, std::size_t block) {
    size = cut = resumeAt = 0;
    counted = 0;
    lines.clear();
    eventText.clear();
    lineFailure = readFailure = nullptr;
    done = false;
    handedOut = false;
    const std::size_t need = kFront + (tailSize <= kFront ? 0 : tailSize) + block;
    if (capacity < need || capacity > 4 * (kFront + block)) Allocate(need);
    data = memory + kFront - (tailSize <= kFront ? tailSize : 0);
    if (tailSize != 0) std::memcpy(data, tail, tailSize);
    size = tailSize;
  }

  // Room for `bytes` from data on, for a line longer than a block; the bytes
  // already held stay, also when there is no memory for more.
  void Reserve(std::size_t bytes) {
    if (data + bytes <= memory + capacity) return;
    const std::size_t grown = std::max(kFront + bytes, 2 * capacity);
    char* const fresh = static_cast<char*>(::operator new (grown, std::align_val_t{kAlign}));
    std::memcpy(fresh + kFront, data, size);
    ::operator delete (memory, std::align_val_t{kAlign});
    memory = fresh;
    capacity = grown;
    data = memory + kFront;
  }

  void Allocate(std::size_t bytes) {
    Free();
    memory = static_cast<char*>(::operator new (bytes, std::align_val_t{kAlign}));
    capacity = bytes;
  }

  void Free() {
    if (memory != nullptr) ::operator delete (memory, std::align_val_t{kAlign});
    memory = data = nullptr;
    capacity = 0;
  }

  char* memory = nullptr;
  std::size_t capacity = 0;
  char* data = nullptr;
  std::size_t size = 0;      // bytes held from data on
  std::size_t cut = 0;       // data[0, cut) holds this job's whole lines; the rest goes on
  std::size_t resumeAt = 0;  // where reading its lines stopped
  std::uint64_t counted = 0;
  std::vector<ReadLine> lines;
  std::string eventText;           // the texts of the lines that are not traffic
  std::exception_ptr lineFailure;  // met reading the line at resumeAt
  std::exception_ptr readFailure;  // met reading the file after data[0, cut)
  std::atomic<bool> done = false;
  bool handedOut = false;
};

// Reads the lines of job.data[job.resumeAt, job.cut) until the batch limit
// of them are kept. Line numbers count from the start of the job.
void LogReader::ReadLines(Job& job, KeyCache& cache) noexcept {
  const std::size_t limit = batchLimit_;
  try {
    // Room for a block of short lines at once, so the list seldom moves; the
    // event texts never outgrow the bytes they come from, so their views
    // stay valid.
    if (job.lines.capacity() == 0) job.lines.reserve(std::min(limit, (job.cut - job.resumeAt) / 48 + 16));
    job.eventText.reserve(job.cut - job.resumeAt);
    char* const end = job.data + job.cut;
    char* p = job.data + job.resumeAt;
    while (p < end && job.lines.size() < limit) {
      char* stop = p + (FindLineStop(p, end) - p);
      char* lineEnd = stop;
      if (stop < end && *stop == '\0') {
        // Drop this line's NULs by moving the rest of it down.
        char* w = stop;
        for (++stop; stop < end && *stop != '\r' && *stop != '\n'; ++stop) {
          if (*stop != '\0') *w++ = *stop;
        }
        lineEnd = w;
      }
      char* next = stop;
      if (stop < end) {
        ++next;
        if (*stop == '\r' && next < end && *next == '\n') ++next;
      }
      const std::string_view text(p, static_cast<std::size_t>(lineEnd - p));
      const Selector kind = Classify(text);
      ++job.counted;
      if (kind != Selector::kNone || Contains(text, "BEGIN")) {
        ReadLine& line = job.lines.emplace_back();
        line.number = static_cast<std::uint32_t>(job.counted);
        line.data = text.data();
        line.size = static_cast<std::uint32_t>(text.size());
        line.kind = kind;
        if (IsTraffic(kind)) {
          const TrafficFields fields = ReadTrafficLine(kind, text);
          line.amount = fields.counts.amount;
          line.received = fields.counts.received;
          line.sent = fields.counts.sent;
          line.malformed = fields.counts.malformed;
          line.hasDupes = fields.counts.hasDupes;
          if (!line.malformed) line.keyId = cache.IdOf(keys_, fields.key, TableOf(kind));
        } else {
          // Kept together, where the tallying thread finds them quickly.
          line.data = job.eventText.data() + job.eventText.size();
          job.eventText.append(text);
        }
      }
      p = next;
      job.resumeAt = static_cast<std::size_t>(p - job.data);
    }
  } catch (...) {
    // Handed on in line order, after the lines before it.
    job.lineFailure = std::current_exception();
  }
}

LogReader::LogReader(FileSystem& fs, FileHandle file, int threads, std::size_t block, std::size_t batchLimit,
                     const LogStart& start, ThreadStarter starter)
    : fs_(fs),
      block_(block),
      batchLimit_(batchLimit),
      lineBase_(start.lineBase),
      start_(std::move(starter)),
      file_(file),
      wantedThreads_(threads),
      startBase_(start.lineBase),
      skipLeadingLf_(start.skipLeadingLf),
      hash_(start.hash),
      offset_(start.offset) {
  // Room for every thread's job, the one being handed out and one filled ahead.
  const std::size_t ring = threads > 0 ? static_cast<std::size_t>(threads) + 4 : 2;
  for (std::size_t i = 0; i < ring; ++i) jobs_.push_back(std::make_unique<Job>());
}

LogReader::~LogReader() { StopThreads(); }

std::thread LogReader::Start(std::function<void()> body) {
  return start_ ? start_(std::move(body)) : std::thread(std::move(body));
}

void LogReader::StartThreads() {
  // Fewer threads still read the whole log: without a reading thread this
  // thread reads the lines, without a feeder it fills the jobs itself. The
  // system refuses a thread under a limit on processes or memory.
  try {
    workers_.reserve(static_cast<std::size_t>(wantedThreads_));
    for (int i = 0; i < wantedThreads_; ++i) workers_.push_back(Start([this] { Work(); }));
  } catch (const std::exception&) {
  }
  if (workers_.empty()) return;
  try {
    feeder_ = Start([this] { Feed(); });
  } catch (const std::exception&) {
  }
}

void LogReader::StopThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
  slotFree_.notify_all();
  if (feeder_.joinable()) feeder_.join();
  for (std::thread& thread : workers_) thread.join();
  workers_.clear();
}

template <typename Ready>
void LogReader::WaitUntil(std::condition_variable& cv, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  do {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return;
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
  } while (std::chrono::steady_clock::now() < until);
  std::unique_lock<std::mutex> lock(mutex_);
  cv.wait(lock, ready);
}

void LogReader::Work() {
  KeyCache cache;
  for (;;) {
    std::uint64_t seq;
    for (;;) {
      WaitUntil(workReady_, [&] { return stop_ || claimed_ < filled_; });
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      if (claimed_ < filled_) {
        seq = claimed_++;
        break;
      }
    }
    Job& job = JobAt(seq);
    ReadLines(job, cache);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job.done = true;
    }
    workDone_.notify_one();
  }
}

void LogReader::Feed() {
  for (;;) {
    WaitUntil(slotFree_, [&] { return stop_ || filled_ < consumed_ + jobs_.size(); });
    if (stop_) return;
    const bool last = Fill(filled_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++filled_;
      eof_ = last;
    }
    workReady_.notify_one();
    if (last) {
      workDone_.notify_one();
      return;
    }
  }
}

bool LogReader::Fill(std::uint64_t seq) noexcept {
  Job& job = JobAt(seq);
  try {
    if (seq == 0) {
      job.Start(nullptr, 0, block_);
    } else {
      const Job& before = JobAt(seq - 1);
      job.Start(before.data + before.cut, before.size - before.cut, block_);
    }
    std::size_t known = job.size;
    std::size_t clean = 0;  // data[0, clean) holds no NUL
    for (;;) {
      job.Reserve(job.size + block_);
      std::size_t n = fs_.ReadAt(file_, offset_, job.data + job.size, block_);
      offset_ += n;
      if (n == 0) {
        job.cut = job.size;
        return true;
      }
      if (seq == 0 && n == block_) fullFirstBlock_ = true;
      char* const got = job.data + job.size;
      if (hash_ != nullptr) hash_->Update(std::string_view(got, n));
      bytesRead_ += n;
      lastByte_ = got[n - 1];
      if (skipLeadingLf_) {
        skipLeadingLf_ = false;
        if (got[0] == '\n') std::memmove(got, got + 1, --n);
      }
      job.size += n;
      job.cut = FindCut(job.data, known, job.size, false);
      if (job.cut != 0) return false;
      // A line longer than a block: read on into this job. Its NULs are
      // dropped as it grows, so that a run of them takes no memory.
      job.size = clean = DropNuls(job.data, clean, job.size);
      known = job.size;
    }
  } catch (...) {
    // The whole lines read so far are still handled before the failure.
    job.cut = FindCut(job.data, 0, job.size, true);
    job.readFailure = std::current_exception();
    return true;
  }
}

bool LogReader::Next(LineBatch* batch) {
  for (;;) {
    if (active_) {
      Job& job = JobAt(consumed_);
      if (!job.handedOut) {
        job.handedOut = true;
        if (!job.lines.empty()) {
          batch->lines = job.lines;
          batch->lineBase = lineBase_;
          return true;
        }
      }
      if (job.lineFailure) std::rethrow_exception(job.lineFailure);
      if (job.resumeAt < job.cut) {
        // The batch limit stopped the reading: the rest is read here.
        job.lines.clear();
        job.eventText.clear();
        ReadLines(job, cache_);
        job.handedOut = false;
        continue;
      }
      if (job.readFailure) std::rethrow_exception(job.readFailure);
      lineBase_ += job.counted;
      active_ = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++consumed_;
      }
      slotFree_.notify_one();
    }
    if (!feeder_.joinable()) {
      // Everything happens on this thread until the first block shows that
      // the log is big enough for more.
      while (!eof_ && filled_ < consumed_ + jobs_.size()) {
        const bool last = Fill(filled_);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          eof_ = last;
          ++filled_;
        }
        workReady_.notify_one();
        if (filled_ == 1 && fullFirstBlock_ && !eof_ && wantedThreads_ > 0) StartThreads();
        if (feeder_.joinable()) break;
      }
      if (workers_.empty()) {
        if (consumed_ == filled_) return false;
        ReadLines(JobAt(consumed_), cache_);
        active_ = true;
        continue;
      }
    }
    WaitUntil(workDone_, [&] {
      // The end first: once it is set, the count of filled jobs is final. Read
      // the other way round, a job filled in between could pass for the end
      // and be handed out before its thread has read it.
      const bool end = eof_.load();
      return consumed_ < filled_.load() ? JobAt(consumed_).done.load() : end;
    });
    if (consumed_ == filled_) return false;
    active_ = true;
  }
}

TrafficKey LogReader::Key(std::uint32_t id, Table* table) { return keys_.Get(id, table); }

std::uint64_t LogReader::LineEnds() const {
  // Every line read is ended but perhaps the last, which ends with the file.
  const bool lastUnended = bytesRead_ > 0 && lastByte_ != '\r' && lastByte_ != '\n';
  return lineBase_ - startBase_ - (lastUnended ? 1 : 0);
}

}  // namespace vantomir
