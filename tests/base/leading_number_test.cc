#include "base/leading_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace vantomir {
namespace {

struct NumberCase {
  std::string text;
  double value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.value; }

class LeadingNumberOf : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberOf, GivesValue) {
  const NumberCase& c = GetParam();
  const double got = LeadingNumber(c.text);
  // Exact comparison: the conversion must round correctly.
  EXPECT_EQ(got, c.value) << "text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(NoDigits, LeadingNumberOf,
                         ::testing::Values(NumberCase{"", 0}, NumberCase{"   ", 0}, NumberCase{"\t\r\n", 0},
                                           NumberCase{"abc", 0}, NumberCase{"-", 0}, NumberCase{"+", 0},
                                           NumberCase{".", 0}, NumberCase{"-.", 0}, NumberCase{"E5", 0},
                                           NumberCase{"+-5", 0}, NumberCase{"--5", 0}, NumberCase{"x12", 0},
                                           NumberCase{"b", 0}, NumberCase{"INF", 0}, NumberCase{"nan", 0}));

INSTANTIATE_TEST_SUITE_P(WholeNumbers, LeadingNumberOf,
                         ::testing::Values(NumberCase{"12", 12}, NumberCase{"0", 0}, NumberCase{"   12", 12},
                                           NumberCase{"12   ", 12}, NumberCase{"-5", -5}, NumberCase{"+5", 5},
                                           NumberCase{"0012", 12},
                                           // The rest of the text after the numeral is ignored.
                                           NumberCase{"12abc", 12}, NumberCase{"1x2", 1}, NumberCase{"2048b", 2048},
                                           NumberCase{"12,345", 12}, NumberCase{"7-3", 7}, NumberCase{"5+", 5},
                                           NumberCase{"0x1F", 0}, NumberCase{"1&H1", 1}));

INSTANTIATE_TEST_SUITE_P(BlanksInsideTheNumeral, LeadingNumberOf,
                         ::testing::Values(NumberCase{" 1 2", 12}, NumberCase{"1 024", 1024}, NumberCase{"\t1\t2", 12},
                                           NumberCase{"1\n2\r3", 123}, NumberCase{"- 5", -5}, NumberCase{" + 5", 5},
                                           NumberCase{"3 . 2 5", 3.25}, NumberCase{"1 E 2", 100},
                                           NumberCase{"1E - 2", 0.01}, NumberCase{"  1 2 x 3", 12}));

INSTANTIATE_TEST_SUITE_P(DecimalPoint, LeadingNumberOf,
                         ::testing::Values(NumberCase{"3.25", 3.25}, NumberCase{".5", 0.5}, NumberCase{"-.5", -0.5},
                                           NumberCase{"1.", 1}, NumberCase{"1.2.3", 1.2}, NumberCase{"0.1", 0.1},
                                           NumberCase{"0.3", 0.3}, NumberCase{"-2.75x", -2.75}));

INSTANTIATE_TEST_SUITE_P(Exponents, LeadingNumberOf,
                         ::testing::Values(NumberCase{"1E3", 1000}, NumberCase{"1e3", 1000}, NumberCase{"1D3", 1000},
                                           NumberCase{"1d3", 1000}, NumberCase{"1E+2", 100}, NumberCase{"1E-2", 0.01},
                                           NumberCase{"2.5E1", 25}, NumberCase{"1.E2", 100}, NumberCase{".5D1", 5},
                                           NumberCase{"-3E2", -300}, NumberCase{"1E2E3", 100}, NumberCase{"1E2.5", 100},
                                           // A letter with no digits after it is ignored.
                                           NumberCase{"12E", 12}, NumberCase{"12e", 12}, NumberCase{"12D", 12},
                                           NumberCase{"12E+", 12}, NumberCase{"12E-x", 12}, NumberCase{"12Ex", 12},
                                           NumberCase{"1.5d", 1.5}, NumberCase{"0E99999", 0}));

