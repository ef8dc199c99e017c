#include "history/record_files.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "base/failure.h"
#include "history/current_day_files.h"
#include "history/history_header.h"
#include "tables/tables.h"

namespace vantomir {
namespace {

// Expected bytes are spelled out as hex, so that byte order and encoding are
// pinned independently of the code that writes them.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

std::string Field(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

const std::string kTag25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
const std::string kTag30 = "abcdefghijklmnopqrstuvwxyz0123";

TEST(CurrentDayFiles, EchoRecordIsTagThenReceivedThenSent) {
  EchoTable t;
  FindOrAdd(t, "ABC");
  t.received[1] = 12;
  t.sent[1] = 3;
  FindOrAdd(t, kTag25);
  t.received[2] = 1;
  FindOrAdd(t, kTag30);
  t.received[3] = 2;
  t.sent[3] = 1;

  const std::string expected =
      "ABC" + std::string(22, ' ') + Bytes({0x00, 0x00, 0x40, 0x41}) + Bytes({0x00, 0x00, 0x40, 0x40}) +  //
      kTag25 + Bytes({0x00, 0x00, 0x80, 0x3F}) + Zeros(4) +                                               //
      "abcdefghijklmnopqrstuvwxy" + Bytes({0x00, 0x00, 0x00, 0x40}) + Bytes({0x00, 0x00, 0x80, 0x3F});
  EXPECT_EQ(EchoDayFile(t), expected);
}

TEST(CurrentDayFiles, InboundRecordWidensBytesAndRoundsDupesToEven) {
  InboundTable t;
  FindOrAdd(t, "2:250/1");
  t.packetBytes[1] = 100;
  t.archiveBytes[1] = 2048;
  t.dupes[1] = 2.5f;
  FindOrAdd(t, "250/1");
  t.packetBytes[2] = 0.1f;  // widened exactly: the single's value, not the decimal 0.1
  t.dupes[2] = 3.5f;
  FindOrAdd(t, "1234567890123456789");
  t.packetBytes[3] = 16777216;
  t.dupes[3] = 40000;
  FindOrAdd(t, "x");
  t.dupes[4] = -40000;

  const std::string expected = Field("2:250/1", 15) + Bytes({0, 0, 0, 0, 0, 0, 0x59, 0x40}) +
                               Bytes({0, 0, 0, 0, 0, 0, 0xA0, 0x40}) + Bytes({0x02, 0x00}) +  //
                               Field("250/1", 15) + Bytes({0x00, 0x00, 0x00, 0xA0, 0x99, 0x99, 0xB9, 0x3F}) + Zeros(8) +
                               Bytes({0x04, 0x00}) + "123456789012345" + Bytes({0, 0, 0, 0, 0, 0, 0x70, 0x41}) +
                               Zeros(8) + Bytes({0xFF, 0x7F}) +  //
                               Field("x", 15) + Zeros(16) + Bytes({0x00, 0x80});
  EXPECT_EQ(InboundDayFile(t), expected);
}

TEST(CurrentDayFiles, OutboundRecordIsNodeThenDouble) {
  OutboundTable t;
  FindOrAdd(t, "2:250/2 ");
  t.packetBytes[1] = 512;
  FindOrAdd(t, "21:1234/5678.901");  // 16 characters
  t.packetBytes[2] = 1;

  const std::string expected = "2:250/2        " + Bytes({0, 0, 0, 0, 0, 0, 0x80, 0x40}) +  //
                               "21:1234/5678.90" + Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  EXPECT_EQ(OutboundDayFile(t), expected);
}

TEST(CurrentDayFiles, EmptyTablesGiveEmptyFiles) {
  EXPECT_EQ(EchoDayFile(EchoTable{}), "");
  EXPECT_EQ(InboundDayFile(InboundTable{}), "");
  EXPECT_EQ(OutboundDayFile(OutboundTable{}), "");
}

struct HeaderCase {
  const char* beginLine;
  std::string expected;
};

class HistoryHeaderBytes : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HistoryHeaderBytes, MonthDayInt16ThenYearSingleThenZeros) {
  EXPECT_EQ(MakeHistoryHeader(GetParam().beginLine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HistoryHeaderBytes,
    ::testing::Values(
        HeaderCase{"BEGIN 12/14/1994 03:00:01 Keldo 2.1 toss",
                   Bytes({0x0C, 0x00, 0x0E, 0x00, 0x00, 0x40, 0xF9, 0x44}) + Zeros(27)},
        HeaderCase{"BEGIN  1/ 5/1995", Bytes({0x01, 0x00, 0x05, 0x00, 0x00, 0x60, 0xF9, 0x44}) + Zeros(27)},
        // A month of .5 goes to the even 0; the year keeps its fraction.
        HeaderCase{"BEGIN .5/12/94.5", Bytes({0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xBD, 0x42}) + Zeros(27)},
        HeaderCase{"BEGIN xx/yy/zzzz", Zeros(35)},
        // Columns beyond the end of the line are empty and give 0.
        HeaderCase{"BEGIN", Zeros(35)}));

TEST(HistoryHeaderBytes, YearTooLargeForSingleIsOverflow) {
  try {
    MakeHistoryHeader("BEGIN 12/14/9E99");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 6);
  }
}

struct CountCase {
  std::size_t length;
  std::size_t recordLength;
  std::size_t records;
};

class RecordCountRounding : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCountRounding, NearestWithHalvesToEven) {
  EXPECT_EQ(RecordCount(GetParam().length, GetParam().recordLength), GetParam().records)
      << GetParam().length << " / " << GetParam().recordLength;
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordCountRounding,
                         ::testing::Values(CountCase{350, 35, 10},  // header and nine echo rows
                                           CountCase{250, 25, 10}, CountCase{0, 35, 0}, CountCase{17, 35, 0},
                                           CountCase{18, 35, 1}, CountCase{52, 35, 1}, CountCase{53, 35, 2},
                                           CountCase{1, 2, 0}, CountCase{3, 2, 2}, CountCase{5, 2, 2},
                                           CountCase{7, 2, 4}));

TEST(RecordAccess, BytesBeyondTheFileReadAsZero) {
  const std::string image = std::string(35, 'a') + std::string(20, 'b');
  EXPECT_EQ(ReadRecord(image, 1, 35), std::string(35, 'a'));
  EXPECT_EQ(ReadRecord(image, 2, 35), std::string(20, 'b') + Zeros(15));
  EXPECT_EQ(ReadRecord(image, 3, 35), Zeros(35));
  EXPECT_EQ(ReadRecord("short", 1, 25), "short" + Zeros(20));
  EXPECT_EQ(ReadRecord("", 1, 23), Zeros(23));
}

TEST(RecordAccess, WholeRecordsPadsTheCountedRecordAndDropsTheRest) {
  // 55 / 35 rounds to 2: the partly held record is completed with zeros.
  EXPECT_EQ(WholeRecords(std::string(55, 'x'), 35), std::string(55, 'x') + Zeros(15));
  // 60 / 25 rounds to 2: the ten bytes after them are not kept.
  EXPECT_EQ(WholeRecords(std::string(50, 'x') + std::string(10, 'y'), 25), std::string(50, 'x'));
  EXPECT_EQ(WholeRecords(std::string(17, 'x'), 35), "");
  EXPECT_EQ(WholeRecords(std::string(70, 'x'), 35), std::string(70, 'x'));
  EXPECT_EQ(WholeRecords("", 35), "");
}

}  // namespace
}  // namespace vantomir
