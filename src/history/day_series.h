// VANTOMIR.DAY, the day series: one block for each merge, appended, so that
// the history can be read back day by day. It joins the commit of the three
// history files: a block is appended and flushed before the commit point,
// the journal records the length the commit leaves, and recovery cuts off
// anything beyond it.
//
// A block, numbers little-endian whatever the host:
//
//   offset  size  field
//        0     4  magic, the text "VDAY"
//        4     4  dayNumber     single: the day's number in the history's
//                               calendar (NaN when its date does not fit)
//        8     4  echoRows      uint32
//       12     4  inboundRows   uint32
//       16     4  outboundRows  uint32
//       20        the day's rows as the current-day files hold them:
//                 echoRows records of 33 bytes (EchoDayRecord), inboundRows
//                 of 33 (InboundDayRecord), outboundRows of 23
//                 (OutboundDayRecord); see record_files.h
//   then  16      historyHash: HistoryHash of the three history files as the
//                 merge of this day left them (see journal.h)
//   then  16      XXH3-128 of the block's bytes before it
//
// A hash is its low 64 bits, then its high 64 bits, each a uint64.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "history/record_files.h"
#include "platform/file_system.h"
#include "tables/tables.h"

namespace vantomir {

inline constexpr const char* kSeriesName = "VANTOMIR.DAY";

struct SeriesDay {
  float dayNumber = 0;
  DayFiles rows;
  Hash128 historyHash;
};

std::string EncodeSeriesDay(const SeriesDay& day);

// The days of a series file in order; nullopt when any block is damaged.
std::optional<std::vector<SeriesDay>> DecodeSeries(std::string_view bytes);

// Where the last block of a sound series begins; nullopt for an empty or
// damaged one.
std::optional<std::size_t> LastBlockStart(std::string_view bytes);

// The day's rows summed, in double precision.
DayTotals TotalsOf(const SeriesDay& day);

// The committed days of VANTOMIR.DAY (its first `bytes` bytes); none when it
// is missing, nullopt when it is damaged.
std::optional<std::vector<SeriesDay>> ReadSeries(FileSystem& fs, std::uint64_t bytes);

}  // namespace vantomir