INSTANTIATE_TEST_SUITE_P(Hexadecimal, LeadingNumberOf,
                         ::testing::Values(NumberCase{"&H1F", 31}, NumberCase{"&h1f", 31}, NumberCase{"&HfF", 255},
                                           NumberCase{"&H10", 16}, NumberCase{"  &H10", 16}, NumberCase{"&H 1 F", 31},
                                           NumberCase{"& H1F", 31}, NumberCase{"&H1FZ", 31}, NumberCase{"&H1.5", 1},
                                           NumberCase{"&HG", 0}, NumberCase{"&H", 0}, NumberCase{"&H-1", 0},
                                           // Unsigned: the top bit set is no sign.
                                           NumberCase{"&HFFFF", 65535}, NumberCase{"&HFFFFFFFF", 4294967295.0},
                                           NumberCase{"&HFFFFFFFFFFFFFFFF", 18446744073709551616.0},
                                           NumberCase{"&HFFFFFFFFFFFFFFFFFFFF", 1208925819614629174706176.0},
                                           // 2^53 + 1 and 2^53 + 3: ties, rounded to the even neighbour.
                                           NumberCase{"&H20000000000001", 9007199254740992.0},
                                           NumberCase{"&H20000000000003", 9007199254740996.0}));

INSTANTIATE_TEST_SUITE_P(Octal, LeadingNumberOf,
                         ::testing::Values(NumberCase{"&O17", 15}, NumberCase{"&o17", 15}, NumberCase{"&17", 15},
                                           NumberCase{"&178", 15}, NumberCase{"&8", 0}, NumberCase{"&O8", 0},
                                           NumberCase{"&9", 0}, NumberCase{"&", 0}, NumberCase{"&O", 0},
                                           NumberCase{"&O 1 7", 15}, NumberCase{"& 17", 15}, NumberCase{"&777", 511},
                                           NumberCase{"&0", 0}, NumberCase{"&17.5", 15}, NumberCase{"&1E2", 1},
                                           // 2^66 - 1, rounded up to 2^66.
                                           NumberCase{"&7777777777777777777777", 73786976294838206464.0},
                                           // 2^53 + 1: a tie, rounded to 2^53.
                                           NumberCase{"&400000000000000001", 9007199254740992.0}));

INSTANTIATE_TEST_SUITE_P(SignBeforeAmpersand, LeadingNumberOf,
                         ::testing::Values(NumberCase{"-&H10", 0}, NumberCase{"+&H10", 0}, NumberCase{"+&O7", 0},
                                           NumberCase{"-&17", 0}, NumberCase{" - &H10", 0}));

INSTANTIATE_TEST_SUITE_P(
    LongNumerals, LeadingNumberOf,
    ::testing::Values(
        NumberCase{"123456789012345", 123456789012345.0}, NumberCase{"1234567890123456", 1234567890123456.0},
        // 2^53 + 1 and 2^53 + 3 in decimal.
        NumberCase{"9007199254740993", 9007199254740992.0}, NumberCase{"9007199254740995", 9007199254740996.0},
        NumberCase{"18446744073709551617", 18446744073709551616.0},
        NumberCase{"123456789012345678901234567890", 123456789012345678901234567890.0},
        NumberCase{"0000000000000000000012", 12}, NumberCase{"000000000000000000001.5", 1.5},
        NumberCase{"9 007 199 254 740 993", 9007199254740992.0}, NumberCase{"0.30000000000000000000000001", 0.3},
        NumberCase{"1.7976931348623157E308", std::numeric_limits<double>::max()},
        NumberCase{"1E0000000000000000000002", 100}));

INSTANTIATE_TEST_SUITE_P(HugeExponents, LeadingNumberOf,
                         ::testing::Values(NumberCase{"1E400", std::numeric_limits<double>::infinity()},
                                           NumberCase{"2E308", std::numeric_limits<double>::infinity()},
                                           NumberCase{"-1E400", -std::numeric_limits<double>::infinity()},
                                           NumberCase{"1D99999999999999999999",
                                                      std::numeric_limits<double>::infinity()},
                                           NumberCase{"1E39", 1e39}, NumberCase{"1E-400", 0}));

// The quick walk of the inline LeadingNumber against the full conversion on
// every text of up to four characters drawn from digits, blanks, signs,
// points, exponents, "&H" and others, to the bit.
TEST(LeadingNumberQuickPath, AgreesWithTheFullConversion) {
  const std::string alphabet = " 0159+-.Ee&Hb\tx";
  std::string text;
  for (int length = 0; length <= 4; ++length) {
    std::vector<std::size_t> at(static_cast<std::size_t>(length), 0);
    for (;;) {
      text.clear();
      for (std::size_t i : at) text.push_back(alphabet[i]);
      const double quick = LeadingNumber(text);
      const double full = LeadingNumberInFull(text);
      ASSERT_EQ(std::memcmp(&quick, &full, sizeof quick), 0) << "text \"" << text << "\"";
      std::size_t k = 0;
      while (k < at.size() && ++at[k] == alphabet.size()) at[k++] = 0;
      if (k == at.size()) break;
    }
  }
}

}  // namespace
}  // namespace vantomir
