#include "history/committed_history.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/failure.h"
#include "history/history_header.h"
#include "platform/file.h"

namespace vantomir {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// A version of a history file, open, as it stands.
struct Version {
  File file;  // open, by the version's name
  std::uint64_t length = 0;
};

std::optional<Version> OpenVersion(FileSystem& fs, const std::string& name) {
  Version version{File::OpenReadIfPresent(fs, name), 0};
  if (!version.file.is_open()) return std::nullopt;
  version.length = version.file.Length();
  return version;
}

// Each file's versions: the file and the new version beside it.
struct Versions {
  PerTable<std::optional<Version>> current;
  PerTable<std::optional<Version>> pending;
  bool anyPending = false;
};

Versions OpenVersions(FileSystem& fs) {
  Versions v;
  for (Table t : kTables) {
    v.current[t] = OpenVersion(fs, kLayouts[t]->historyName);
    v.pending[t] = OpenVersion(fs, TempOf(fs, kLayouts[t]->historyName));
    v.anyPending = v.anyPending || v.pending[t].has_value();
  }
  return v;
}

using Chosen = PerTable<Version*>;  // none: missing

Chosen Current(Versions& v) {
  Chosen chosen{};
  for (Table t : kTables) chosen[t] = v.current[t] ? &*v.current[t] : nullptr;
  return chosen;
}

Chosen Combined(Versions& v) {
  Chosen chosen = Current(v);
  for (Table t : kTables) {
    if (v.pending[t]) chosen[t] = &*v.pending[t];
  }
  return chosen;
}

// Every version of `sets` read once, a piece at a time, into the HistoryHash
// of each set that holds it; the bytes of `fed`'s versions to `visitor`;
// with `headers`, each ESTATS.DAT version's header as it comes by.
using Headers = std::vector<std::pair<const Version*, std::string>>;
std::vector<Hash128> HashSets(const std::vector<Chosen>& sets, const Chosen* fed, HistoryVisitor* visitor,
                              Headers* headers = nullptr) {
  std::vector<HistoryHasher> hashers(sets.size());
  std::string piece(kPiece, '\0');
  for (Table t : kTables) {
    std::vector<Version*> read;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      Version* version = sets[s][t];
      if (version == nullptr) {
        hashers[s].Missing();
      } else {
        hashers[s].Present(version->length);
        if (std::find(read.begin(), read.end(), version) == read.end()) read.push_back(version);
      }
    }
    for (Version* version : read) {
      const bool feeding = fed != nullptr && (*fed)[t] == version;
      if (feeding) visitor->FileStart(t, version->length);
      std::string* header = nullptr;
      if (headers != nullptr && t == Table::kEcho) header = &headers->emplace_back(version, std::string()).second;
      for (std::uint64_t at = 0; at < version->length;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), version->length - at));
        version->file.ReadExactlyAt(at, piece.data(), n);
        const std::string_view bytes(piece.data(), n);
        for (std::size_t s = 0; s < sets.size(); ++s) {
          if (sets[s][t] == version) hashers[s].Update(bytes);
        }
        if (feeding) visitor->FileBytes(t, bytes);
        if (header != nullptr && header->size() < kEchoFiles.historyLength) {
          header->append(bytes.substr(0, kEchoFiles.historyLength - header->size()));
        }
        at += n;
      }
      if (feeding) visitor->FileEnd(t);
    }
  }
  std::vector<Hash128> hashes;
  hashes.reserve(hashers.size());
  for (const HistoryHasher& h : hashers) hashes.push_back(h.Digest());
  return hashes;
}

// The chosen versions' bytes to `visitor`, read once more.
void Feed(const Chosen& chosen, HistoryVisitor& visitor) { HashSets({chosen}, &chosen, &visitor); }

bool NoHistory(const Chosen& chosen) {
  for (Table t : kTables) {
    if (chosen[t] != nullptr && chosen[t]->length > 0) return false;
  }
  return true;
}

std::string HeaderOf(const Chosen& chosen) {
  Version* estats = chosen[Table::kEcho];
  if (estats == nullptr) return {};
  std::string header(static_cast<std::size_t>(std::min<std::uint64_t>(estats->length, kEchoFiles.historyLength)), '\0');
  estats->file.ReadExactlyAt(0, header.data(), header.size());
  return header;
}

