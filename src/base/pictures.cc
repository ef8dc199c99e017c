#include "base/pictures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vantomir {

namespace {

// "000" to "999", three characters each.
constexpr std::array<char, 3000> kDigitTriples = [] {
  std::array<char, 3000> table{};
  for (std::size_t i = 0; i < 1000; ++i) {
    table[i * 3] = static_cast<char>('0' + i / 100);
    table[i * 3 + 1] = static_cast<char>('0' + i / 10 % 10);
    table[i * 3 + 2] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

// The decimal digits of a whole number held in a double, exactly, into
// `buffer` (at least 400 characters); returns their count. Only values
// that the quick path of PutNumber does not lay out come here.
std::size_t WholeDigits(double whole, char* buffer) {
  auto result = std::to_chars(buffer, buffer + 400, whole, std::chars_format::fixed, 0);
  return static_cast<std::size_t>(result.ptr - buffer);
}

// "%", the sign place, `keep` significant digits rounded halves away from
// zero, "E" and a signed exponent of at least two digits, at `out`.
char* PutExponentForm(char* out, std::string_view digits, bool negative, std::size_t keep) {
  std::string mantissa(digits.substr(0, keep));
  int exponent = static_cast<int>(digits.size() - keep);
  if (digits[keep] >= '5') {
    int i = static_cast<int>(keep) - 1;
    while (i >= 0 && mantissa[static_cast<std::size_t>(i)] == '9') mantissa[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++mantissa[static_cast<std::size_t>(i)];
    } else {
      // 999... became 1000...: one digit more, so the last goes and the exponent grows.
      mantissa.insert(mantissa.begin(), '1');
      mantissa.pop_back();
      ++exponent;
    }
  }
  std::string text = "%";
  text.push_back(negative ? '-' : ' ');
  text += mantissa;
  text.push_back('E');
  text.push_back(exponent < 0 ? '-' : '+');
  int magnitude = std::abs(exponent);
  if (magnitude < 10) text.push_back('0');
  text += std::to_string(magnitude);
  return std::copy(text.begin(), text.end(), out);
}

// Every value the quick path of PutNumber leaves: not a number, 2^52 or
// more, too wide for its picture, or a picture wider than kQuickWidth.
char* PutNumberInFull(char* out, std::string_view picture, double value) {
  const std::size_t width = picture.size();
  const bool separators = !picture.empty() && picture.back() == ',';
  double whole = std::round(value);  // halves away from zero
  if (whole == 0 || std::isnan(whole)) whole = 0;
  const bool negative = whole < 0;
  char buffer[400];
  const std::string_view digits(buffer, WholeDigits(std::fabs(whole), buffer));
  const std::size_t groups = separators ? (digits.size() - 1) / 3 : 0;
  const std::size_t needed = digits.size() + groups + (negative ? 1 : 0);
  if (needed > width + 4) return PutExponentForm(out, digits, negative, width - 1);
  if (needed <= width) {
    std::memset(out, ' ', width - needed);
    out += width - needed;
  } else {
    *out++ = '%';
  }
  if (negative) *out++ = '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (separators && i > 0 && (digits.size() - i) % 3 == 0) *out++ = ',';
    *out++ = digits[i];
  }
  return out;
}

// The number of decimal digits of n, below 10^16.
int DigitCount(std::uint64_t n) {
  static constexpr std::uint64_t kPowers[] = {1ULL,
                                              10ULL,
                                              100ULL,
                                              1000ULL,
                                              10000ULL,
                                              100000ULL,
                                              1000000ULL,
                                              10000000ULL,
                                              100000000ULL,
                                              1000000000ULL,
                                              10000000000ULL,
                                              100000000000ULL,
                                              1000000000000ULL,
                                              10000000000000ULL,
                                              100000000000000ULL,
                                              1000000000000000ULL,
                                              10000000000000000ULL};
  // The bit length times log10(2) is exact or one too small.
  const int estimate = (64 - std::countl_zero(n | 1)) * 1233 >> 12;
  const int digits = estimate + (n >= kPowers[estimate] ? 1 : 0);
  return digits > 0 ? digits : 1;
}

// A value below 2^52, whose fraction is exact, as a whole number, halves
// away from zero.
std::int64_t RoundedWhole(double value) {
  auto whole = static_cast<std::int64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return whole;
}

std::uint64_t Magnitude(std::int64_t whole) {
  return whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
}

}  // namespace

char* PutNumber(char* out, std::string_view picture, double value) {
  const std::size_t width = picture.size();
  // Below 2^52 the fraction is exact, so halves are rounded away from zero
  // in whole numbers; the comparison also sends NaN the long way.
  if (!(std::fabs(value) < 4503599627370496.0) || width > kQuickWidth) return PutNumberInFull(out, picture, value);
  const std::int64_t whole = RoundedWhole(value);
  const bool negative = whole < 0;
  std::uint64_t n = Magnitude(whole);
  const bool separators = width != 0 && picture.back() == ',';
  const auto digits = static_cast<std::size_t>(DigitCount(n));
  const std::size_t needed = digits + (separators ? (digits - 1) / 3 : 0) + (negative ? 1 : 0);
  if (needed > width) return PutNumberInFull(out, picture, value);
  // Blanks as one block, which the room allows; then sign, digits and
  // separators right to left from the end of the field.
  std::memset(out, ' ', kQuickWidth);
  char* p = out + width;
  if (separators) {
    for (; n >= 1000; n /= 1000) {
      p -= 3;
      std::memcpy(p, &kDigitTriples[(n % 1000) * 3], 3);
      *--p = ',';
    }
  } else {
    for (; n >= 1000; n /= 1000) {
      p -= 3;
      std::memcpy(p, &kDigitTriples[(n % 1000) * 3], 3);
    }
  }
  // The last one to three digits.
  const char* triple = &kDigitTriples[n * 3];
  const std::size_t last = n >= 100 ? 3 : n >= 10 ? 2 : 1;
  p -= last;
  std::memcpy(p, triple + 3 - last, last);
  if (negative) p[-1] = '-';
  return out + width;
}

void AppendNumber(std::string* out, std::string_view picture, double value) {
  const std::size_t at = out->size();
  out->resize(at + picture.size() + kNumberRoom);
  char* const end = PutNumber(out->data() + at, picture, value);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

std::string FormatNumber(std::string_view picture, double value) {
  std::string out;
  AppendNumber(&out, picture, value);
  return out;
}

char* PutFullNumber(char* out, double value) {
  char buffer[400];
  std::size_t digits = 0;
  // Below 2^52 in whole numbers, as PutNumber's quick path; the comparison
  // also sends NaN the long way.
  if (std::fabs(value) < 4503599627370496.0) {
    const std::int64_t whole = RoundedWhole(value);
    if (whole < 0) *out++ = '-';
    const std::uint64_t n = Magnitude(whole);
    digits = static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer);
  } else {
    double whole = std::round(value);  // halves away from zero
    if (std::isnan(whole)) whole = 0;
    if (whole < 0) *out++ = '-';
    digits = WholeDigits(std::fabs(whole), buffer);
  }
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) *out++ = ',';
    *out++ = buffer[i];
  }
  return out;
}

void AppendFullNumber(std::string* out, double value) {
  const std::size_t at = out->size();
  out->resize(at + kFullNumberRoom);
  char* const end = PutFullNumber(out->data() + at, value);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

char* PutTextField(char* out, std::size_t width, std::string_view text) {
  const std::size_t kept = std::min(text.size(), width);
  std::copy_n(text.begin(), kept, out);
  std::memset(out + kept, ' ', width - kept);
  return out + width;
}

void AppendText(std::string* out, std::size_t width, std::string_view text) {
  const std::size_t at = out->size();
  out->resize(at + width);
  PutTextField(out->data() + at, width, text);
}

}  // namespace vantomir
