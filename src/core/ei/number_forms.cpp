#include "ei/number_forms.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tessar::ei {

namespace {

constexpr double kExactIntegerLimit = 9e15;  // below 2^53: every whole double here is exact

json::Number integer_number(std::int64_t v) { return v < 0 ? json::Number(v) : json::Number(std::uint64_t(v)); }

json::Value value_of(const json::Number& n) {
  switch (n.kind) {
    case json::Number::Kind::integer: return n.i;
    case json::Number::Kind::uinteger: return n.u;
    case json::Number::Kind::real: return n.d;
    default: return {};
  }
}

json::Value integer(std::int64_t v) { return value_of(integer_number(v)); }

// Three decimals with halves to even; nearbyint follows the default rounding mode, which is that.
double round_milli(double x) { return std::nearbyint(x * 1000.0) / 1000.0; }

}  // namespace

json::Value count(std::uint64_t v) { return v; }

json::Value signed_int(std::int64_t v) { return integer(v); }

json::Value float_number(double x) { return std::isfinite(x) ? json::Value(x) : json::Value(); }

json::Value rounded(double x) {
  if (std::isnan(x)) return integer(0);
  const double r = std::round(x);
  // 2^63 is exactly representable; anything at or above it saturates.
  if (r >= 9223372036854775808.0) return integer(std::numeric_limits<std::int64_t>::max());
  if (r < -9223372036854775808.0) return integer(std::numeric_limits<std::int64_t>::min());
  return integer(std::int64_t(r));
}

json::Value seconds(std::int64_t ms) {
  const double v = round_milli(double(ms < 0 ? 0 : ms) / 1000.0);
  return v == std::trunc(v) ? integer(std::int64_t(v)) : json::Value(v);  // v is below 2^63 / 1000
}

json::Value tenths(std::uint64_t c) { return whole_or_float(double(c) / 10.0); }

json::Value milli(double x) { return whole_or_float(round_milli(x)); }

json::Value whole_or_float(double x) {
  if (std::isfinite(x) && std::fabs(x) < kExactIntegerLimit && x == std::trunc(x)) return integer(std::int64_t(x));
  return float_number(x);
}

namespace {

// The shortest decimal of a 32-bit value when it has at most three decimals: the nearest number
// of k decimals (y * 10^k is exact in a double, and N / 10^k is the double nearest that decimal)
// for the smallest k whose number reads back as y. Replay coordinates are rounded to three
// decimals, so this spares the text round trip for nearly all of them.
std::optional<double> short_decimal(float y) {
  // Below 8192 in magnitude floats lie less than 0.001 apart, so at most one number of three
  // decimals reads back as y, and a shorter one that does is that same number (the same double):
  // one rounding answers for every k.
  if (std::fabs(y) < 8192.0f) {
    const double candidate = std::nearbyint(double(y) * 1000.0) / 1000.0;
    if (float(candidate) == y) return candidate;
    return std::nullopt;
  }
  double scale = 1.0;
  for (int k = 1; k <= 3; ++k) {
    scale *= 10.0;
    const double candidate = std::nearbyint(double(y) * scale) / scale;
    if (float(candidate) == y) return candidate;
  }
  return std::nullopt;
}

}  // namespace

json::Number single_number(double x) {
  const float y = float(x);
  if (!std::isfinite(y)) return {};
  if (std::fabs(y) < 9e18f && y == std::trunc(y)) return integer_number(std::int64_t(y));
  if (const auto d = short_decimal(y)) return *d;
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, y);  // shortest round-trip form
  double back = 0.0;
  const auto read = std::from_chars(text, written.ptr, back);
  if (written.ec != std::errc() || read.ec != std::errc() || read.ptr != written.ptr) {
    throw std::logic_error("f32 decimal re-parses as f64");
  }
  return back;
}

json::Value single(double x) { return value_of(single_number(x)); }

}  // namespace tessar::ei