// The history's first reporting day from its header; none when the file is
// empty or its date is none.
float FirstDayOf(std::string_view header) {
  constexpr float kNone = -std::numeric_limits<float>::infinity();
  if (header.empty()) return kNone;
  try {
    const float day = EstablishFirstReportingDay(header, "").dayNumber;
    return std::isnan(day) ? kNone : day;
  } catch (const Failure&) {
    return kNone;
  }
}

SeriesCommit JournalsSeries(const Journal& journal, float firstDay) {
  SeriesCommit series{journal.seriesBytes, journal.seriesEnd, std::nullopt, firstDay};
  if (journal.seriesEnd) series.endAt = journal.seriesEndAt;
  return series;
}

// The walk of the series, of the file open as `file` (or opened again when
// that was walked already), its days to `visitor`.
std::shared_ptr<SeriesReader> Walk(FileSystem& fs, File& file, const SeriesCommit& series, HistoryVisitor& visitor) {
  auto reader = file.is_open() ? std::make_shared<SeriesReader>(fs, std::move(file), series)
                               : std::make_shared<SeriesReader>(fs, series);
  for (SeriesDayView day; reader->Next(&day);) visitor.Day(day);
  visitor.SeriesDone(*reader);
  return reader;
}

// Without a journal that applies: the series up to the last block that
// records the files as they are, or before a last block whose merge found
// them so and never committed, or the whole file when the blocks say
// nothing; of the sound blocks `walked` over the whole file, or a walk of
// its own. Into `ledger` the ledger's index of the sound blocks up to that
// end, and into `endBlock` the start of the block that ends there and
// records the files: the merge the files are of.
SeriesCommit BlocksSeries(FileSystem& fs, std::uint64_t length, const Hash128& files, float firstDay,
                          const SeriesReader* walked, std::vector<LedgerEntry>* ledger,
                          std::optional<std::uint64_t>* endBlock) {
  std::optional<SeriesReader> own;
  if (walked == nullptr) {
    own.emplace(fs, SeriesCommit{length, std::nullopt, std::nullopt, firstDay}, false);
    for (SeriesDayView day; own->Next(&day);) {
    }
    own->Close();
    walked = &*own;
  }
  const std::optional<std::uint64_t> end = CommittedEnd(walked->SoundBlocks(), walked->LastIsSound(), files);
  const std::uint64_t committed = end.value_or(length);
  for (const SeriesReader::BlockHashes& block : walked->SoundBlocks()) {
    if (block.end > committed) break;
    if (block.log) ledger->push_back(*block.log);
    if (end && block.end == committed && block.history == files) *endBlock = block.start;
  }
  return SeriesCommit{committed, std::nullopt, std::nullopt, firstDay};
}

// Of a series beside no history, the bytes of the history that was: all but
// a last block whose merge found no history and never committed (its
// journal, if any, records another history), which was this history's
// first.
std::uint64_t EarlierSeries(FileSystem& fs, std::uint64_t length, const std::optional<Journal>& journal) {
  SeriesReader walk(fs, SeriesCommit{length, std::nullopt, std::nullopt}, false);
  for (SeriesDayView day; walk.Next(&day);) {
  }
  walk.Close();
  static const Hash128 kNoHistory = HistoryHash(HistoryFiles{}, PerTable<bool>{});
  const std::vector<SeriesReader::BlockHashes>& sound = walk.SoundBlocks();
  if (!walk.LastIsSound() || sound.empty() || sound.back().base != kNoHistory) return length;
  if (journal && journal->historyHash == sound.back().history) return length;
  return sound.back().start;
}

}  // namespace

std::string TempOf(FileSystem& fs, const std::string& name) { return fs.LinkTarget(name) + ".tmp"; }

