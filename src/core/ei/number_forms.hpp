// The number forms of the EI document. Every number the document writes goes through one of
// these, so each rounding and integer-or-float rule lives in one place.
#pragma once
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

// single() over a sequence whose values often repeat the one before (the coordinates of an actor
// standing still), as packed numbers: a repeat is not worked out again.
class SingleSequence {
 public:
  json::Number operator()(double x);

 private:
  bool any_ = false;
  std::uint64_t last_bits_ = 0;
  json::Number last_;
};

}  // namespace tessar::ei
