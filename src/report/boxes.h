// The report's boxes: 79 characters wide in code page 437, a frame
// character, 77 inner positions, a frame character; lines end with CR LF.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/pictures.h"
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

// A box line's inner text, built from literal texts, runs of blanks and
// fields. Written in place into a buffer that only grows, so that a line
// reused row after row costs no allocation and no call per piece.
class InnerLine {
 public:
  InnerLine() : buffer_(kInitialRoom, ' ') {}
  void Clear() { size_ = 0; }
  InnerLine& Blanks(std::size_t n) {
    // Short runs as one block of constant size, which the room allows.
    char* at = Room(n + kBlankBlock);
    if (n <= kBlankBlock) {
      std::memset(at, ' ', kBlankBlock);
    } else {
      std::memset(at, ' ', n);
    }
    size_ += n;
    return *this;
  }
  InnerLine& Text(std::string_view literal) {
    std::copy(literal.begin(), literal.end(), Room(literal.size()));
    size_ += literal.size();
    return *this;
  }
  InnerLine& Field(std::size_t width, std::string_view text) {
    PutTextField(Room(width), width, text);
    size_ += width;
    return *this;
  }
  InnerLine& Number(std::string_view picture, double value) {
    char* at = Room(picture.size() + kNumberRoom);
    size_ = static_cast<std::size_t>(PutNumber(at, picture, value) - buffer_.data());
    return *this;
  }
  std::string_view str() const { return std::string_view(buffer_.data(), size_); }

 private:
  static constexpr std::size_t kInitialRoom = 192;
  static constexpr std::size_t kBlankBlock = 32;
  char* Room(std::size_t n) {
    if (buffer_.size() - size_ < n) buffer_.resize(2 * (size_ + n));
    return buffer_.data() + size_;
  }

  std::string buffer_;
  std::size_t size_ = 0;
};

enum class Bottom { kDouble, kSingle };  // ╚═╝ or ╚─╝

struct NothingAfterRow {
  void operator()(std::size_t) const {}
};

// A table box: its head; then, unless `rows` is empty, a line for each of
// rows 1 to *rows, an empty line and the totals line; then its bottom.
// `row(line, i)` and `totals(line)` lay out their text into a cleared line,
// one line reused throughout so that a row costs no allocation;
// `afterRow(i)` runs once row i is written, so that a row whose amounts
// cannot be added to the totals still stands in the report.
template <typename Row, typename Totals, typename AfterRow = NothingAfterRow>
void WriteTableBox(OutFile& out, std::string_view title, std::initializer_list<std::string_view> headings,
                   std::optional<std::size_t> rows, Row row, Totals totals, Bottom bottom, AfterRow afterRow = {}) {
  WriteBoxHead(out, title, headings);
  if (rows) {
    InnerLine line;
    for (std::size_t i = 1; i <= *rows; ++i) {
      line.Clear();
      row(line, i);
      WriteFramedLine(out, line.str());
      afterRow(i);
    }
    WriteEmptyFramedLine(out);
    line.Clear();
    totals(line);
    WriteFramedLine(out, line.str());
  }
  if (bottom == Bottom::kDouble) {
    WriteBottomBorder(out);
  } else {
    WriteBottomLine(out);
  }
}

}  // namespace vantomir
