// VANTOMIR.JNL, the journal: what the last merge added to the history, so
// that no log is merged twice, and where its reading of the log stopped, so
// that a log that grows is read on from there. Every commit writes it, and
// its rename into place is the commit point (see history_step.h).
//
//   offset  size  field
//        0     8  magic, the text "VNTMJNL3"
//        8     8  logBytes      uint64: the bytes of KELDO.LOG the merge read,
//                               counted from the start of the file
//       16    16  logHash       XXH3-128 of those bytes: low 64 bits, high 64 bits
//       32     8  lineEnds      uint64: the line ends in those bytes (a CR, an
//                               LF, or a CR LF pair, each counting once)
//       40    16  historyHash   HistoryHash of the three history files as the
//                               commit left them
//       56     8  seriesBytes   uint64: the length of VANTOMIR.DAY that the
//                               commit left (see day_series.h)
//       64    16  seriesEnd     the last 16 bytes (the check) of the series'
//                               last block as the commit left it, so that a
//                               series cut short is told from one whose
//                               middle is damaged; zeros when not known
//       80     4  beginBytes    uint32: the length of the BEGIN line in effect
//                               at the end of the reading; 0 when there is none
//       84     1  inboundKept   1 when an inbound row was current at the end, else 0
//       85     4  inboundBytes  uint32: the length of its node key
//       89     1  endBytes      the length of the END text (at most 24)
//       90     1  beginTextBytes the length of the latest BEGIN handler's text
//                               (at most 26)
//       91     b  the BEGIN line in effect (at most 255 bytes of it)
//              k  the node key of the current inbound row
//              e  the END text
//              t  the BEGIN handler's text
//    last 16      check         XXH3-128 of every byte before it
//
// A merge of another log than KELDO.LOG read as the mail processor's (a
// binkd log, or a log named by --log) writes "VNTMJNL4": the same fields to
// offset 90, then
//
//       91     1  sourceKind    0 the mail processor's log, 1 binkd's
//       92     4  nameBytes     uint32: the length of the log's name
//       96     4  sessions      uint32: binkd's sessions open at the end
//      100        the four texts as above, then the log's name as the run
//                 was given it, then for each session its process id
//                 (uint64), the length of its node (1 byte) and the node
//    last 16      check
//
// so that a history of KELDO.LOG keeps the journal an earlier version reads.
//
// Numbers little-endian whatever the host. Journals of earlier versions are
// read still, their reading's state worked out from the log once: "VNTMJNL2"
// is the first 64 bytes above followed by the BEGIN line and node key as
// above from offset 64 on (their lengths at 64, 68 and 69, the texts from
// 73) and the check; "VNTMJNL1" is the first 64 bytes and their check, 80
// bytes in all. A journal of any other length, magic or check is no journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/content_hash.h"
#include "history/record_files.h"
#include "tables/log_source.h"
#include "tables/reading_state.h"

namespace vantomir {

inline constexpr const char* kJournalName = "VANTOMIR.JNL";

// The bytes of a log that a merge read, and what its reading left.
struct MergedLog {
  std::uint64_t bytes = 0;
  Hash128 hash;
  std::uint64_t lineEnds = 0;
  // None in a journal of an earlier version, which did not keep it.
  std::optional<ReadingState> state;
  // The log read; KELDO.LOG as the mail processor's in a "VNTMJNL3" journal
  // and those before it.
  LogSource source;
};

struct Journal {
  MergedLog log;
  Hash128 historyHash;
  std::uint64_t seriesBytes = 0;
  // The check of the series' last block; none when not known.
  std::optional<Hash128> seriesEnd;
};

std::string EncodeJournal(const Journal& journal);
std::optional<Journal> DecodeJournal(std::string_view bytes);

// The three history files as one hash: for each, in the order echo, inbound,
// outbound, a byte 1 and its length as a uint64 and its bytes when present,
// a byte 0 when missing.
Hash128 HistoryHash(const HistoryFiles& files, const PerTable<bool>& present);

// HistoryHash taken piece by piece, for files read a piece at a time: for
// each file in that order, Missing(), or Present(length) and then its bytes.
class HistoryHasher {
 public:
  void Missing();
  void Present(std::uint64_t length);
  void Update(std::string_view bytes) { hash_.Update(bytes); }
  Hash128 Digest() const { return hash_.Digest(); }

 private:
  ContentHash hash_;
};

}  // namespace vantomir