CommittedHistory FindCommittedHistory(FileSystem& fs, HistoryVisitor& visitor, bool walk) {
  CommittedHistory history;
  std::string journalBytes;
  std::optional<Journal> journal;
  // A journal that the system fails to read fails the run: taken for none,
  // a log it records would be added twice.
  const bool journalThere = ReadFileIfPresent(fs, kJournalName, &journalBytes);
  if (journalThere) journal = DecodeJournal(journalBytes);
  Versions versions = OpenVersions(fs);
  // The series opened once, for its length and for all its readers.
  history.seriesFile = File::OpenReadIfPresent(fs, kSeriesName);
  if (history.seriesFile.is_open()) history.seriesLength = history.seriesFile.Length();

  Chosen committed = Current(versions);
  std::optional<Hash128> filesHash;
  std::optional<SeriesCommit> walked;
  if (versions.anyPending) {
    // The new versions count when, in place of their files, they make the
    // files the journal records; decided before anything is handed on.
    const Chosen combined = Combined(versions);
    if (journal) {
      const std::vector<Hash128> hashes = HashSets({combined, committed}, nullptr, nullptr);
      if (hashes[0] == journal->historyHash) committed = combined;
      filesHash = hashes[0] == journal->historyHash ? hashes[0] : hashes[1];
    } else {
      filesHash = HashSets({committed}, nullptr, nullptr)[0];
    }
  }
  // The walk dates the days by the header before the files are hashed;
  // without one, the hash takes the header as it goes by.
  const bool walkFirst = walk && !versions.anyPending;
  if (walkFirst || versions.anyPending) history.header = HeaderOf(committed);
  float firstDay = FirstDayOf(history.header);
  const bool none = NoHistory(committed);
  if (none && history.seriesLength.value_or(0) > 0) {
    history.earlierSeries = EarlierSeries(fs, *history.seriesLength, journal);
    history.seriesOfEarlierHistory = history.earlierSeries > 0;
  }

  // What the walk takes for the committed series before the files are
  // hashed: the journal's, or the whole file without one.
  auto guess = [&] {
    if (none || !history.seriesLength) return SeriesCommit{0, std::nullopt, std::nullopt, firstDay};
    if (journal) return JournalsSeries(*journal, firstDay);
    return SeriesCommit{*history.seriesLength, std::nullopt, std::nullopt, firstDay};
  };
  if (walk && !versions.anyPending) {
    walked = guess();
    history.walk = Walk(fs, history.seriesFile, *walked, visitor);
  }
  if (!filesHash) {
    Headers headers;
    filesHash = HashSets({committed}, &committed, &visitor, walkFirst ? nullptr : &headers)[0];
    if (!walkFirst && !headers.empty()) history.header = std::move(headers.front().second);
    firstDay = FirstDayOf(history.header);
  } else {
    if (walk) {
      walked = guess();
      history.walk = Walk(fs, history.seriesFile, *walked, visitor);
    }
    Feed(committed, visitor);
  }

  if (journal && *filesHash == journal->historyHash) history.journal = journal;
  history.journalIgnored = journalThere && !history.journal;
  if (none || !history.seriesLength) {
    history.series = SeriesCommit{0, std::nullopt, std::nullopt, firstDay};
  } else if (history.journal) {
    history.series = JournalsSeries(*history.journal, firstDay);
    history.ledger = history.journal->ledger;
  } else {
    const bool wholeWalked = walked && !journal;
    history.series = BlocksSeries(fs, *history.seriesLength, *filesHash, firstDay,
                                  wholeWalked ? history.walk.get() : nullptr, &history.ledger, &history.filesBlock);
  }
  if (journalThere && !history.journal && history.filesBlock) {
    if (std::optional<BlockLedger> block = BlockLog(fs, *history.filesBlock)) {
      history.restored = Journal{std::move(block->log), *filesHash,          history.series.bytes,
                                 block->check,          *history.filesBlock, history.ledger};
    }
  }
  if (walk && !(history.series == *walked)) {
    // The guess was not the committed series: all of it again, as decided.
    visitor.Restart();
    history.walk = Walk(fs, history.seriesFile, history.series, visitor);
    Feed(committed, visitor);
  }

  for (Table t : kTables) {
    if (committed[t] != nullptr) history.files[t] = CommittedFile{committed[t]->file.name(), committed[t]->length};
    history.pending[t] = versions.pending[t].has_value();
    history.pendingCommitted[t] = history.pending[t] && committed[t] == &*versions.pending[t];
  }
  for (Table t : kTables) {
    if (versions.current[t]) versions.current[t]->file.Close();
    if (versions.pending[t]) versions.pending[t]->file.Close();
  }
  return history;
}

}  // namespace vantomir
