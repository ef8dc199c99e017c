#include "history/merge.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "base/failure.h"
#include "history/current_day_files.h"
#include "support/record_bytes.h"
#include "support/test_support.h"
#include "tables/tables.h"

namespace vantomir {
namespace {

using testing::EchoDay;
using testing::EchoKept;
using testing::F32;
using testing::F64;
using testing::FailureOf;
using testing::I16;
using testing::InDay;
using testing::InKept;
using testing::OutDay;
using testing::OutKept;
using testing::Text;

std::string Header() { return testing::HeaderRecord(12, 14, 1994); }

// Hand-built records of the six formats.

constexpr float kFirst = 713;  // 14 December 1994

TEST(MergeHistoryFile, FirstRunAppendsAfterTheHeaderInDayOrder) {
  const std::string day = EchoDay("ALPHA ", 12, 0) + EchoDay("ZULU ", 3, 1);
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, Header(), day, kFirst),
            Header() + EchoKept("ALPHA ", 12, 0, 713) + EchoKept("ZULU ", 3, 1, 713));
}

TEST(MergeHistoryFile, FirstRunIntoEmptyNodeFilesStartsAtRecordOne) {
  const std::string in = InDay("250/1", 100, 0, 0) + InDay("2:250/1", 0, 2048, 2);
  EXPECT_EQ(MergeHistoryFile(kInboundFiles, "", in, kFirst),
            InKept("250/1", 100, 0, 0, 713) + InKept("2:250/1", 0, 2048, 2, 713));
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, "", OutDay("2:250/2 ", 512), kFirst), OutKept("2:250/2 ", 512, 713));
}

TEST(MergeHistoryFile, KnownKeysAddInPlaceAndNewKeysFollowTheLastRecord) {
  const std::string kept = Header() + EchoKept("ALPHA ", 12, 0, 700) + EchoKept("ZULU ", 3, 1, 700);
  const std::string day = EchoDay("BRAVO ", 7, 0) + EchoDay("ZULU ", 2, 4);
  // The stamp is the first reporting day, not the day the key appeared.
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, kept, day, kFirst),
            Header() + EchoKept("ALPHA ", 12, 0, 700) + EchoKept("ZULU ", 5, 5, 700) + EchoKept("BRAVO ", 7, 0, 713));
}

TEST(MergeHistoryFile, KeysAreWholeFieldsAfterCuttingAndFilling) {
  EchoTable t;
  const std::string prefix = "abcdefghijklmnopqrstuvwxy";
  FindOrAdd(t, prefix + "AAAAA");  // the two agree in their first 25 characters
  t.received[1] = 1;
  FindOrAdd(t, prefix + "BBBBB");
  t.received[2] = 2;
  FindOrAdd(t, "Fido ");
  t.received[3] = 4;
  FindOrAdd(t, "FIDO ");  // letter case makes another key
  t.received[4] = 8;
  FindOrAdd(t, "Fido");  // trailing blanks do not
  t.received[5] = 16;
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, Header(), EchoDayFile(t), kFirst),
            Header() + EchoKept(prefix, 3, 0, 713) + EchoKept("Fido", 20, 0, 713) + EchoKept("FIDO", 8, 0, 713));
}

TEST(MergeHistoryFile, ByteTotalsGrowInSinglePrecisionSteps) {
  const std::string kept =
      InKept("A", 16777216, 20000000, 3, 700) + InKept("B", 3, 0, 30000, 700) + InKept("C", 0, 0, -30000, 700);
  const std::string day = InDay("A", 1, 3, 2) + InDay("B", 2, 0, 10000) + InDay("C", 0, 0, -10000);
  // 16,777,216 + 1 stays; 20,000,000 + 3 becomes 20,000,004; dupes saturate.
  EXPECT_EQ(MergeHistoryFile(kInboundFiles, kept, day, kFirst),
            InKept("A", 16777216, 20000004, 5, 700) + InKept("B", 5, 0, 32767, 700) + InKept("C", 0, 0, -32768, 700));

  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, OutKept("X", 20000000, 700) + OutKept("Y", 16777216, 700),
                             OutDay("X", 3) + OutDay("Y", 1), kFirst),
            OutKept("X", 20000004, 700) + OutKept("Y", 16777216, 700));
}

TEST(MergeHistoryFile, EchoCountsAddInSinglePrecision) {
  const std::string kept = Header() + EchoKept("A ", 16777216, 3, 700);
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, kept, EchoDay("A ", 1, 2), kFirst),
            Header() + EchoKept("A ", 16777216, 5, 700));
}

TEST(MergeHistoryFile, LengthZeroEchoFileGetsAZeroRecordOne) {
  const std::string day = EchoDay("A ", 1, 0) + EchoDay("B ", 2, 0) + EchoDay("A ", 4, 0);
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, "", day, kFirst),
            std::string(35, '\0') + EchoKept("A ", 5, 0, 713) + EchoKept("B ", 2, 0, 713));
}

TEST(MergeHistoryFile, EchoFileUnderHalfARecordPutsItsFirstRowInRecordOne) {
  // Ten bytes are no record at all: the first row lands in record 1, where no
  // search for a data record looks, so its key is appended again later.
  const std::string day = EchoDay("A ", 1, 0) + EchoDay("B ", 2, 0) + EchoDay("A ", 4, 0) + EchoDay("B ", 8, 0);
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, std::string(10, 'h'), day, kFirst),
            EchoKept("A ", 1, 0, 713) + EchoKept("B ", 10, 0, 713) + EchoKept("A ", 4, 0, 713));
}

