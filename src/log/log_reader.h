// Reads KELDO.LOG ahead of the main loop: splits it into lines, picks each
// line's selector and reads the fields of traffic lines. On a log larger
// than one block this runs on worker threads; the batches still come back in
// file order, so tallying them one after the other gives the same result as
// handling the log line by line.
//
// Lines end as LineReader ends them: CR, LF or CR LF; NUL bytes are dropped.
// Lines that no selector takes and that do not contain "BEGIN" carry nothing
// for the run, so they are counted but not handed out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/content_hash.h"
#include "log/key_store.h"
#include "log/selectors.h"
#include "log/traffic_lines.h"
#include "platform/file_system.h"

namespace vantomir {

// Laid out small: the lines are written on one core and read on another.
struct ReadLine {
  const char* data = nullptr;  // the text; of traffic lines only until the next batch
  std::uint32_t size = 0;
  std::uint32_t number = 0;  // counted from 1 after the batch's line base
  double amount = 0;         // the counts of traffic lines (see TrafficCounts)
  float received = 0;
  float sent = 0;
  std::uint32_t keyId = 0;  // sound traffic lines: the number of their key (LogReader::Key)
  Selector kind = Selector::kNone;
  bool malformed = false;
  bool hasDupes = false;

  std::string_view Text() const { return std::string_view(data, size); }
  TrafficCounts Counts() const { return TrafficCounts{received, sent, amount, malformed, hasDupes}; }
};

struct LineBatch {
  std::span<const ReadLine> lines;
  std::uint64_t lineBase = 0;  // the number of the line before the first
};

// How many threads read ahead on this machine (0: the caller's thread reads).
int DefaultReaderThreads();

// Where a read starts: at byte `offset` of the file, as the line after
// `lineBase` lines. With `skipLeadingLf`, an LF as its first byte ends no
// line (it belongs to a CR just before). `hash`, when given, takes every
// byte read, in file order.
struct LogStart {
  std::uint64_t offset = 0;
  std::uint64_t lineBase = 0;
  bool skipLeadingLf = false;
  ContentHash* hash = nullptr;
};

// Starts a thread that runs `body`, or throws as std::thread does when the
// system has no thread (or no memory) to give; tests pass one that fails.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Aligned to whole cache lines: a neighbour written often would make every
// thread's reads of it miss.
class alignas(64) LogReader {
 public:
  static constexpr std::size_t kBlock = std::size_t{512} * 1024;
  static constexpr std::size_t kBatchLimit = 16384;

  // Threads that cannot be started are done without; with none at all, the
  // caller's thread reads the whole log.
  LogReader(FileSystem& fs, FileHandle file, int threads = DefaultReaderThreads(), std::size_t block = kBlock,
            std::size_t batchLimit = kBatchLimit, const LogStart& start = {}, ThreadStarter starter = nullptr);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // The next lines in file order; false at the end of the log. They stay
  // valid until the next call. A failure to read the file, or one met while
  // reading a line (memory running out included, on whichever thread),
  // comes out of the call after the lines before it.
  bool Next(LineBatch* batch);

  // The key of a number that ReadLine::keyId holds, and its table.
  TrafficKey Key(std::uint32_t id, Table* table);

  // Once Next has returned false: the line ends in the bytes read (a CR, an
  // LF or a CR LF pair each count once; a skipped leading LF does not).
  std::uint64_t LineEnds() const;

 private:
  struct Job;

  Job& JobAt(std::uint64_t seq) { return *jobs_[seq % jobs_.size()]; }
  // Reads the next block into job `seq`; true when it is the last. A
  // failure is kept in the job, after its whole lines.
  bool Fill(std::uint64_t seq) noexcept;
  // A failure is kept in the job, after the lines before it.
  void ReadLines(Job& job, KeyCache& cache) noexcept;
  std::thread Start(std::function<void()> body);
  void StartThreads();
  void StopThreads();
  void Feed();  // the thread that reads the file
  void Work();  // a thread that reads lines
  // Waits on `cv` until `ready()`, spinning a little first: a thread put to
  // sleep takes long to wake, and the jobs come quickly.
  template <typename Ready>
  void WaitUntil(std::condition_variable& cv, Ready ready);

  FileSystem& fs_;
  const std::size_t block_;
  const std::size_t batchLimit_;
  std::vector<std::unique_ptr<Job>> jobs_;  // a ring: job `seq` is jobs_[seq % size]
  std::uint64_t lineBase_ = 0;              // lines of the jobs before consumed_
  KeyStore keys_;
  KeyCache cache_;  // this thread's, when it reads lines itself

  std::thread feeder_;
  std::vector<std::thread> workers_;
  // Changed under the mutex while the threads run, so that a thread about
  // to sleep sees every change; read without it while a thread spins.
  std::mutex mutex_;
  std::condition_variable workReady_;        // a job was filled
  std::condition_variable workDone_;         // a job was read, or the file ended
  std::condition_variable slotFree_;         // a job was handed out
  std::atomic<std::uint64_t> filled_ = 0;    // jobs filled
  std::atomic<std::uint64_t> claimed_ = 0;   // jobs a thread took
  std::atomic<std::uint64_t> consumed_ = 0;  // jobs handed out; the next one is being
  ThreadStarter start_;

  FileHandle file_;
  const int wantedThreads_;
  const std::uint64_t startBase_;
  bool skipLeadingLf_;
  ContentHash* const hash_;
  std::uint64_t offset_;         // where Fill reads next, on one thread at a time
  std::uint64_t bytesRead_ = 0;  // by Fill
  char lastByte_ = '\n';
  bool active_ = false;  // job consumed_ is being handed out
  bool fullFirstBlock_ = false;
  std::atomic<bool> eof_ = false;  // the last job is filled
  std::atomic<bool> stop_ = false;
};

}  // namespace vantomir
