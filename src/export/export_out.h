// The export's bytes on their way to standard output, and the forms of its
// values: a buffer of 64 KiB handed to the console each time it fills, every
// number formatted straight into it.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "history/calendar.h"
#include "platform/code_page.h"
#include "platform/console.h"

namespace vantomir {

inline constexpr std::size_t kNumberRoom = 32;  // the longest number with its sign

// The digits of a finite number, written at `to` (kNumberRoom bytes), and
// their count: a whole number below 10^15 in plain digits, any other in the
// shortest form that reads back as the value (a single as a single).
template <typename Real>
std::size_t NumberDigits(Real value, char* to) {
  char* at = to;
  char* const end = to + kNumberRoom;
  // 1e+05 reads back too, but a byte count is better read as 100000.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    const auto whole = static_cast<long long>(value);
    // As the fixed form of the double has it, a negative zero's sign too.
    if (whole == 0 && std::signbit(value)) *at++ = '-';
    return static_cast<std::size_t>(std::to_chars(at, end, whole).ptr - to);
  }
  return static_cast<std::size_t>(std::to_chars(at, end, value).ptr - to);
}

class ExportOut {
 public:
  explicit ExportOut(Console& screen) : screen_(screen), buffer_(std::make_unique<char[]>(kCapacity)) {}
  ExportOut(const ExportOut&) = delete;
  ExportOut& operator=(const ExportOut&) = delete;

  void Put(char c) {
    if (size_ == kCapacity) Flush();
    buffer_[size_++] = c;
  }
  void Put(std::string_view text) {
    if (text.size() <= kCapacity - size_) {
      std::copy_n(text.data(), text.size(), &buffer_[size_]);
      size_ += text.size();
      return;
    }
    while (!text.empty()) {
      if (size_ == kCapacity) Flush();
      const std::size_t n = std::min(text.size(), kCapacity - size_);
      std::copy_n(text.data(), n, &buffer_[size_]);
      size_ += n;
      text.remove_prefix(n);
    }
  }

  // A finite number's digits (NumberDigits); false, and nothing written, for
  // one that is not finite.
  template <typename Real>
  bool Number(Real value) {
    if (!std::isfinite(value)) return false;
    Room(kNumberRoom);
    size_ += NumberDigits(value, &buffer_[size_]);
    return true;
  }
  void Integer(int value) {
    Room(kNumberRoom);
    size_ = static_cast<std::size_t>(std::to_chars(&buffer_[size_], &buffer_[size_] + kNumberRoom, value).ptr -
                                     buffer_.get());
  }

  void Flush() {
    if (size_ > 0) screen_.Write(std::string_view(buffer_.get(), size_));
    size_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 16;

  void Room(std::size_t n) {
    if (kCapacity - size_ < n) Flush();
  }

  Console& screen_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
};

// A key as the export shows it: the field without the blanks (or, in a
// record the file holds only in part, the zero bytes) that fill it, as UTF-8
// through the table of the log's code page.
class KeyText {
 public:
  KeyText(std::string_view field, CodePage page);
  std::string_view view() const { return std::string_view(bytes_.data(), size_); }

 private:
  std::array<char, std::size_t{3} * 32> bytes_{};  // a glyph takes at most 3 bytes
  std::size_t size_ = 0;
};

// A day number's date as text, none when it is no date.
struct DateCell {
  explicit DateCell(std::optional<CalendarDate> date) : known(date.has_value()) {
    if (date) text = DateText(*date);
  }
  bool known;
  std::array<char, 10> text{};
  std::string_view view() const { return std::string_view(text.data(), text.size()); }
};

}  // namespace vantomir
