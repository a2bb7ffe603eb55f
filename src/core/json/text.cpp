/*
 * Writes a json::Value as compact JSON by visiting its variant and recursing into arrays and
 * objects. Packed forms (UIntArray, UIntRuns, NumberRows, NumberArray) come out as the same text a
 * plain array of their elements would give, and Generated arrays are produced element by element.
 * Numbers go through std::to_chars, so the output does not depend on locale. Doubles are
 * rearranged from to_chars' scientific form into Python's layout, and non-finite ones become null.
 * Strings escape only the quote, the backslash and control characters.
 */
#include "json/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tessar::json {

namespace {

template <class Int>
void append_integer(Int v, std::string& out) {
  // 24 bytes hold the 20 digits of the largest uint64, or the sign and 19 digits of the smallest
  // int64.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Python writes the shortest digits that read back to the same double, in positional notation
// for decimal exponents -4..15 and in scientific notation (at least two exponent digits) beyond.
void append_double(double x, std::string& out) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  char buf[32];
  // Scientific form without a precision gives the shortest round-trip digits as d.ddde±XX; the
  // sign, the digits without the point, and the exponent are then taken apart.
  const char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
  const char* p = buf;
  if (*p == '-') out += *p++;
  std::string digits;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = std::atoi(std::string(p + 1, end).c_str());
  const int n = int(digits.size());
  // Example: 1e16 has digits "1" and exponent 16, giving "1e+16"; 1.5e-7 gives "1.5e-07".
  if (exponent >= 16 || exponent < -4) {
    out += digits[0];
    if (n > 1) out.append(".").append(digits, 1);
    out += exponent < 0 ? "e-" : "e+";
    const int e = std::abs(exponent);
    if (e < 10) out += '0';
    append_integer(e, out);
  } else if (exponent < 0) {
    // Example: 0.00123 has digits "123" and exponent -3, giving "0.", two zeros, then "123".
    out.append("0.").append(std::size_t(-exponent - 1), '0').append(digits);
  } else if (n > exponent + 1) {
    // Example: 123.45 has digits "12345" and exponent 2, split after the first three digits.
    out.append(digits, 0, std::size_t(exponent + 1)).append(".").append(digits, std::size_t(exponent + 1));
  } else {
    // Example: 100.0 has digits "1" and exponent 2, giving "1", two zeros and ".0"; zero comes out
    // as "0.0".
    out.append(digits).append(std::size_t(exponent + 1 - n), '0').append(".0");
  }
}

void append_string(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out.append("\\u00").append(1, kHex[c >> 4]).append(1, kHex[c & 0xF]);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_number(const Number& n, std::string& out) {
  switch (n.kind) {
    case Number::Kind::null: out += "null"; break;
    case Number::Kind::integer: append_integer(n.i, out); break;
    case Number::Kind::uinteger: append_integer(n.u, out); break;
    case Number::Kind::real: append_double(n.d, out); break;
  }
}

template <class List, class Each>
void append_list(const List& items, std::string& out, Each&& each) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    each(item);
  }
  out += ']';
}

}  // namespace

void append_json_text(const Value& value, std::string& out) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Null>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
          append_integer(v, out);
        } else if constexpr (std::is_same_v<T, double>) {
          append_double(v, out);
        } else if constexpr (std::is_same_v<T, std::string>) {
          append_string(v, out);
        } else if constexpr (std::is_same_v<T, Array>) {
          append_list(v, out, [&](const Value& item) { append_json_text(item, out); });
        } else if constexpr (std::is_same_v<T, UIntArray>) {
          append_list(v.items, out, [&](std::uint64_t item) { append_integer(item, out); });
        } else if constexpr (std::is_same_v<T, UIntRuns>) {
          out += '[';
          bool first = true;
          // Each (value, count) run is written count times: {(3,2),(0,1)} gives [3,3,0], and a run
          // with count zero writes nothing.
          for (const auto& [item, count] : v.runs) {
            for (std::uint64_t k = 0; k < count; ++k) {
              if (!first) out += ',';
              first = false;
              append_integer(item, out);
            }
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, NumberRows>) {
          out += '[';
          // Rows are counted by integer division: 5 items of width 2 give 2 rows, and width 0
          // gives none.
          const std::size_t rows = v.width == 0 ? 0 : v.items.size() / v.width;
          for (std::size_t row = 0; row < rows; ++row) {
            if (row > 0) out += ',';
            out += '[';
            for (std::size_t k = 0; k < v.width; ++k) {
              if (k > 0) out += ',';
              append_number(v.items[row * v.width + k], out);
            }
            out += ']';
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, NumberArray>) {
          append_list(v.items, out, [&](const Number& item) { append_number(item, out); });
        } else if constexpr (std::is_same_v<T, Generated>) {
          // Each element is made, written and dropped in turn.
          out += '[';
          for (std::size_t i = 0; i < v.size; ++i) {
            if (i > 0) out += ',';
            append_json_text(v.element(i), out);
          }
          out += ']';
        } else {
          static_assert(std::is_same_v<T, Object>);
          out += '{';
          bool first = true;
          // entries() sorts first and keeps one entry per key, so keys come out in ascending byte
          // order.
          for (const auto& [key, item] : v.entries()) {
            if (!first) out += ',';
            first = false;
            append_string(key.view(), out);
            out += ':';
            append_json_text(item, out);
          }
          out += '}';
        }
      },
      value.v);
}

}  // namespace tessar::json
