#include "report/pictures.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vantomir {

namespace {

// "000" to "999", three characters each.
constexpr std::array<char, 3000> kDigitTriples = [] {
  std::array<char, 3000> table{};
  for (int i = 0; i < 1000; ++i) {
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
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Values the quick path of PutNumber leaves: too big for 64 bits, too wide
// for their picture, or pictures wider than the quick path handles.
char* PutNumberInFull(char* out, std::size_t width, bool separators, bool negative, double magnitude) {
  char buffer[400];
  const std::string_view digits(buffer, WholeDigits(magnitude, buffer));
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

}  // namespace

char* PutNumber(char* out, std::string_view picture, double value) {
  const std::size_t width = picture.size();
  const bool separators = !picture.empty() && picture.back() == ',';
  // Halves away from zero; below 2^52 the fraction is exact, above it every
  // double is whole already.
  double whole = value;
  if (std::fabs(value) < 4503599627370496.0) {
    auto truncated = static_cast<std::int64_t>(value);
    const double fraction = value - static_cast<double>(truncated);
    if (fraction >= 0.5) ++truncated;
    if (fraction <= -0.5) --truncated;
    whole = static_cast<double>(truncated);
  }
  if (whole == 0 || std::isnan(whole)) whole = 0;
  const bool negative = whole < 0;
  const double magnitude = std::fabs(whole);
  if (magnitude < 9.2e18 && width <= kQuickWidth) {
    // The usual case: blanks, sign, digits and separators laid out right to
    // left, ending at field[kQuickWidth]; then the field's width of it is
    // copied out in one piece of constant size, which the room allows.
    char field[2 * kQuickWidth];
    std::memset(field, ' ', sizeof field);
    char* const end = field + kQuickWidth;
    char* p = end;
    auto n = static_cast<std::uint64_t>(magnitude);
    if (separators) {
      for (; n >= 1000; n /= 1000) {
        p -= 3;
        std::memcpy(p, &kDigitTriples[(n % 1000) * 3], 3);
        *--p = ',';
      }
    } else {
      for (; n >= 100; n /= 100) {
        p -= 2;
        std::memcpy(p, &kDigitTriples[(n % 100) * 3 + 1], 2);
      }
    }
    do {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    if (negative) *--p = '-';
    const auto needed = static_cast<std::size_t>(end - p);
    if (needed <= width) {
      std::memcpy(out, end - width, kQuickWidth);
      return out + width;
    }
    if (needed <= width + 4) {
      *--p = '%';
      std::memcpy(out, p, kQuickWidth);
      return out + needed + 1;
    }
  }
  return PutNumberInFull(out, width, separators, negative, magnitude);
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

void AppendText(std::string* out, std::size_t width, std::string_view text) {
  if (text.size() >= width) {
    out->append(text.substr(0, width));
  } else {
    out->append(text);
    out->append(width - text.size(), ' ');
  }
}

}  // namespace vantomir
