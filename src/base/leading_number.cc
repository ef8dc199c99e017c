#include "base/leading_number.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vantomir {

namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  // The next character that is not skipped, or '\0' at the end.
  char Peek() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Take() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits in base 8 or 16, converted exactly and rounded once to double.
double BasedNumber(Cursor& in, bool hex) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string digits = "0x";
  std::string octalBits;  // octal digits are regrouped into hexadecimal ones
  for (;;) {
    char c = in.Peek();
    int v = hex ? HexValue(c) : (c >= '0' && c <= '7' ? c - '0' : -1);
    if (v < 0) break;
    in.Take();
    if (hex) {
      digits.push_back(kHex[v]);
    } else {
      for (int b = 2; b >= 0; --b) octalBits.push_back(static_cast<char>('0' + ((v >> b) & 1)));
    }
  }
  if (!hex) {
    // Left-pad to whole nibbles, then write them as hexadecimal digits.
    std::size_t pad = (4 - octalBits.size() % 4) % 4;
    octalBits.insert(0, pad, '0');
    for (std::size_t i = 0; i < octalBits.size(); i += 4) {
      int nibble = (octalBits[i] - '0') * 8 + (octalBits[i + 1] - '0') * 4 + (octalBits[i + 2] - '0') * 2 +
                   (octalBits[i + 3] - '0');
      digits.push_back(kHex[nibble]);
    }
  }
  if (digits.size() == 2) return 0.0;
  return std::strtod(digits.c_str(), nullptr);
}

}  // namespace

namespace {

// The common case, a whole number of up to 15 digits with blanks around or
// inside it; false when the text needs the general conversion.
bool ShortWholeNumber(std::string_view text, double* value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && IsSkipped(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  } else if (p < end && *p == '&') {
    return false;
  }
  std::uint64_t whole = 0;
  int digits = 0;
  for (; p < end; ++p) {
    const char c = *p;
    if (IsDigit(c)) {
      whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      if (++digits > 15) return false;
    } else if (!IsSkipped(c)) {
      if (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd') return false;
      break;
    }
  }
  const double magnitude = static_cast<double>(whole);
  *value = digits == 0 ? 0.0 : negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double LeadingNumberInFull(std::string_view text) {
  double quick;
  if (ShortWholeNumber(text, &quick)) return quick;
  Cursor in(text);
  char c = in.Peek();
  if (c == '&') {
    in.Take();
    c = in.Peek();
    if (c == 'H' || c == 'h') {
      in.Take();
      return BasedNumber(in, true);
    }
    if (c == 'O' || c == 'o') in.Take();
    return BasedNumber(in, false);
  }

  // Gather the numeral without the skipped characters, then convert it with
  // correct rounding. Short whole numbers, the common case, skip strtod.
  char small[64];
  std::string large;
  std::size_t n = 0;
  auto push = [&](char ch) {
    if (n < sizeof small - 1) {
      small[n++] = ch;
    } else {
      if (large.empty()) large.assign(small, n);
      large.push_back(ch);
      ++n;
    }
  };

  if (c == '+' || c == '-') {
    push(c);
    in.Take();
    c = in.Peek();
  }
  bool digits = false;
  bool point = false;
  bool plain = true;  // only digits so far
  std::uint64_t whole = 0;
  int wholeDigits = 0;
  for (;; c = in.Peek()) {
    if (IsDigit(c)) {
      digits = true;
      push(c);
      if (!point) {
        if (whole != 0 || c != '0') ++wholeDigits;
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      }
    } else if (c == '.' && !point) {
      point = true;
      plain = false;
      push(c);
    } else {
      break;
    }
    in.Take();
  }
  if (!digits) return 0.0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    in.Take();
    char sign = in.Peek();
    bool haveSign = sign == '+' || sign == '-';
    if (haveSign) in.Take();
    if (IsDigit(in.Peek())) {
      plain = false;
      push('e');
      if (haveSign) push(sign);
      while (IsDigit(in.Peek())) {
        push(in.Peek());
        in.Take();
      }
    }
  }
  if (plain && wholeDigits <= 15) {
    double value = static_cast<double>(whole);
    return small[0] == '-' ? -value : value;
  }
  if (large.empty()) {
    small[n] = '\0';
    return std::strtod(small, nullptr);
  }
  return std::strtod(large.c_str(), nullptr);
}

}  // namespace vantomir
