#include "control/log_step.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/content_hash.h"
#include "base/text_ops.h"
#include "log/continued_read.h"
#include "log/log_prefix.h"
#include "log/read_log.h"

namespace vantomir {

namespace {

const std::string kBlanks28(28, ' ');

void ShowLegendAndHeader(Console& screen, OutFile& report, std::string_view beginLine) {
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
  screen.Line("                --- Reading and logging contents of KELDO.LOG --- ");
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
  std::optional<ReadingState> carried;  // a read that goes on
  CutPlace cut;
};

// With a journal that applies: after the bytes it records when the log
// begins with them and goes on; the whole log otherwise (also when it is all
// merged already, for the "TODAY'S" part, and when the journal records none
// of it).
Place PlaceLogStart(FileSystem& fs, FileHandle log, const History& history, ContentHash* hash) {
  Place place;
  place.start = LogStart{0, 0, false, hash};
  if (!history.journal) return place;
  const MergedLog& known = history.journal->log;
  // A log run again as it is: read once, not hashed first and read again.
  // The read stops at the length merged, should the log grow meanwhile: what
  // comes after goes to the next run, which goes on from there.
  if (known.bytes > 0 && fs.SizeHint(log) == known.bytes) {
    place.sameLength = known;
    place.start.end = known.bytes;
    return place;
  }
  const PrefixCheck check = CheckLogPrefix(fs, log, known.bytes, known.hash, hash);
  if (check.same && check.goesOn && known.bytes > 0) {
    place.lineEndsBefore = known.lineEnds;
    // A journal of an earlier version kept no state: it is worked out once.
    place.carried = known.state ? *known.state : DeriveReadingState(fs, log, known.bytes);
    place.cut = LookAtCut(fs, log, known.bytes);
    place.start = LogStart{known.bytes, known.lineEnds, check.endsWithCr, hash};
    return place;
  }
  place.alreadyMerged = check.same && !check.goesOn;
  if (place.alreadyMerged) {
    place.start = LogStart{};
    return place;
  }
  // From the start again, with a hash of its own.
  hash->Reset();
  return place;
}

// What this reading leaves for a later one: of a reading whose scan never
// ended, what it carried on.
ReadingState StateLeft(const LogTally& day, bool scanEnded, const ReadingState& carried) {
  ReadingState left;
  left.beginLine = scanEnded ? day.beginInEffect : carried.beginLine;
  const InboundTable& in = day.tables.inbound;
  if (in.currentRow != 0) {
    left.inboundKey = in.node[in.currentRow];
  } else {
    left.inboundKey = carried.inboundKey;
  }
  if (left.inboundKey && left.inboundKey->size() > kKeptInboundKeyBytes) left.inboundKey.reset();
  return left;
}

}  // namespace

LogRead ReadLog(FileSystem& fs, Console& screen, OpenFiles& open, const History& history) {
  LogRead read;
  ContentHash hash;  // every byte read, for the journal of this run's merge
  const Place place = PlaceLogStart(fs, open.log.handle(), history, &hash);
  read.alreadyMerged = place.alreadyMerged;
  if (place.carried) read.firstLineRead = place.lineEndsBefore + 1;
  const ReadingState carried = place.carried.value_or(ReadingState{});
  LogTally& day = read.day;
  {
    LogPass pass(fs, open.log.handle(), place.start);
    std::uint64_t number = 0;
    Opening opening;
    if (place.carried) {
      const GoingOn on{carried.beginLine ? &*carried.beginLine : nullptr, place.cut.insideLine, place.cut.restHasText};
      if (on.dropCutRest && on.restHasText) {
        ++day.skippedLines;
        day.firstSkippedLine = place.lineEndsBefore + 1;
      }
      day.carriedInboundKey = carried.inboundKey;
      opening = pass.Open(on, &read.scanBeginLine, &number);
    } else {
      opening = pass.FindBegin(&read.scanBeginLine, &number) ? Opening::kBeginFound : Opening::kNoBegin;
    }
    if (opening != Opening::kNoBegin) {
      read.beginFound = true;
      day.lineNumber = number;
      day.beginInEffect.emplace(Left(read.scanBeginLine, kKeptBeginBytes));
      ShowLegendAndHeader(screen, open.report, read.scanBeginLine);
      read.first = EstablishFirstReportingDay(history.files[Table::kEcho], read.scanBeginLine);
      LineSink sink{day, open.side, screen};
      pass.TallyRest(sink);
    }
    read.merged = MergedLog{hash.size(), hash.Digest(), place.lineEndsBefore + pass.LineEnds(),
                            StateLeft(day, opening != Opening::kNoBegin, carried)};
  }
  if (place.sameLength) {
    read.alreadyMerged = hash.size() == place.sameLength->bytes && hash.Digest() == place.sameLength->hash;
  }
  open.log.Close();
  return read;
}

}  // namespace vantomir
