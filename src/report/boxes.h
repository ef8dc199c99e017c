// The report's boxes: 79 characters wide in code page 437, a frame
// character, 77 inner positions, a frame character; lines end with CR LF.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/out_file.h"

namespace vantomir {

inline constexpr std::size_t kInnerWidth = 77;

void WriteTopBorder(OutFile& out);     // ╔═╗
void WriteDoubleRule(OutFile& out);    // ╠═╣
void WriteSingleRule(OutFile& out);    // ╟─╢
void WriteBottomBorder(OutFile& out);  // ╚═╝
void WriteBottomLine(OutFile& out);    // ╚─╝, the end of a "TO DATE" box
void WriteEmptyFramedLine(OutFile& out);
// ║, the inner characters as given (wider when a value overflowed), ║.
void WriteFramedLine(OutFile& out, std::string_view inner);
// The heading part of a box: top border, title line, double rule, the
// heading lines, single rule.
void WriteBoxHead(OutFile& out, std::string_view title, std::initializer_list<std::string_view> headings);

// A line that holds a single blank.
void WriteBlankLine(OutFile& out);

// A box line's inner text, built from literal texts, runs of blanks and fields.
class InnerLine {
 public:
  void Clear() { text_.clear(); }
  InnerLine& Blanks(std::size_t n) {
    text_.append(n, ' ');
    return *this;
  }
  InnerLine& Text(std::string_view literal) {
    text_ += literal;
    return *this;
  }
  InnerLine& Field(std::size_t width, std::string_view text);
  InnerLine& Number(std::string_view picture, double value);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vantomir
