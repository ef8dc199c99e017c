#include "report/pictures.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vantomir {

namespace {

// The decimal digits of a whole number held in a double, exactly, into
// `buffer` (at least 400 characters); returns their count. Only values
// that the quick path of AppendNumber does not lay out come here.
std::size_t WholeDigits(double whole, char* buffer) {
  auto result = std::to_chars(buffer, buffer + 400, whole, std::chars_format::fixed, 0);
  return static_cast<std::size_t>(result.ptr - buffer);
}

// "%", the sign place, `keep` significant digits rounded halves away from
// zero, "E" and a signed two-digit exponent.
std::string ExponentForm(std::string_view digits, bool negative, std::size_t keep) {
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
  std::string out = "%";
  out.push_back(negative ? '-' : ' ');
  out += mantissa;
  out.push_back('E');
  out.push_back(exponent < 0 ? '-' : '+');
  int magnitude = std::abs(exponent);
  if (magnitude < 10) out.push_back('0');
  out += std::to_string(magnitude);
  return out;
}

}  // namespace

void AppendNumber(std::string* out, std::string_view picture, double value) {
  const std::size_t width = picture.size();
  const bool separators = !picture.empty() && picture.back() == ',';
  double whole = std::round(value);  // halves away from zero
  if (whole == 0 || std::isnan(whole)) whole = 0;
  const bool negative = whole < 0;
  const double magnitude = std::fabs(whole);
  if (magnitude < 9.2e18) {
    // The usual case: digits, separators and sign laid out right to left.
    char body[40];
    char* const end = body + sizeof body;
    char* p = end;
    auto n = static_cast<std::uint64_t>(magnitude);
    int digits = 0;
    do {
      if (separators && digits > 0 && digits % 3 == 0) *--p = ',';
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
      ++digits;
    } while (n != 0);
    if (negative) *--p = '-';
    const auto needed = static_cast<std::size_t>(end - p);
    if (needed <= width) {
      out->append(width - needed, ' ');
      out->append(p, needed);
      return;
    }
    if (needed <= width + 4) {
      out->push_back('%');
      out->append(p, needed);
      return;
    }
  }
  char buffer[400];
  const std::string_view digits(buffer, WholeDigits(magnitude, buffer));
  const std::size_t groups = separators ? (digits.size() - 1) / 3 : 0;
  const std::size_t needed = digits.size() + groups + (negative ? 1 : 0);
  if (needed > width + 4) {
    *out += ExponentForm(digits, negative, width - 1);
    return;
  }
  if (needed <= width) {
    out->append(width - needed, ' ');
  } else {
    out->push_back('%');
  }
  if (negative) out->push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (separators && i > 0 && (digits.size() - i) % 3 == 0) out->push_back(',');
    out->push_back(digits[i]);
  }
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
