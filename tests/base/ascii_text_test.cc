#include "base/ascii_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vantomir {
namespace {

TEST(AsciiText, ToLowerChangesTheLettersAToZAlone) {
  // The neighbours of A and Z, and the bytes of code page 437 and 866 whose
  // glyphs are capitals (0x80, 0x8E), stay as they are.
  const struct {
    std::string_view text;
    std::string_view lower;
  } cases[] = {
      {"", ""},
      {"CP866", "cp866"},
      {"--Post-Area", "--post-area"},
      {"@AZ[`az{", "@az[`az{"},
      {"\x80\x8E\xC7\xFF", "\x80\x8E\xC7\xFF"},
      {std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToLower(c.text), c.lower) << c.text;
    for (std::size_t i = 0; i < c.text.size(); ++i) EXPECT_EQ(ToLower(c.text[i]), c.lower[i]) << c.text;
  }
}

TEST(AsciiText, EqualIgnoringCaseOnlyForTheLettersAToZ) {
  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"ESTATS.DAT", "estats.dat", true},
      {"Vantomir-0A1B2C3D.TMP", "vantomir-0a1b2c3d.tmp", true},
      {"ESTATS.DAT", "ESTATS.DA", false},
      {"ESTATS.DA", "ESTATS.DAT", false},
      {"@", "`", false},
      {"[", "{", false},
      // Not a letter in ASCII, though 0x80 and 0x87 are a capital and its
      // small letter in code page 437.
      {"\x80", "\x87", false},
      {"\x80", "\x80", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal) << c.b << " ~ " << c.a;
  }
}

TEST(AsciiText, ControlCharactersAreThoseBelowTheBlankAndDel) {
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 0x20 || b == 0x7F;
    EXPECT_EQ(IsControl(static_cast<char>(b)), control) << b;
  }
}

TEST(AsciiText, TrimTakesTheSetFromBothEndsOrTheRightEndAlone) {
  const struct {
    std::string_view text, set;
    std::string_view both, right;
  } cases[] = {
      {"", " ", "", ""},
      {"   ", " ", "", ""},
      {"2:5020/52", " ", "2:5020/52", "2:5020/52"},
      {"  2:5020/52  ", " ", "2:5020/52", "  2:5020/52"},
      {" a b ", " ", "a b", " a b"},
      {"\t area = R50.SYSOP \t", " \t", "area = R50.SYSOP", "\t area = R50.SYSOP"},
      {"\tTAG", " ", "\tTAG", "\tTAG"},
      {"ESTATS.DAT. . ", " .", "ESTATS.DAT", "ESTATS.DAT"},
      {std::string_view("KEY \0\0 ", 7), std::string_view(" \0", 2), "KEY", "KEY"},
      {std::string_view("\0KEY", 4), " ", std::string_view("\0KEY", 4), std::string_view("\0KEY", 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text, c.set), c.both) << '"' << c.text << '"';
    EXPECT_EQ(TrimRight(c.text, c.set), c.right) << '"' << c.text << '"';
    if (c.set == " ") {
      EXPECT_EQ(TrimBlanks(c.text), c.both) << '"' << c.text << '"';
      EXPECT_EQ(TrimRightBlanks(c.text), c.right) << '"' << c.text << '"';
    }
  }
}

TEST(AsciiText, LeadingDigitsCountsTheRunAndItsValue) {
  const struct {
    std::string_view text;
    std::size_t digits;
    std::uint64_t value;
  } cases[] = {
      {"", 0, 0},
      {":5020", 0, 0},
      {" 12", 0, 0},
      {"-12", 0, 0},
      {"0", 1, 0},
      {"007", 3, 7},
      {"2:5020/52", 1, 2},
      {"5020/52", 4, 5020},
      {"1.1.0", 1, 1},
      {"65535", 5, 65535},
      {"123456", 6, 123456},
      {"12x34", 2, 12},
      {"18446744073709551615", 20, 18446744073709551615u},
      // The count goes on past the value's 19 digits: callers refuse by it.
      {"123456789012345678901234", 24, 0},
  };
  for (const auto& c : cases) {
    const DigitRun run = LeadingDigits(c.text);
    EXPECT_EQ(run.digits, c.digits) << c.text;
    if (c.digits <= 19) EXPECT_EQ(run.value, c.value) << c.text;
  }
}

TEST(AsciiText, DigitsAloneTakesOneToMostDigitsAndNothingElse) {
  const struct {
    std::string_view text;
    std::size_t most;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"", 9, std::nullopt},
      {"7", 9, 7},
      {"0", 9, 0},
      {"0007", 9, 7},
      {"123456789", 9, 123456789},
      {"1234567890", 9, std::nullopt},
      {"000000001", 9, 1},
      {"0000000001", 9, std::nullopt},
      {"99999999", 8, 99999999},
      {"100000000", 8, std::nullopt},
      {" 7", 9, std::nullopt},
      {"7 ", 9, std::nullopt},
      {"+7", 9, std::nullopt},
      {"-7", 9, std::nullopt},
      {"7a", 9, std::nullopt},
      {"1e3", 9, std::nullopt},
      {"\xB7", 9, std::nullopt},
      {"9999999999999999999", 19, 9999999999999999999u},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitsAlone(c.text, c.most), c.value) << c.text << " within " << c.most;
}

TEST(AsciiText, ZeroPaddedFillsToTheWidthAndCutsNothing) {
  const struct {
    long long value;
    std::size_t digits;
    std::string_view text;
  } cases[] = {
      {0, 2, "00"},    {7, 2, "07"}, {59, 2, "59"}, {2026, 4, "2026"},         {987, 4, "0987"},
      {123, 2, "123"}, {5, 0, "5"},  {0, 1, "0"},   {20260101, 2, "20260101"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZeroPadded(c.value, c.digits), c.text) << c.value << " in " << c.digits;
}

}  // namespace
}  // namespace vantomir
