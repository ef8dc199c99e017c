#include "report/pictures.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vantomir {

namespace {

// The decimal digits of a whole number held in a double, exactly.
std::string WholeDigits(double whole) {
  if (whole < 9.2e18) {
    // Every count the report shows in practice: plain integer digits.
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    auto n = static_cast<std::uint64_t>(whole);
    do {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    return std::string(p, end);
  }
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

std::string WithSeparators(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// "%", the sign place, `keep` significant digits rounded halves away from
// zero, "E" and a signed two-digit exponent.
std::string ExponentForm(const std::string& digits, bool negative, std::size_t keep) {
  std::string mantissa = digits.substr(0, keep);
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
  std::string digits = WholeDigits(std::fabs(whole));
  std::string body = separators ? WithSeparators(digits) : digits;
  if (negative) body.insert(body.begin(), '-');
  if (body.size() <= width) {
    out->append(width - body.size(), ' ');
    *out += body;
  } else if (body.size() - width <= 4) {
    out->push_back('%');
    *out += body;
  } else {
    *out += ExponentForm(digits, negative, width - 1);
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
