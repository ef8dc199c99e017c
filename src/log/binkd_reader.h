// Reads binkd's log in blocks, ahead of the tally and on as many threads as
// the machine gives (ReadAhead), as LogReader reads KELDO.LOG: each block's
// own lines are split and taken apart on the thread that read it, their
// transfers summed in a BlockTally, the lines that tell its sessions apart
// kept in line order; the blocks are then added to the run's tally in file
// order, which comes out the same as handling the log line by line.
//
// Lines end as LineReader ends them (CR, LF or CR LF); NUL bytes are
// dropped; an empty line is passed over. What the lines count for:
//
// - "rcvd:" of a packet (*.pkt): the node's packet bytes in; of a mail
//   bundle (*.mo0 to *.su9 and on to *.suz): its archive bytes in; other
//   files received count for nothing;
// - "sent:" of any file: the node's bytes out;
// - a line marked "?" or "!": binkd's errors, each written to KELDO.ERR
//   under the node its session named (BinkdSessions), or "(no address)";
// - every line of binkd's layout: the first and last dates read.
//
// A line without binkd's layout, and a transfer that cannot be taken apart,
// is skipped and counted. The few lines handled one by one on the thread
// that tallies are those that run from one block into the next and those of
// a block whose sums would not come out as line by line (bytes of 4 GiB).
// A last line without its line end waits for it when the read holds the
// last line (binkd's lines stand alone: every one is written whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/binkd_lines.h"
#include "log/binkd_sessions.h"
#include "log/key_store.h"
#include "log/line_tally.h"
#include "log/log_reader.h"
#include "platform/file.h"
#include "platform/read_ahead.h"

namespace vantomir {

// The header of an error whose session named no node.
inline constexpr std::string_view kNoAddress = "(no address)";

// The first and last lines of binkd's layout that a read met.
struct BinkdSpan {
  bool any = false;
  BinkdStamp first;
  BinkdStamp last;
};

class BinkdReader {
 public:
  static constexpr std::size_t kBlock = std::size_t{512} * 1024;

  // Reads from `start` as LogReader does: a log of one block on the
  // caller's thread alone, threads no more than the blocks after the first.
  // The file outlives the reader.
  BinkdReader(const File& file, const LogStart& start, int threads = DefaultReaderThreads(), std::size_t block = kBlock,
              ThreadStarter starter = nullptr);
  ~BinkdReader();
  BinkdReader(const BinkdReader&) = delete;
  BinkdReader& operator=(const BinkdReader&) = delete;

  // Hands every line to the tally in file order. `first` is called once,
  // with the date of the first line of binkd's layout, before anything that
  // line or a later one counts for reaches the tally. A failure to read
  // comes out after the lines before it.
  void Tally(LineSink& sink, BinkdSessions& sessions, const std::function<void(const BinkdStamp&)>& first);

  // Once the log is read to its end: the line ends in the bytes read,
  // whether its last line waited, and the dates read.
  std::uint64_t LineEnds() const { return lines_ - start_.lineBase - (unended_ ? 1 : 0); }
  bool LastLineHeld() const { return held_; }
  const BinkdSpan& Span() const { return span_; }

 private:
  struct Block;
  struct Worker;
  class BlockOut;
  class DirectOut;

  bool Make(std::uint64_t index, Block& block, Worker& worker);
  void Hash(const Block& block);
  void Scan(Block& block, Worker& worker);
  // The block's own lines, one by one on this thread.
  void TallyLines(const Block& block, DirectOut& out, LogTally& tally);
  void AddBlock(Block& block, DirectOut& out, LineSink& sink, BinkdSessions& sessions);

  const File& file_;
  const int threads_;
  const std::size_t block_;
  const LogStart start_;
  KeyStore keys_;
  std::vector<std::unique_ptr<Block>> blocks_;  // one for each slot
  std::vector<std::unique_ptr<Worker>> workers_;
  ReadAhead ahead_;  // after the blocks and workers, whose threads it ends first

  std::string carry_;       // a line that runs on into the next block, without its NULs
  bool carried_ = false;    // such a line has begun
  bool pendingCr_ = false;  // the block before ended with a CR, whose LF may come next
  bool unended_ = false;    // the last line ends with the file
  bool held_ = false;       // and waits for its end
  ContentHash mark_;        // the hash as of the last line end, for a last line that waits
  std::uint64_t lines_ = 0;
  std::vector<std::uint32_t> rows_;  // the row of each key number
  std::string scratch_;              // a line without its NULs
  BinkdSpan span_;
};

}  // namespace vantomir
