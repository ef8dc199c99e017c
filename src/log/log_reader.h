// Reads KELDO.LOG in blocks, ahead of the tally and on as many threads as
// the machine gives (ReadAhead): each block is split into lines, each line's
// selector picked and the traffic lines read and summed for the block
// (BlockTally). The blocks are then added to the run's tally one after the
// other in file order, which comes out the same as handling the log line by
// line.
//
// Lines end as LineReader ends them: CR, LF or CR LF; NUL bytes are dropped.
// The few lines handled one by one on the tallying thread are those that run
// from one block into the next, those of a block that is not exact, and the
// rest of the block that holds the first line containing "BEGIN", unless
// that line is the block's first and holds no traffic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "log/key_store.h"
#include "log/line_tally.h"
#include "platform/file.h"
#include "platform/read_ahead.h"

namespace vantomir {

// How many threads read ahead on this machine besides the caller's: one for
// each CPU the process may run on, less the one that tallies.
int DefaultReaderThreads();

// Where a read starts: at byte `offset` of the file, as the line after
// `lineBase` lines. With `skipLeadingLf`, an LF as its first byte ends no
// line (it belongs to a CR just before). `hash`, when given, takes every
// byte read, in file order. The read ends at byte `end` at the latest, as
// it would at the end of the file.
//
// With `holdLastLine`, a last line that the log's writer may not have
// finished waits for its line end (LastLineWaits): it is not handed on, and
// neither the line count nor `hash` takes it, so that the next read starts
// with it whole. `beginInEffect` says that an earlier read of the log found
// its BEGIN line already.
struct LogStart {
  std::uint64_t offset = 0;
  std::uint64_t lineBase = 0;
  bool skipLeadingLf = false;
  ContentHash* hash = nullptr;
  std::uint64_t end = ~std::uint64_t{0};
  bool holdLastLine = false;
  bool beginInEffect = false;
};

// Whether a last line without its line end waits for it: while no BEGIN
// line is in effect (it may be the BEGIN line, half written), or while its
// date is not yet whole: a line that begins "BE" (or is "B") shorter than
// 16 characters, or one that begins "EN" (or is "E") shorter than 14, the
// last columns of their dates. A log whose last byte is 26, the DOS end of
// file, is whole: nothing waits.
bool LastLineWaits(std::string_view line, bool beginInEffect, char lastByte);

class LogReader {
 public:
  static constexpr std::size_t kBlock = std::size_t{512} * 1024;

  // A log of one block is read on the caller's thread alone, and no more
  // threads start than the log's size has blocks after the first. The
  // blocks are smaller where many threads would hold too much memory. The
  // file outlives the reader.
  LogReader(const File& file, int threads = DefaultReaderThreads(), std::size_t block = kBlock,
            const LogStart& start = {}, ThreadStarter starter = nullptr);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // The next line that contains "BEGIN", and its number; false when no
  // line does. The lines before it are passed over.
  bool FindBegin(std::string* line, std::uint64_t* number);

  // The next line and its number, one at a time: for the few lines a read
  // that goes on looks at before it knows how to open. False at the end.
  bool NextLine(std::string* line, std::uint64_t* number);
  // The line NextLine gave last goes to its handler after all, first of
  // those TallyRest hands on.
  void KeepForTally();

  // Hands every line after the last one read to its handler. A failure to
  // read the file, or one met on another thread, comes out after the lines
  // before it.
  void TallyRest(LineSink& sink);

  // Once the log is read to its end: the line ends in the bytes read (a CR,
  // an LF or a CR LF pair each count once; a skipped leading LF does not).
  std::uint64_t LineEnds() const;
  // Once the log is read to its end: its last line waited (LastLineWaits).
  bool LastLineHeld() const { return held_; }

 private:
  struct Block;
  struct Worker;
  enum class Step : std::uint8_t { kHead, kLines, kTail };

  bool Make(std::uint64_t index, Block& block, Worker& worker);
  // The step in file order: the block's bytes into the hash, marked at its
  // last line end.
  void Hash(const Block& block);
  void Scan(Block& block, Worker& worker);
  // Goes through the lines in file order from where the last walk stopped:
  // each line to `line` until it returns true, or a block's lines, all or
  // all after its first, to `block` where it takes them (true). False at the
  // end of the log.
  template <typename OnLine, typename OnBlock>
  bool Walk(OnLine line, OnBlock block);

  const File& file_;
  const int threads_;
  const std::size_t block_;
  const LogStart start_;
  KeyStore keys_;
  std::vector<std::unique_ptr<Block>> blocks_;  // one for each slot
  std::vector<std::unique_ptr<Worker>> workers_;
  ReadAhead ahead_;  // after the blocks and workers, whose threads it ends first

  // The thread that tallies: where it stands.
  std::optional<std::size_t> slot_;  // the block it reads
  Step step_ = Step::kHead;
  std::size_t at_ = 0;           // in its lines, where the next one starts
  std::string carry_;            // a line that runs on into the next block, without its NULs
  bool carried_ = false;         // such a line has begun (perhaps with NULs only)
  bool pendingCr_ = false;       // the block before ended with a CR, whose LF may come next
  bool afterLf_ = false;         // the block before ended with an LF
  bool blockStartLine_ = false;  // the line carried began a block after an LF, or the read
  bool ended_ = false;
  bool unended_ = false;             // the last line ends with the file
  bool held_ = false;                // and waits for its end
  bool beginInEffect_ = false;       // a BEGIN line was found, by this read or an earlier one
  char lastByte_ = '\0';             // of the bytes read so far
  ContentHash mark_;                 // the hash as of the last line end, for a last line that waits
  std::uint64_t lines_ = 0;          // lines so far, counted from start_.lineBase
  std::vector<std::uint32_t> rows_;  // the row of each key number
  std::string scratch_;              // a line without its NULs
  std::string lastLine_;             // the line NextLine gave last
  bool kept_ = false;                // it goes to TallyRest
};

}  // namespace vantomir
