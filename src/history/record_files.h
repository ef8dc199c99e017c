// The six statistics files: plain sequences of fixed-length records, numbered
// from 1, with no separators. Numbers are little-endian whatever the host:
// int16 two's complement, single IEEE 754 binary32, double binary64, stored
// bit for bit. Text fields are left-aligned, cut or filled with blanks to the
// field width, with no terminator.
//
//   ESTATS.DAT    35 bytes  record 1 HistoryHeader, then EchoHistoryRecord
//   TINSTATS.DAT  35 bytes  InboundHistoryRecord
//   TONSTATS.DAT  25 bytes  OutboundHistoryRecord
//   CESTATS.DAT   33 bytes  EchoDayRecord      (one run only)
//   CINSTATS.DAT  33 bytes  InboundDayRecord   (one run only)
//   CONSTATS.DAT  23 bytes  OutboundDayRecord  (one run only)
//
//   HistoryHeader          0 month int16, 2 day int16, 4 year single, 8..34 zero
//                          (8..12 "binkd" in a history of binkd's log)
//   EchoHistoryRecord      0 tag text 25, 25 received single, 29 sent single,
//                          33 firstDay int16
//   InboundHistoryRecord   0 node text 15, 15 packetBytes double,
//                          23 archiveBytes double, 31 dupes int16, 33 firstDay int16
//   OutboundHistoryRecord  0 node text 15, 15 packetBytes double, 23 firstDay int16
//
// A day record is the leading part of its history record (33, 33 and 23
// bytes): the same fields without firstDay. The three kept files must stay
// readable for decades and across platforms, so nothing here depends on the
// host's byte order or struct layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tables/tables.h"

namespace vantomir {

inline constexpr std::size_t kTagWidth = 25;
inline constexpr std::size_t kNodeWidth = 15;

struct RecordLayout {
  Table table;                // whose rows the records hold
  const char* historyName;    // the cumulative file
  const char* dayName;        // the current-day file
  std::size_t historyLength;  // record length of the cumulative file
  std::size_t dayLength;      // record length of the current-day file
  std::size_t keyWidth;
  std::size_t firstData;  // first record that holds a row
};

inline constexpr RecordLayout kEchoFiles{Table::kEcho, "ESTATS.DAT", "CESTATS.DAT", 35, 33, kTagWidth, 2};
inline constexpr RecordLayout kInboundFiles{Table::kInbound, "TINSTATS.DAT", "CINSTATS.DAT", 35, 33, kNodeWidth, 1};
inline constexpr RecordLayout kOutboundFiles{Table::kOutbound, "TONSTATS.DAT", "CONSTATS.DAT", 25, 23, kNodeWidth, 1};
inline constexpr PerTable<const RecordLayout*> kLayouts{{&kEchoFiles, &kInboundFiles, &kOutboundFiles}};

// The bytes of the three current-day files and of the three history files,
// echo, inbound and outbound.
struct DayFiles : PerTable<std::string> {};
struct HistoryFiles : PerTable<std::string> {};

// The fields of a record, decoded. A key is the whole field, its fill
// included; a day record has no firstDay (0 here).
struct HeaderFields {
  std::int16_t month = 0;
  std::int16_t day = 0;
  float year = 0;
};
struct EchoFields {
  std::string_view tag;
  float received = 0;
  float sent = 0;
  std::int16_t firstDay = 0;
};
struct InboundFields {
  std::string_view node;
  double packetBytes = 0;
  double archiveBytes = 0;
  std::int16_t dupes = 0;
  std::int16_t firstDay = 0;
};
struct OutboundFields {
  std::string_view node;
  double packetBytes = 0;
  std::int16_t firstDay = 0;
};

// Numbers in the files' byte order (least significant byte first) on any
// host; inline, since a merge or reload reads them by the million.
namespace record_bytes {
template <typename Unsigned>
void PutLittle(char* at, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    at[i] = static_cast<char>(static_cast<unsigned char>(value & 0xFFu));
    value = static_cast<Unsigned>(value >> 8);
  }
}
template <typename Unsigned>
Unsigned GetLittle(const char* at) {
  Unsigned value = 0;
  for (std::size_t i = sizeof(Unsigned); i-- > 0;) {
    value = static_cast<Unsigned>((value << 8) | static_cast<unsigned char>(at[i]));
  }
  return value;
}
inline void PutInt16(char* at, std::int16_t value) { PutLittle(at, static_cast<std::uint16_t>(value)); }
inline void PutSingle(char* at, float value) { PutLittle(at, std::bit_cast<std::uint32_t>(value)); }
inline void PutDouble(char* at, double value) { PutLittle(at, std::bit_cast<std::uint64_t>(value)); }
inline std::int16_t GetInt16(const char* at) { return static_cast<std::int16_t>(GetLittle<std::uint16_t>(at)); }
inline float GetSingle(const char* at) { return std::bit_cast<float>(GetLittle<std::uint32_t>(at)); }
inline double GetDouble(const char* at) { return std::bit_cast<double>(GetLittle<std::uint64_t>(at)); }

// The offsets of the layouts above.
inline constexpr std::size_t kHeaderMonth = 0, kHeaderDay = 2, kHeaderYear = 4;
inline constexpr std::size_t kEchoReceived = 25, kEchoSent = 29, kEchoFirstDay = 33;
inline constexpr std::size_t kInboundPackets = 15, kInboundArchives = 23, kInboundDupes = 31, kInboundFirstDay = 33;
inline constexpr std::size_t kOutboundPackets = 15, kOutboundFirstDay = 23;
}  // namespace record_bytes

