/*
 * Reads numbers in two steps: the looks_like functions check the shape of the whole text, then
 * std::from_chars converts it. The shape check is needed because from_chars stops quietly at the
 * first character it cannot use and, for doubles, accepts nan and inf. The scan functions return
 * nothing on failure and use out_of_range to tell a well-formed value the type cannot hold from
 * bad text; parse_number adds the caller's bounds and throws.
 */
#include "parse_number.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace prairie {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the run of digits at the start of s.
size_t digits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && is_digit(s[n])) ++n;
  return n;
}

// Drops one sign at most, so in +-5 the minus remains and fails the digit check.
std::string_view without_sign(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return s;
}

std::string shortest(double d) {
  return fmt::format("{}", d);
}

}  // namespace

bool looks_like_integer(std::string_view text) {
  std::string_view s = without_sign(text);
  return !s.empty() && digits(s) == s.size();
}

bool looks_like_number(std::string_view text) {
  std::string_view s = without_sign(text);
  size_t whole = digits(s);
  s.remove_prefix(whole);
  size_t fraction = 0;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    fraction = digits(s);
    s.remove_prefix(fraction);
  }
  // Either side of the point may be missing but not both: 5. and .5 pass, a lone point does not.
  if (whole == 0 && fraction == 0) return false;
  if (!s.empty() && (s[0] == 'e' || s[0] == 'E')) {
    s = without_sign(s.substr(1));
    size_t exponent = digits(s);
    // An e needs digits after it: 1e-3 passes, 1e and 1e+ fail.
    if (exponent == 0) return false;
    s.remove_prefix(exponent);
  }
  return s.empty();
}

namespace {

// The whole of s as a T, or nothing; a value past T's range also sets *out_of_range.
template <typename T>
std::optional<T> whole_from_chars(std::string_view s, bool* out_of_range) {
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    if (out_of_range) *out_of_range = true;
    return std::nullopt;
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int64_t> scan_int64(std::string_view text, bool* out_of_range) {
  if (out_of_range) *out_of_range = false;
  if (!looks_like_integer(text)) return std::nullopt;
  // from_chars rejects a leading plus. text[0] exists because the shape check refuses empty text.
  std::string_view s = text[0] == '+' ? text.substr(1) : text;
  return whole_from_chars<int64_t>(s, out_of_range);
}

std::optional<uint64_t> scan_uint64(std::string_view text, bool* out_of_range) {
  if (out_of_range) *out_of_range = false;
  if (!looks_like_integer(text)) return std::nullopt;
  // from_chars takes no minus for an unsigned type, so the sign is settled here: -5 is out of
  // range, not malformed.
  if (text[0] == '-') {
    // "-0" is zero; any other negative number is below the range.
    if (without_sign(text).find_first_not_of('0') == std::string_view::npos) return 0;
    if (out_of_range) *out_of_range = true;
    return std::nullopt;
  }
  std::string_view s = text[0] == '+' ? text.substr(1) : text;
  return whole_from_chars<uint64_t>(s, out_of_range);
}

std::optional<double> scan_double(std::string_view text, bool* out_of_range) {
  if (out_of_range) *out_of_range = false;
  if (!looks_like_number(text)) return std::nullopt;
  std::string_view s = text[0] == '+' ? text.substr(1) : text;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Overflow, and underflow of a non-zero value to nothing, are both out of range.
  if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && !std::isfinite(v))) {
    if (out_of_range) *out_of_range = true;
    return std::nullopt;
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string quote_for_message(std::string_view text) {
  constexpr size_t kShown = 40;
  if (text.size() <= kShown) return fmt::format("'{}'", text);
  // A text of 45 characters comes out as its first 40, three dots and the count 45.
  return fmt::format("'{}...' ({} characters)", text.substr(0, kShown), text.size());
}

namespace detail {
void throw_number_error(std::string_view text, std::string_view where, bool whole,
                        const std::string& lo, const std::string& hi) {
  // An empty lo drops the range from the message, whatever hi holds.
  std::string range = lo.empty() ? "" : fmt::format(" from {} to {}", lo, hi);
  throw NumberError(fmt::format("{}{}expected a {}{}, got {}", where, where.empty() ? "" : ": ",
                                whole ? "whole number" : "number", range, quote_for_message(text)));
}
}  // namespace detail

double parse_number(std::string_view text, std::string_view where, double lo, double hi) {
  auto v = scan_double(text);
  // Both bounds are inclusive. Bad text and a value outside them end in the same error.
  if (v && *v >= lo && *v <= hi) return *v;
  // The range is left out only when both bounds are the defaults; setting one prints both.
  bool unbounded =
      lo == -std::numeric_limits<double>::max() && hi == std::numeric_limits<double>::max();
  detail::throw_number_error(text, where, false, unbounded ? "" : shortest(lo),
                             unbounded ? "" : shortest(hi));
}

}  // namespace prairie
