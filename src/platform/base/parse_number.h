#pragma once
// Numbers from text a person wrote (a flag, a script line): the whole text must be the number
// and the number must lie in the range the caller gives, so `--seed 1e20`, `frames 1.5` or
// `--seconds nan` is an error naming the value and where it came from, never a wrapped,
// truncated or endless number. The scanners are loops (no regular expressions), so a token of
// any length is safe.
//
//   int frames = parse_integer<int>(text, "frames", 0, 10'000'000);
//   double s = parse_number(text, "--seconds", 0, 86'400);
//
// Both throw NumberError: "WHERE: expected a whole number from 0 to 10000000, got '1.5'".
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace prairie {

class NumberError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whole numbers: an optional sign, then decimal digits ("12", "-5", "+3"); no spaces, no
// fraction, no exponent.
std::optional<int64_t> scan_int64(std::string_view text, bool* out_of_range = nullptr);
std::optional<uint64_t> scan_uint64(std::string_view text, bool* out_of_range = nullptr);
// Numbers: an optional sign, digits with an optional fraction (or a fraction alone: ".5") and
// an optional exponent ("1e-3"). Finite only: nan, inf and overflowing values are refused.
std::optional<double> scan_double(std::string_view text, bool* out_of_range = nullptr);

// True when the text is one of the forms above (whatever its size).
bool looks_like_integer(std::string_view text);
bool looks_like_number(std::string_view text);

// The text as messages quote it: 'TEXT', cut to its first characters when long.
std::string quote_for_message(std::string_view text);

namespace detail {
[[noreturn]] void throw_number_error(std::string_view text, std::string_view where, bool whole,
                                     const std::string& lo, const std::string& hi);
}

template <std::integral T>
T parse_integer(std::string_view text, std::string_view where, T lo = std::numeric_limits<T>::min(),
                T hi = std::numeric_limits<T>::max()) {
  if constexpr (std::is_signed_v<T>) {
    auto v = scan_int64(text);
    if (v && *v >= lo && *v <= hi) return static_cast<T>(*v);
  } else {
    auto v = scan_uint64(text);
    if (v && *v >= lo && *v <= hi) return static_cast<T>(*v);
  }
  detail::throw_number_error(text, where, true, std::to_string(lo), std::to_string(hi));
}

double parse_number(std::string_view text, std::string_view where,
                    double lo = -std::numeric_limits<double>::max(),
                    double hi = std::numeric_limits<double>::max());

}  // namespace prairie
