// The page's text as it is written: gathered in a buffer that goes to the
// sink whenever it holds kPiece bytes, so that no page is ever held whole,
// whatever the size of the history or the series behind it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace vantomir {

// Takes the page, piece by piece, in order.
using PageSink = std::function<void(std::string_view)>;

class PageText {
 public:
  static constexpr std::size_t kPiece = 1 << 16;

  // `codePage`: that of the log's texts.
  PageText(PageSink sink, CodePage codePage);
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;

  void Put(std::string_view text) {
    text_.append(text);
    HandOn();
  }
  // A text from the log, or of the command line, escaped (AppendEscaped).
  void Escaped(std::string_view text);
  // A figure in full (PutFullNumber): whole, its digits grouped, never cut
  // to the report's field.
  void Number(double value);
  // A coordinate of the SVG, to a tenth.
  void Coordinate(double value);
  void Count(std::uint64_t count);
  // Hands the rest of the page to the sink.
  void Finish();

 private:
  void HandOn() {
    if (text_.size() >= kPiece) Finish();
  }

  PageSink sink_;
  CodePage codePage_;
  std::string text_;
};

// The report's widths of the key fields, so that a key reads as it does there.
inline constexpr std::size_t kTagField = 25, kOutboundField = 15, kTodayInboundField = 20, kToDateInboundField = 16;

// A key as the report's field shows it: cut to the field, without the
// blanks that fill it.
inline std::string_view KeyField(std::string_view key, std::size_t width) {
  std::size_t length = std::min(width, key.size());
  while (length > 0 && key[length - 1] == ' ') --length;
  return key.substr(0, length);
}

}  // namespace vantomir
