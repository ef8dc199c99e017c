#include "base/pictures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

namespace vantomir {
namespace {

struct NumberCase {
  const char* picture;
  double value;
  const char* expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.picture << "\" " << c.value; }

class NumericPicture : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumericPicture, LaysOutValue) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(FormatNumber(c.picture, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rounding, NumericPicture,
                         ::testing::Values(NumberCase{"####", 2.5, "   3"}, NumberCase{"####", 3.5, "   4"},
                                           NumberCase{"####", 2.4999, "   2"}, NumberCase{"####", 0.5, "   1"},
                                           NumberCase{"####", -2.5, "  -3"}, NumberCase{"####", -0.5, "  -1"},
                                           // Rounds to zero: no sign, one digit at the right.
                                           NumberCase{"####", -0.4, "   0"}, NumberCase{"####", 0.4, "   0"},
                                           NumberCase{"####", 0, "   0"}, NumberCase{"#######,", 0, "       0"},
                                           NumberCase{"#######,", -0.0, "       0"}));

INSTANTIATE_TEST_SUITE_P(
    Separators, NumericPicture,
    ::testing::Values(NumberCase{"#######,", 999, "     999"}, NumberCase{"#######,", 1000, "   1,000"},
                      NumberCase{"#######,", 999999, " 999,999"}, NumberCase{"#######,", -1234, "  -1,234"},
                      NumberCase{"#######,", -999999, "-999,999"}, NumberCase{"##########,", 1234567, "  1,234,567"},
                      // Without "," no separator, whatever the size.
                      NumberCase{"####", 1234, "1234"}, NumberCase{"####", -123, "-123"},
                      NumberCase{"######,", 999999, "999,999"}, NumberCase{"######,", -99999, "-99,999"}));

// Up to four positions beyond the field: "%" and the value in full.
INSTANTIATE_TEST_SUITE_P(
    OverflowInFull, NumericPicture,
    ::testing::Values(NumberCase{"#######,", 1000000, "%1,000,000"}, NumberCase{"#######,", 1234567, "%1,234,567"},
                      // Rounding up is what pushes it over the field.
                      NumberCase{"#######,", 999999.5, "%1,000,000"}, NumberCase{"#######,", 999999999, "%999,999,999"},
                      NumberCase{"#######,", -999999999, "%-999,999,999"}, NumberCase{"######,", -999999, "%-999,999"},
                      NumberCase{"####", 12345, "%12345"}, NumberCase{"####", -9999, "%-9999"},
                      NumberCase{"####", 12345678, "%12345678"}, NumberCase{"####", 99999999, "%99999999"},
                      NumberCase{"####", -9999999, "%-9999999"},
                      NumberCase{"##########,", 137438953472.0, "%137,438,953,472"}));

// Five or more beyond: "%", sign place, width - 1 significant digits, exponent.
INSTANTIATE_TEST_SUITE_P(
    OverflowExponent, NumericPicture,
    ::testing::Values(NumberCase{"####", 123456789, "% 123E+06"}, NumberCase{"####", 123456789.4, "% 123E+06"},
                      NumberCase{"####", 123556789, "% 124E+06"}, NumberCase{"####", -123456789, "%-123E+06"},
                      NumberCase{"####", 100000000, "% 100E+06"},
                      // A carry that adds a digit drops the last one and raises the exponent.
                      NumberCase{"####", 9999999999.0, "% 100E+08"}, NumberCase{"####", -99999999, "%-100E+06"},
                      NumberCase{"#######,", 12345678901.0, "% 1234568E+04"},
                      NumberCase{"#######,", 1000000000, "% 1000000E+03"},
                      NumberCase{"#######,", -1000000000, "%-1000000E+03"},
                      NumberCase{"#######,", 99999995000.0, "% 1000000E+05"}));

// Single-precision values as the tallies hold them.
INSTANTIATE_TEST_SUITE_P(
    SinglePrecision, NumericPicture,
    ::testing::Values(NumberCase{"###########,", static_cast<float>(16777216), "  16,777,216"},
                      // 16,777,217 has no single-precision form: it is stored as 16,777,216.
                      NumberCase{"###########,", static_cast<float>(16777217), "  16,777,216"},
                      NumberCase{"#######,", static_cast<float>(16777216), "%16,777,216"},
                      NumberCase{"####", std::numeric_limits<float>::max(), "% 340E+36"},
                      NumberCase{"#############,", std::numeric_limits<float>::max(), "% 3402823466385E+26"},
                      NumberCase{"#############,", -std::numeric_limits<float>::max(), "%-3402823466385E+26"}));

// The layout written the plain way: the exact digits of the rounded value,
// separators, then blanks or "%". Values that need the exponent form give "".
std::string PlainLayout(const std::string& picture, double value) {
  double whole = std::round(value);
  if (whole == 0) whole = 0;
  char digits[400];
  const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(whole), std::chars_format::fixed, 0).ptr;
  std::string body;
  const bool separators = picture.back() == ',';
  for (const char* d = digits; d < end; ++d) {
    if (separators && d > digits && (end - d) % 3 == 0) body += ',';
    body += *d;
  }
  if (whole < 0) body.insert(0, "-");
  if (body.size() <= picture.size()) return std::string(picture.size() - body.size(), ' ') + body;
  if (body.size() <= picture.size() + 4) return "%" + body;
  return "";
}

// Values of every size, halves and their neighbours, against the plain layout.
TEST(NumericPicture, AgreesWithThePlainLayoutOnRandomValues) {
  std::mt19937_64 random(11);
  const char* const pictures[] = {"#",
                                  "####",
                                  "######,",
                                  "#######,",
                                  "##########,",
                                  "#############,",
                                  "################################,",
                                  "##################################"};
  for (int i = 0; i < 200000; ++i) {
    const int digits = static_cast<int>(random() % 20);
    double value = std::ldexp(static_cast<double>(random() >> 11), -53) * std::pow(10.0, digits);
    if (random() % 4 == 0) value = std::floor(value) + 0.5;
    if (random() % 8 == 0) value = std::nextafter(value, random() % 2 ? 0.0 : 1e30);
    if (random() % 2 == 0) value = -value;
    for (const char* picture : pictures) {
      const std::string expected = PlainLayout(picture, value);
      if (expected.empty()) continue;
      ASSERT_EQ(FormatNumber(picture, value), expected) << picture << ' ' << std::setprecision(17) << value;
    }
  }
}

TEST(NumericPicture, AppendsAfterExistingText) {
  std::string line = "ab";
  AppendNumber(&line, "######,", 1234);
  AppendNumber(&line, "####", 7);
  EXPECT_EQ(line, "ab  1,234   7");
}

struct FullCase {
  double value;
  const char* expected;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << std::setprecision(17) << c.value; }

class FullNumber : public ::testing::TestWithParam<FullCase> {};

// Whatever its size: the picture's rounding and separators, never its "%" or
// exponent form.
TEST_P(FullNumber, IsGroupedAndWhole) {
  std::string text = "x";
  AppendFullNumber(&text, GetParam().value);
  EXPECT_EQ(text, std::string("x") + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, FullNumber,
                         ::testing::Values(FullCase{0, "0"}, FullCase{-0.0, "0"}, FullCase{-0.4, "0"},
                                           FullCase{0.5, "1"}, FullCase{2.5, "3"}, FullCase{-2.5, "-3"},
                                           FullCase{999, "999"}, FullCase{1000, "1,000"},
                                           FullCase{-1234567, "-1,234,567"}, FullCase{35960078336.0, "35,960,078,336"},
                                           FullCase{4503599627370497.0, "4,503,599,627,370,497"},
                                           FullCase{1e20, "100,000,000,000,000,000,000"},
                                           FullCase{3.4028234663852886e38,
                                                    "340,282,346,638,528,859,811,704,183,484,"
                                                    "516,925,440"},
                                           FullCase{std::numeric_limits<double>::quiet_NaN(), "0"},
                                           FullCase{-std::numeric_limits<double>::infinity(), "-inf"}));

TEST(FullNumber, TheLargestDoubleFitsItsRoom) {
  char out[kFullNumberRoom];
  const char* const end = PutFullNumber(out, -std::numeric_limits<double>::max());
  const std::string text(static_cast<const char*>(out), end);
  EXPECT_EQ(text.substr(0, 8), "-179,769");
  EXPECT_EQ(text.size(), 1 + 309 + 102u);
}

struct TextCase {
  std::size_t width;
  const char* text;
  const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.width << " \"" << c.text << '"'; }

class TextPicture : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextPicture, CutsOrFillsOnTheRight) {
  const TextCase& c = GetParam();
  std::string line = "|";
  AppendText(&line, c.width, c.text);
  EXPECT_EQ(line, std::string("|") + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, TextPicture,
                         ::testing::Values(TextCase{25, "", "                         "},
                                           TextCase{25, "FIDONEWS ", "FIDONEWS                 "},
                                           TextCase{25, "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
                                           TextCase{25, "THIS.IS.A.VERY.LONG.ECHO.TAGS ", "THIS.IS.A.VERY.LONG.ECHO."},
                                           TextCase{15, "2:250/12345678901 ", "2:250/123456789"},
                                           TextCase{20, "2:250/1.12345678901234567", "2:250/1.123456789012"},
                                           TextCase{17, "[Total Bytes]", "[Total Bytes]    "},
                                           TextCase{3, "  x", "  x"}));

}  // namespace
}  // namespace vantomir