// Every record is decoded and encoded here alone. `kept` says whether the
// record is a history record, which ends with its firstDay.
inline HeaderFields DecodeHeader(const char* r) {
  using namespace record_bytes;
  return HeaderFields{GetInt16(r + kHeaderMonth), GetInt16(r + kHeaderDay), GetSingle(r + kHeaderYear)};
}
inline EchoFields DecodeEcho(const char* r, bool kept) {
  using namespace record_bytes;
  return EchoFields{std::string_view(r, kTagWidth), GetSingle(r + kEchoReceived), GetSingle(r + kEchoSent),
                    kept ? GetInt16(r + kEchoFirstDay) : std::int16_t{0}};
}
inline InboundFields DecodeInbound(const char* r, bool kept) {
  using namespace record_bytes;
  return InboundFields{std::string_view(r, kNodeWidth), GetDouble(r + kInboundPackets), GetDouble(r + kInboundArchives),
                       GetInt16(r + kInboundDupes), kept ? GetInt16(r + kInboundFirstDay) : std::int16_t{0}};
}
inline OutboundFields DecodeOutbound(const char* r, bool kept) {
  using namespace record_bytes;
  return OutboundFields{std::string_view(r, kNodeWidth), GetDouble(r + kOutboundPackets),
                        kept ? GetInt16(r + kOutboundFirstDay) : std::int16_t{0}};
}

// The values of a record, its key left as it is (the key of a new record is
// written with PutText first).
inline void EncodeValues(const EchoFields& f, char* r, bool kept) {
  using namespace record_bytes;
  PutSingle(r + kEchoReceived, f.received);
  PutSingle(r + kEchoSent, f.sent);
  if (kept) PutInt16(r + kEchoFirstDay, f.firstDay);
}
inline void EncodeValues(const InboundFields& f, char* r, bool kept) {
  using namespace record_bytes;
  PutDouble(r + kInboundPackets, f.packetBytes);
  PutDouble(r + kInboundArchives, f.archiveBytes);
  PutInt16(r + kInboundDupes, f.dupes);
  if (kept) PutInt16(r + kInboundFirstDay, f.firstDay);
}
inline void EncodeValues(const OutboundFields& f, char* r, bool kept) {
  using namespace record_bytes;
  PutDouble(r + kOutboundPackets, f.packetBytes);
  if (kept) PutInt16(r + kOutboundFirstDay, f.firstDay);
}
// The 35 bytes of a HistoryHeader.
std::string EncodeHeader(const HeaderFields& header);
// A history record's firstDay alone, as the merge stamps a new row.
void PutFirstDay(const RecordLayout& layout, char* r, std::int16_t firstDay);

void PutText(char* at, std::size_t width, std::string_view text);

// The number of records in a file of `length` bytes: the quotient rounded to
// the nearest whole number, an exact half to the even one.
std::size_t RecordCount(std::size_t length, std::size_t recordLength);

// Record n (from 1) of a file image; bytes the file does not hold read as zero.
std::string ReadRecord(std::string_view image, std::size_t n, std::size_t recordLength);

// Records 1 to RecordCount of an image, a partly held last record padded with
// zero bytes, a tail that the rounded count leaves out dropped.
std::string WholeRecords(std::string_view image, std::size_t recordLength);

}  // namespace vantomir
