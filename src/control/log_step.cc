#include "control/log_step.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "base/text_ops.h"
#include "history/day_series.h"
#include "log/binkd_reader.h"
#include "log/continued_read.h"
#include "log/log_prefix.h"
#include "log/read_log.h"
#include "log/selectors.h"

namespace vantomir {

namespace {

const std::string kBlanks28(28, ' ');

void ShowLegendAndHeader(Console& screen, OutFile& report, const std::string& log, std::string_view beginLine) {
  screen.Write(std::string(11, ' '));
  screen.SetColours(kBrightWhite, kGreen);
  screen.Write("a");
  screen.SetColours(kLightGrey, kBlue);
  screen.Write("= Unpacked Archive   ");
  screen.SetColours(kBrightWhite, kCyan);
  screen.Write("u");
  screen.SetColours(kLightGrey, kBlue);
  screen.Write("= Unpacked Packet ");
  screen.SetColours(kBrightWhite, kRed);
  screen.Write("p");
  screen.SetColours(kLightGrey, kBlue);
  screen.Write("= Packed Packet");
  screen.LineEnd();
  screen.Line(" ");
  screen.Line(" ");
  screen.SetColours(kBrightWhite, kBlue);
  screen.Line("                --- Reading and logging contents of " + log + " --- ");
  screen.Line(" ");
  screen.Write(kBlanks28);
  screen.WriteLogText(Left(beginLine, 26));
  screen.LineEnd();

  report.Write(kBlanks28);
  report.WriteLine(Left(beginLine, 26));
  report.WriteLine(" ");
  screen.Line(" ");
}

// Where the read starts, and what an earlier merge of the log left for it.
struct Place {
  LogStart start;
  std::uint64_t lineEndsBefore = 0;
  bool alreadyMerged = false;
  // The log is as long as the bytes merged: whether it is those bytes is
  // known from the hash at the end of the one read.
  std::optional<MergedLog> sameLength;
  // A read that goes on: the merge it goes on from, and what it carried.
  std::optional<MergedLog> known;
  std::optional<ReadingState> carried;
  CutPlace cut;
};

// The whole log, a last line still being written waiting for its end.
Place FromTheStart(ContentHash* hash) {
  Place place;
  place.start = LogStart{0, 0, false, hash};
  place.start.holdLastLine = true;
  return place;
}

// The log read once as it was merged, from its start to the length merged:
// nothing waits, as nothing did when it was merged.
Place AsMerged(const MergedLog& known, ContentHash* hash) {
  Place place;
  place.start = LogStart{0, 0, false, hash};
  place.start.end = known.bytes;
  place.sameLength = known;
  return place;
}

// On from the bytes `known` records, which the log begins with: in the
// session their reading left open.
Place GoOn(const File& log, const MergedLog& known, LogKind kind, const PrefixCheck& check, ContentHash* hash) {
  Place place;
  place.lineEndsBefore = known.lineEnds;
  place.known = known;
  // A journal of an earlier version kept no state: it is worked out once.
  // Every journal of binkd's log keeps it.
  place.carried = known.state               ? *known.state
                  : kind == LogKind::kKeldo ? DeriveReadingState(log, known.bytes)
                                            : ReadingState{};
  place.cut = LookAtCut(log, known.bytes);
  place.start = LogStart{known.bytes, known.lineEnds, check.endsWithCr, hash};
  place.start.holdLastLine = true;
  place.start.beginInEffect = place.carried->beginLine.has_value();
  return place;
}

// Of the logs the series' blocks record merged, the latest whose bytes the
// log begins with: the log is in the history already, or goes on from it.
std::optional<LedgerEntry> InTheLedger(const File& log, const std::vector<LedgerEntry>& ledger) {
  const std::uint64_t size = log.SizeHint().value_or(0);
  std::vector<std::uint64_t> lengths;
  for (const LedgerEntry& entry : ledger) {
    if (entry.logBytes > 0 && entry.logBytes <= size) lengths.push_back(entry.logBytes);
  }
  if (lengths.empty()) return std::nullopt;
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  const std::vector<std::optional<Hash128>> hashes = PrefixHashes(log, lengths);
  for (auto entry = ledger.rbegin(); entry != ledger.rend(); ++entry) {
    const auto at = std::lower_bound(lengths.begin(), lengths.end(), entry->logBytes);
    if (at == lengths.end() || *at != entry->logBytes) continue;
    const std::optional<Hash128>& hash = hashes[static_cast<std::size_t>(at - lengths.begin())];
    if (hash && *hash == entry->logHash) return *entry;
  }
  return std::nullopt;
}

// With a journal that applies: after the bytes it records when the log
// begins with them and goes on; the whole log otherwise (also when it is all
// merged already, for the "TODAY'S" part, and when the journal records none
// of it). A log that is not the journal's may be one a block of the series
// records merged: all of it, or its beginning, which the read goes on from.
// A last line still being written waits for its end.
Place PlaceLogStart(FileSystem& fs, const File& log, const History& history, LogKind kind, ContentHash* hash) {
  if (!history.journal) return FromTheStart(hash);
  const MergedLog& known = history.journal->log;
  // A log run again as it is: read once, not hashed first and read again.
  // The read stops at the length merged, should the log grow meanwhile: what
  // comes after goes to the next run, which goes on from there.
  // Only where the ledger holds another log of that length is it hashed
  // first, to tell which one it is.
  const std::optional<std::uint64_t> size = log.SizeHint();
  bool another = false;
  if (known.bytes > 0 && size == known.bytes) {
    another = std::any_of(history.ledger.begin(), history.ledger.end(), [&](const LedgerEntry& entry) {
      return entry.logBytes == known.bytes && !(entry.logHash == known.hash);
    });
    if (!another || PrefixHashes(log, {known.bytes})[0] == known.hash) return AsMerged(known, hash);
  }
  if (!another) {
    const PrefixCheck check = CheckLogPrefix(log, known.bytes, known.hash, hash);
    if (check.same && check.goesOn && known.bytes > 0) return GoOn(log, known, kind, check, hash);
    if (check.same && !check.goesOn) {
      Place place;
      place.alreadyMerged = true;
      return place;
    }
  }
  // From the start again, with a hash of its own.
  hash->Reset();
  const std::optional<LedgerEntry> entry = InTheLedger(log, history.ledger);
  if (!entry) return FromTheStart(hash);
  if (std::optional<std::uint64_t>(entry->logBytes) == log.SizeHint()) {
    return AsMerged(MergedLog{entry->logBytes, entry->logHash, 0, std::nullopt, LogSource{}}, hash);
  }
  const std::optional<BlockLedger> block = LedgerBlock(fs, history, entry->blockStart);
  const MergedLog* merged = block ? &block->log : nullptr;
  if (merged && merged->bytes == entry->logBytes && merged->hash == entry->logHash) {
    const PrefixCheck again = CheckLogPrefix(log, merged->bytes, merged->hash, hash);
    if (again.same && again.goesOn) return GoOn(log, *merged, kind, again, hash);
    hash->Reset();
  }
  return FromTheStart(hash);
}

// What this reading leaves for a later one: of a reading whose scan never
// ended, what it carried on; the texts as one reading of the whole log
// would leave them.
ReadingState StateLeft(const LogTally& day, Opening opening, std::string_view scanned, const ReadingState& carried) {
  ReadingState left;
  left.beginLine = opening != Opening::kNoBegin ? day.beginInEffect : carried.beginLine;
  const InboundTable& in = day.tables.inbound;
  if (in.currentRow != 0) {
    left.inboundKey = in.node[in.currentRow];
  } else {
    left.inboundKey = carried.inboundKey;
  }
  if (left.inboundKey && left.inboundKey->size() > kKeptInboundKeyBytes) left.inboundKey.reset();
  left.lastEndLine = day.lastEndLine;
  left.lastBeginLine = day.lastBeginLine;
  if (left.lastBeginLine.empty() && carried.beginLine) {
    // After the BEGIN line merged already, one reading of the whole log
    // hands a later one that begins "BE" to the BEGIN handler.
    const bool handled = opening == Opening::kBeginFound && Classify(scanned) == Selector::kBegin;
    left.lastBeginLine = handled ? std::string(Left(scanned, kBeginTextBytes)) : carried.lastBeginLine;
  }
  return left;
}

// The read of KELDO.LOG's kind, named `log`, from `place`, its bytes into
// `hash`.
LogRead ReadFrom(Console& screen, OpenFiles& open, const History& history, const Place& place, const ContentHash& hash,
                 const std::string& log) {
  LogRead read;
  read.alreadyMerged = place.alreadyMerged;
  if (place.carried) read.firstLineRead = place.lineEndsBefore + 1;
  const ReadingState carried = place.carried.value_or(ReadingState{});
  LogTally& day = read.day;
  LogPass pass(open.log, place.start);
  std::uint64_t number = 0;
  Opening opening;
  if (place.carried) {
    const GoingOn on{carried.beginLine ? &*carried.beginLine : nullptr, place.cut.insideLine, place.cut.restHasText};
    day.carriedInboundKey = carried.inboundKey;
    // A part without an END line of its own is dated by the last one merged.
    day.lastEndLine = carried.lastEndLine;
    opening = pass.Open(on, &read.scanBeginLine, &number);
    if (pass.RestSkipped()) {
      ++day.skippedLines;
      day.firstSkippedLine = place.lineEndsBefore + 1;
    }
    if (opening == Opening::kSessionGoesOn) day.lastBeginLine = carried.lastBeginLine;
  } else {
    opening = pass.FindBegin(&read.scanBeginLine, &number) ? Opening::kBeginFound : Opening::kNoBegin;
  }
  if (opening != Opening::kNoBegin) {
    read.beginFound = true;
    day.lineNumber = number;
    day.beginInEffect.emplace(Left(read.scanBeginLine, kKeptBeginBytes));
    ShowLegendAndHeader(screen, open.report, log, read.scanBeginLine);
    read.first = EstablishFirstReportingDay(history.files[Table::kEcho], read.scanBeginLine);
    LineSink sink{day, open.side, screen};
    pass.TallyRest(sink);
  } else if (carried.beginLine && !history.files[Table::kEcho].empty()) {
    // The merged part held the log's first BEGIN line, which made the
    // history's header: the first reporting day stands.
    read.first = EstablishFirstReportingDay(history.files[Table::kEcho], "");
  }
  read.merged = MergedLog{hash.size(),
                          hash.Digest(),
                          place.lineEndsBefore + pass.LineEnds(),
                          StateLeft(day, opening, read.scanBeginLine, carried),
                          {}};
  return read;
}

// The read of binkd's log from `place`, its bytes into `hash`: the first
// line of binkd's layout starts the heading as a BEGIN line would.
LogRead ReadBinkdFrom(Console& screen, OpenFiles& open, const History& history, const Place& place,
                      const ContentHash& hash, const LogSource& source, const LocalDate& today) {
  LogRead read;
  read.alreadyMerged = place.alreadyMerged;
  if (place.carried) read.firstLineRead = place.lineEndsBefore + 1;
  const ReadingState carried = place.carried.value_or(ReadingState{});
  LogTally& day = read.day;
  // A part without a line of its own is dated by the last one merged.
  day.lastEndLine = carried.lastEndLine;
  BinkdSessions sessions;
  sessions.Restore(carried.sessions);
  const std::string_view estats = history.files[Table::kEcho];
  BinkdReader reader(open.log, place.start);
  LineSink sink{day, open.side, screen};
  reader.Tally(sink, sessions, [&](const BinkdStamp& first) {
    read.beginFound = true;
    read.scanBeginLine = BinkdBeginText(first, BinkdYear(first, today));
    day.beginInEffect.emplace(read.scanBeginLine);
    day.lastBeginLine = read.scanBeginLine;
    ShowLegendAndHeader(screen, open.report, source.name, read.scanBeginLine);
    read.first = EstablishFirstReportingDay(estats, read.scanBeginLine, LogKind::kBinkd);
  });
  if (!read.beginFound && !estats.empty()) read.first = EstablishFirstReportingDay(estats, "");
  const BinkdSpan& span = reader.Span();
  if (span.any) day.lastEndLine = BinkdEndText(span.last, BinkdYear(span.last, today));
  ReadingState left;
  left.beginLine = read.beginFound ? day.beginInEffect : carried.beginLine;
  left.lastBeginLine = read.beginFound ? day.lastBeginLine : carried.lastBeginLine;
  left.lastEndLine = day.lastEndLine;
  left.sessions = sessions.Kept();
  read.merged = MergedLog{hash.size(), hash.Digest(), place.lineEndsBefore + reader.LineEnds(), left, source};
  return read;
}

}  // namespace

LogRead ReadLog(FileSystem& fs, Console& screen, OpenFiles& open, const History& history, const LogSource& source,
                const LocalDate& today) {
  ContentHash hash;  // every byte read, for the journal of this run's merge
  Place place = PlaceLogStart(fs, open.log, history, source.kind, &hash);
  auto readFrom = [&] {
    if (source.kind == LogKind::kBinkd) return ReadBinkdFrom(screen, open, history, place, hash, source, today);
    return ReadFrom(screen, open, history, place, hash, source.name);
  };
  LogRead read = readFrom();
  if (place.carried && read.merged.bytes == place.start.offset) {
    // Nothing but a last line that waits follows the part merged: the log
    // is as it was merged, and read as such.
    hash.Reset();
    place = AsMerged(*place.known, &hash);
    read = readFrom();
  }
  if (place.sameLength) {
    read.alreadyMerged = hash.size() == place.sameLength->bytes && hash.Digest() == place.sameLength->hash;
  }
  read.merged.source = source;
  open.log.Close();
  return read;
}

}  // namespace vantomir
