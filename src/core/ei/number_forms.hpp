// The number forms of the EI document. Every number the document writes goes through one of
// these, so each rounding and integer-or-float rule lives in one place.
#pragma once
#include <cmath>
#include <cstdint>

#include "json/value.hpp"

namespace tessar::ei {

// An unsigned count or sum, unchanged.
json::Value count(std::uint64_t v);
// A signed integer; negative values stay negative.
json::Value signed_int(std::int64_t v);
// A float; NaN and infinities become null.
json::Value float_number(double x);
// Nearest integer, halves away from zero, saturated to the signed 64-bit range; NaN gives 0.
json::Value rounded(double x);
// Milliseconds as seconds with at most three decimals; negative counts are 0. Whole seconds are
// written as integers.
json::Value seconds(std::int64_t ms);
// A sum kept in tenths, written in units.
json::Value tenths(std::uint64_t c);
// Three decimals, halves to even; whole values below 9e15 are written as integers.
json::Value milli(double x);
// A whole value below 9e15 in magnitude as an integer, anything else as the float (null when not
// finite).
json::Value whole_or_float(double x);
// A value held with 32-bit precision, written as the shortest decimal that reads back as that
// 32-bit value (0.1, not 0.10000000149011612).
json::Value single(double x);

// single() as a packed number.
json::Number single_number(double x);

// single_number() of a value already rounded to three decimals (`nearbyint(v * 1000) / 1000`, or
// its negation). Replay tracks hold hundreds of thousands of them, and for nearly all the value
// itself is the answer: below 8192 floats lie less than 0.001 apart, so the float y nearest r lies
// within half that spacing of r, the three-decimal number nearest y is r again, and r is the
// shortest decimal that reads back as y. Whole values (integers) and larger ones take the general
// rule; below 8192 a float is whole exactly when it survives a round trip through an integer.
// Inline: called per coordinate.
inline json::Number single_milli(double r) {
  const float y = float(r);
  if (std::fabs(y) < 8192.0f && float(std::int32_t(y)) != y) return r;
  return single_number(r);
}

}  // namespace tessar::ei
