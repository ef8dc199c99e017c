#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantomir {
namespace {

// The single code point of a UTF-8 text, or -1 when it is not exactly one.
long DecodeOne(const std::string& utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1 && byte(0) < 0x80) return byte(0);
  if (utf8.size() == 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80) {
    long c = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    return c >= 0x80 ? c : -1;
  }
  if (utf8.size() == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80) {
    long c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return c >= 0x800 ? c : -1;
  }
  return -1;
}

long GlyphOf(int b) { return DecodeOne(Cp437ToUtf8(std::string(1, static_cast<char>(b)))); }

TEST(Cp437ToUtf8, ControlBytesBecomeTheirGlyphs) {
  EXPECT_EQ(GlyphOf(1), 0x263A);
  EXPECT_EQ(GlyphOf(2), 0x263B);
  EXPECT_EQ(GlyphOf(3), 0x2665);
  EXPECT_EQ(GlyphOf(7), 0x2022);
  EXPECT_EQ(GlyphOf(9), 0x25CB);
  EXPECT_EQ(GlyphOf(10), 0x25D9);
  EXPECT_EQ(GlyphOf(13), 0x266A);
  EXPECT_EQ(GlyphOf(20), 0x00B6);
  EXPECT_EQ(GlyphOf(21), 0x00A7);
  EXPECT_EQ(GlyphOf(26), 0x2192);
  EXPECT_EQ(GlyphOf(27), 0x2190);
  EXPECT_EQ(GlyphOf(31), 0x25BC);
  EXPECT_EQ(GlyphOf(127), 0x2302);
}

TEST(Cp437ToUtf8, UpperHalf) {
  EXPECT_EQ(GlyphOf(128), 0x00C7);
  EXPECT_EQ(GlyphOf(176), 0x2591);
  EXPECT_EQ(GlyphOf(179), 0x2502);
  EXPECT_EQ(GlyphOf(186), 0x2551);
  EXPECT_EQ(GlyphOf(187), 0x2557);
  EXPECT_EQ(GlyphOf(188), 0x255D);
  EXPECT_EQ(GlyphOf(196), 0x2500);
  EXPECT_EQ(GlyphOf(200), 0x255A);
  EXPECT_EQ(GlyphOf(201), 0x2554);
  EXPECT_EQ(GlyphOf(205), 0x2550);
  EXPECT_EQ(GlyphOf(219), 0x2588);
  EXPECT_EQ(GlyphOf(225), 0x00DF);
  EXPECT_EQ(GlyphOf(255), 0x00A0);
}

TEST(Cp437ToUtf8, PrintableAsciiStaysAsItIs) {
  std::string ascii;
  for (int b = 32; b < 127; ++b) ascii.push_back(static_cast<char>(b));
  EXPECT_EQ(Cp437ToUtf8(ascii), ascii);
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(Cp437ToUtf8, NoControlByteSurvivesAndEveryGlyphIsItsOwn) {
  std::set<long> seen;
  for (int b = 1; b < 256; ++b) {
    const std::string out = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
    for (unsigned char c : out) {
      EXPECT_GE(c, 0x20) << "byte " << b;
      EXPECT_NE(c, 0x7F) << "byte " << b;
    }
    const long glyph = DecodeOne(out);
    EXPECT_NE(glyph, -1) << "byte " << b;
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats U+" << std::hex << glyph;
  }
  // A text is converted byte by byte.
  EXPECT_EQ(Cp437ToUtf8("\x01"
                        "A\xcd"),
            "\u263A"
            "A"
            "\u2550");
}

}  // namespace
}  // namespace vantomir
