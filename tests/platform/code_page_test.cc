#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace vantomir {
namespace {

constexpr CodePage kBothPages[] = {CodePage::kCp437, CodePage::kCp866};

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

long GlyphOf(int b, CodePage page = CodePage::kCp437) {
  return DecodeOne(ToUtf8(std::string(1, static_cast<char>(b)), page));
}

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

TEST(CodePages, PrintableAsciiStaysAsItIs) {
  std::string ascii;
  for (int b = 32; b < 127; ++b) ascii.push_back(static_cast<char>(b));
  for (CodePage page : kBothPages) {
    EXPECT_EQ(ToUtf8(ascii, page), ascii);
    EXPECT_EQ(ToUtf8("", page), "");
  }
}

TEST(CodePages, NoControlByteSurvivesAndEveryGlyphIsItsOwn) {
  for (CodePage page : kBothPages) {
    std::set<long> seen;
    for (int b = 1; b < 256; ++b) {
      const std::string out = ToUtf8(std::string(1, static_cast<char>(b)), page);
      for (unsigned char c : out) {
        EXPECT_GE(c, 0x20) << "byte " << b;
        EXPECT_NE(c, 0x7F) << "byte " << b;
      }
      const long glyph = DecodeOne(out);
      EXPECT_NE(glyph, -1) << "byte " << b;
      EXPECT_EQ(glyph, Glyph(static_cast<unsigned char>(b), page)) << "byte " << b;
      EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats U+" << std::hex << glyph;
    }
  }
  // A text is converted byte by byte.
  EXPECT_EQ(ToUtf8("\x01"
                   "A\xcd",
                   CodePage::kCp437),
            "\u263A"
            "A"
            "\u2550");
}

long Cp437(int b) { return Glyph(static_cast<unsigned char>(b), CodePage::kCp437); }
long Cp866(int b) { return Glyph(static_cast<unsigned char>(b), CodePage::kCp866); }

struct Cp866Byte {
  unsigned char byte;
  char16_t glyph;
};

// The ends of each run of letters, the letters outside the alphabet's
// order, the signs after them and the last byte.
TEST(Cp866ToUtf8, LettersAndSigns) {
  const Cp866Byte bytes[] = {
      {0x80, u'А'}, {0x8F, u'П'}, {0x90, u'Р'}, {0x9F, u'Я'}, {0xA0, u'а'},      {0xAF, u'п'},
      {0xE0, u'р'}, {0xEF, u'я'}, {0xF0, u'Ё'}, {0xF1, u'ё'}, {0xF2, u'Є'},      {0xF3, u'є'},
      {0xF4, u'Ї'}, {0xF5, u'ї'}, {0xF6, u'Ў'}, {0xF7, u'ў'}, {0xF8, u'°'},      {0xF9, u'\u2219'},
      {0xFA, u'·'}, {0xFB, u'√'}, {0xFC, u'№'}, {0xFD, u'¤'}, {0xFE, u'\u25A0'}, {0xFF, u'\u00A0'},
  };
  for (const Cp866Byte& b : bytes) {
    EXPECT_EQ(Glyph(b.byte, CodePage::kCp866), b.glyph) << std::hex << int{b.byte};
  }
  // The capitals and the first half of the small letters run without a gap,
  // then the box drawing, then the rest of the small letters.
  for (int b = 0x80; b < 0xB0; ++b) EXPECT_EQ(Cp866(b), 0x0410 + (b - 0x80)) << std::hex << b;
  for (int b = 0xE0; b < 0xF0; ++b) EXPECT_EQ(Cp866(b), 0x0440 + (b - 0xE0)) << std::hex << b;
  EXPECT_EQ(ToUtf8("RU.\x94\x88\x84\x8E \xA2\xE1\xF1", CodePage::kCp866), "RU.ФИДО всё");
}

// KELDO.RPT keeps its bytes whatever the log's code page: the bytes of its
// frames must show alike in both.
TEST(CodePages, ShareTheReportsFrames) {
  const Cp866Byte frames[] = {
      {0xC9, u'╔'}, {0xCD, u'═'}, {0xBB, u'╗'}, {0xCC, u'╠'}, {0xB9, u'╣'}, {0xC7, u'╟'},
      {0xC4, u'─'}, {0xB6, u'╢'}, {0xC8, u'╚'}, {0xBC, u'╝'}, {0xBA, u'║'},
  };
  for (const Cp866Byte& frame : frames) {
    for (CodePage page : kBothPages) EXPECT_EQ(Glyph(frame.byte, page), frame.glyph) << std::hex << int{frame.byte};
  }
  // So is all of the box drawing and the blocks.
  for (int b = 0xB0; b < 0xE0; ++b) {
    EXPECT_EQ(Cp866(b), Cp437(b)) << std::hex << b;
  }
}

TEST(CodePages, ShowControlBytesAlike) {
  EXPECT_EQ(Glyph(0x00, CodePage::kCp866), u' ');
  EXPECT_EQ(Glyph(0x1B, CodePage::kCp866), u'←');
  EXPECT_EQ(Glyph(0x7F, CodePage::kCp866), u'⌂');
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(Cp866(b), Cp437(b)) << std::hex << b;
}

// A name read back is its page, and the names read in any letter case; the
// names of no page, "437" and "ibm866" among them, read as none.
TEST(CodePages, NamesReadAsThePagesTheyName) {
  for (CodePage page : kBothPages) EXPECT_EQ(CodePageNamed(CodePageName(page)), page) << CodePageName(page);
  EXPECT_STREQ(CodePageName(CodePage::kCp437), "cp437");
  EXPECT_STREQ(CodePageName(CodePage::kCp866), "cp866");
  const struct {
    const char* name;
    std::optional<CodePage> page;
  } cases[] = {
      {"CP437", CodePage::kCp437}, {"Cp866", CodePage::kCp866}, {"cP866", CodePage::kCp866},
      {"", std::nullopt},          {"437", std::nullopt},       {"cp 437", std::nullopt},
      {"cp437 ", std::nullopt},    {"ibm866", std::nullopt},    {"cp1251", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePageNamed(c.name), c.page) << '"' << c.name << '"';
}

// Every glyph of a text byte, as UTF-8, is that byte again in its page;
// those of the control bytes are no text and refused.
TEST(FromUtf8, EachGlyphOfATextByteIsThatByte) {
  for (CodePage page : kBothPages) {
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      std::string problem;
      const std::optional<std::string> back = FromUtf8(ToUtf8(byte, page), page, &problem);
      if (b < 0x20 || b == 0x7F) {
        EXPECT_EQ(back, b == 0 ? std::optional<std::string>(" ") : std::nullopt) << b;
      } else {
        EXPECT_EQ(back, byte) << CodePageName(page) << " " << b;
      }
    }
  }
}

TEST(FromUtf8, NamesTheFirstCharacterThePageLacksOrTheByteThatIsNoUtf8) {
  const struct {
    std::string text;
    CodePage page;
    std::optional<std::string> bytes;
    std::string problem;
  } cases[] = {
      {"The Station, 2:5020/1042\t", CodePage::kCp437, "The Station, 2:5020/1042\t", ""},
      {"Caf\u00e9 \u00bd", CodePage::kCp437, "Caf\x82 \xab", ""},
      {"\u0421\u0442\u0430\u043d\u0446\u0438\u044f \u2116", CodePage::kCp866, "\x91\xe2\xa0\xad\xe6\xa8\xef \xfc", ""},
      {"\u0421\u0442", CodePage::kCp437, std::nullopt, "\"\u0421\" (U+0421) is not in code page 437"},
      {"Caf\u00e9", CodePage::kCp866, std::nullopt, "\"\u00e9\" (U+00E9) is not in code page 866"},
      {"1 \u20ac", CodePage::kCp866, std::nullopt, "\"\u20ac\" (U+20AC) is not in code page 866"},
      {"\U0001F600", CodePage::kCp437, std::nullopt, "\"\U0001F600\" (U+1F600) is not in code page 437"},
      {"\u263a", CodePage::kCp437, std::nullopt, "\"\u263a\" (U+263A) is not in code page 437"},
      // cp866's bytes, as iconv made them, under a UTF-8 locale.
      {"\x91\xe2\xa0", CodePage::kCp866, std::nullopt, "the byte 0x91 is not UTF-8"},
      {"a\xc0\x80", CodePage::kCp437, std::nullopt, "the byte 0xC0 is not UTF-8"},
      {"\xed\xa0\x80", CodePage::kCp437, std::nullopt, "the byte 0xED is not UTF-8"},
      {"x\xe2\x82", CodePage::kCp437, std::nullopt, "the byte 0xE2 is not UTF-8"},
      {"\xf4\x90\x80\x80", CodePage::kCp437, std::nullopt, "the byte 0xF4 is not UTF-8"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(FromUtf8(c.text, c.page, &problem), c.bytes) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
}

}  // namespace
}  // namespace vantomir