TEST(MergeHistoryFile, EchoFileOfMoreThanHalfARecordCountsAsTheHeader) {
  const std::string kept(18, 'h');
  EXPECT_EQ(MergeHistoryFile(kEchoFiles, kept, EchoDay("A ", 1, 0), kFirst),
            kept + std::string(17, '\0') + EchoKept("A ", 1, 0, 713));
}

TEST(MergeHistoryFile, PartlyHeldRecordIsPaddedWithZerosAndSearched) {
  // 55 bytes: one record and 20 bytes of the second, which holds its node and
  // the low bytes of a packet count of 1.0, all of them zero.
  const std::string second = InKept("2:250/9", 1, 0, 0, 700).substr(0, 20);
  const std::string kept = InKept("2:250/1", 5, 0, 0, 700) + second;
  EXPECT_EQ(MergeHistoryFile(kInboundFiles, kept, InDay("2:250/9", 7, 9, 1), kFirst),
            InKept("2:250/1", 5, 0, 0, 700) + InKept("2:250/9", 7, 9, 1, 0));
}

TEST(MergeHistoryFile, TailBeyondTheRoundedCountIsDropped) {
  const std::string records = OutKept("X", 1, 700) + OutKept("Y", 2, 700);
  const std::string kept = records + std::string(10, 't');  // 60 / 25 rounds to 2
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, kept, OutDay("Z", 4), kFirst), records + OutKept("Z", 4, 713));
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, kept, OutDay("X", 4), kFirst),
            OutKept("X", 5, 700) + OutKept("Y", 2, 700));
}

TEST(MergeHistoryFile, StampIsRoundedHalvesToEven) {
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, "", OutDay("X", 1), 712.5f), OutKept("X", 1, 712));
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, "", OutDay("X", 1), 713.5f), OutKept("X", 1, 714));
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, "", OutDay("X", 1), 32767), OutKept("X", 1, 32767));
}

TEST(MergeHistoryFile, StampOutsideInt16FailsOnlyWhenARowIsAppended) {
  const std::string kept = OutKept("X", 1, 700);
  EXPECT_EQ(MergeHistoryFile(kOutboundFiles, kept, OutDay("X", 1), 32768), OutKept("X", 2, 700));
  EXPECT_EQ(FailureOf([&] { MergeHistoryFile(kOutboundFiles, kept, OutDay("Y", 1), 32768); }), 6);
  EXPECT_EQ(FailureOf([&] { MergeHistoryFile(kEchoFiles, Header(), EchoDay("A ", 1, 0), 32767.5f); }), 6);
  EXPECT_EQ(FailureOf([&] { MergeHistoryFile(kInboundFiles, "", InDay("A", 1, 0, 0), -32769); }), 6);
}

TEST(MergeHistoryFile, SumsBeyondSinglePrecisionAreOverflow) {
  const float big = std::numeric_limits<float>::max();
  EXPECT_EQ(FailureOf([&] {
              MergeHistoryFile(kEchoFiles, Header() + EchoKept("A ", big, 0, 700), EchoDay("A ", big, 0), kFirst);
            }),
            6);
  EXPECT_EQ(FailureOf([&] { MergeHistoryFile(kOutboundFiles, OutKept("X", 3e38, 700), OutDay("X", 1e38), kFirst); }),
            6);
}

TEST(CheckHistoryNumbers, SoundFilesPass) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The header is not a cumulative record: a damaged year there is not looked at.
  const std::string header = I16(12) + I16(14) + F32(nan) + std::string(27, '\0');
  EXPECT_EQ(FailureOf([&] { CheckHistoryNumbers(kEchoFiles, header + EchoKept("A ", 3, 1, 700)); }), 0);
  EXPECT_EQ(FailureOf([&] { CheckHistoryNumbers(kEchoFiles, ""); }), 0);
  EXPECT_EQ(
      FailureOf([&] { CheckHistoryNumbers(kInboundFiles, InKept("A", std::numeric_limits<float>::max(), 0, 0, 700)); }),
      0);
  EXPECT_EQ(FailureOf([&] { CheckHistoryNumbers(kOutboundFiles, OutKept("A", 1e30, 700)); }), 0);
}

struct DamageCase {
  const char* name;
  const RecordLayout* layout;
  std::string kept;
};

class DamagedKeptNumbers : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedKeptNumbers, AreOverflow) {
  EXPECT_EQ(FailureOf([&] { CheckHistoryNumbers(*GetParam().layout, GetParam().kept); }), 6);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedKeptNumbers,
    ::testing::Values(
        DamageCase{"EchoReceivedNaN", &kEchoFiles, Header() + EchoKept("A ", 1, 1, 700) + EchoKept("B ", kNaN, 1, 700)},
        DamageCase{"EchoSentInfinite", &kEchoFiles, Header() + EchoKept("A ", 1, -kInf, 700)},
        // 65 bytes round to two records: the partly held one counts too.
        DamageCase{"EchoPartlyHeldRecord", &kEchoFiles, Header() + EchoKept("A ", kNaN, 0, 700).substr(0, 30)},
        DamageCase{"InboundPacketsTooLarge", &kInboundFiles, InKept("A", 1e39, 0, 0, 700)},
        DamageCase{"InboundArchivesNaN", &kInboundFiles, InKept("A", 0, 0, 0, 700) + InKept("B", 0, kNaN, 0, 700)},
        DamageCase{"OutboundInfinite", &kOutboundFiles, OutKept("A", kInf, 700)},
        DamageCase{"OutboundTooLarge", &kOutboundFiles, OutKept("A", 1e300, 700)}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantomir
