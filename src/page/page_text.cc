#include "page/page_text.h"

#include <charconv>
#include <utility>

#include "base/pictures.h"
#include "page/escape.h"

namespace vantomir {

PageText::PageText(PageSink sink, CodePage codePage) : sink_(std::move(sink)), codePage_(codePage) {
  // Room for a piece and the longest text that one call may add past it.
  text_.reserve(2 * kPiece);
}

void PageText::Escaped(std::string_view text) {
  AppendEscaped(text, codePage_, &text_);
  HandOn();
}

void PageText::Number(double value) {
  const std::size_t at = text_.size();
  text_.resize(at + kFullNumberRoom);
  char* const start = text_.data() + at;
  text_.resize(at + static_cast<std::size_t>(PutFullNumber(start, value) - start));
  HandOn();
}

void PageText::Coordinate(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  Put(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void PageText::Count(std::uint64_t count) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, count);
  Put(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void PageText::Finish() {
  if (text_.empty()) return;
  sink_(text_);
  text_.clear();
}

}  // namespace vantomir
