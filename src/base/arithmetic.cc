#include "base/arithmetic.h"

#include "base/failure.h"

namespace vantomir {

void FailOverflow() { throw Failure{kOverflow, "a value too large for single precision"}; }

std::int16_t ToInt16(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) throw Failure{kOverflow, "a value too large for a 16-bit field"};
  return static_cast<std::int16_t>(r);
}

std::int16_t SaturateInt16(double value) {
  double r = RoundHalfEven(value);
  if (std::isnan(r)) return 0;
  if (r < -32768.0) return -32768;
  if (r > 32767.0) return 32767;
  return static_cast<std::int16_t>(r);
}

}  // namespace vantomir
