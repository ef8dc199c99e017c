// The program's number conversions. Tallies are single-precision values;
// conversions to whole numbers round halves to even; a value that does not
// fit its target is an overflow (code 6).
#pragma once

#include <cmath>
#include <cstdint>

namespace vantomir {

// True when the value rounds to a finite single-precision value.
inline bool FitsSingle(double value) { return std::isfinite(value) && std::isfinite(static_cast<float>(value)); }

[[noreturn]] void FailOverflow();

// Rounds to single precision; an infinite, NaN or too large value fails.
inline float ToSingle(double value) {
  if (!FitsSingle(value)) FailOverflow();
  return static_cast<float>(value);
}

// Adds in double precision and stores the sum rounded to single precision.
inline void AddToSingle(float& cell, double amount) { cell = ToSingle(static_cast<double>(cell) + amount); }

// Nearest whole number, an exact half to the even one.
inline double RoundHalfEven(double value) { return std::nearbyint(value); }

// Rounds halves to even and stores as int16; out of range fails.
std::int16_t ToInt16(double value);

// Rounds halves to even and clamps to the int16 range (NaN gives 0).
std::int16_t SaturateInt16(double value);

}  // namespace vantomir
