// Numbers from text: whole text only, in range, finite, any length without a crash.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/parse_number.h"

namespace prairie {
namespace {

// Returns the text of the NumberError that parse throws, or "" if it throws nothing, so a bad
// number that is accepted fails the comparison with its expected message. Other exception types
// pass through and fail the test.
std::string error_of(auto&& parse) {
  try {
    parse();
  } catch (const NumberError& e) {
    return e.what();
  }
  return "";
}

TEST(ParseNumber, WholeNumbersInRangeAreReadAndEverythingElseIsNamedInTheError) {
  EXPECT_EQ(parse_integer<int>("12", "frames"), 12);
  EXPECT_EQ(parse_integer<int>("+3", "frames"), 3);
  EXPECT_EQ(parse_integer<int>("-5", "n", -10, 10), -5);
  EXPECT_EQ(parse_integer<int>("007", "n"), 7);
  EXPECT_EQ(parse_integer<uint64_t>("18446744073709551615", "--seed"), UINT64_MAX);
  // A minus sign is not refused outright for an unsigned type: "-0" is in range, while "-1" below
  // is not.
  EXPECT_EQ(parse_integer<uint64_t>("-0", "--seed"), 0u);
  // The magnitude here is one more than INT64_MAX, so reading the digits as a positive int64_t and
  // then negating would overflow.
  EXPECT_EQ(parse_integer<int64_t>("-9223372036854775808", "n"), INT64_MIN);

  struct Case {
    std::string text;
    int lo, hi;
    std::string message;
  };
  // Bad syntax and values out of range give the same message, built from the bounds passed in.
  // 2147483648 is one past INT32_MAX, so it must be refused and not wrap to a negative int.
  const Case cases[] = {
      {"1.5", 0, 100, "frames: expected a whole number from 0 to 100, got '1.5'"},
      {"-5", 0, 100, "frames: expected a whole number from 0 to 100, got '-5'"},
      {"2147483648", 0, INT32_MAX,
       "frames: expected a whole number from 0 to 2147483647, got '2147483648'"},
      {"1e3", 0, 10000, "frames: expected a whole number from 0 to 10000, got '1e3'"},
      {"", 0, 1, "frames: expected a whole number from 0 to 1, got ''"},
      {" 1", 0, 1, "frames: expected a whole number from 0 to 1, got ' 1'"},
      {"1 ", 0, 1, "frames: expected a whole number from 0 to 1, got '1 '"},
      {"0x10", 0, 100, "frames: expected a whole number from 0 to 100, got '0x10'"},
      {"+", 0, 1, "frames: expected a whole number from 0 to 1, got '+'"},
      {"--1", -5, 1, "frames: expected a whole number from -5 to 1, got '--1'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of([&] { parse_integer<int>(c.text, "frames", c.lo, c.hi); }), c.message)
        << c.text;
  // With no bounds given, the message shows the limits of the type itself.
  EXPECT_EQ(error_of([] { parse_integer<uint64_t>("-1", "--seed"); }),
            "--seed: expected a whole number from 0 to 18446744073709551615, got '-1'");
  // An empty name drops the "name: " prefix. The value is one past UINT64_MAX.
  EXPECT_EQ(error_of([] { parse_integer<uint64_t>("18446744073709551616", ""); }),
            "expected a whole number from 0 to 18446744073709551615, got '18446744073709551616'");
}

TEST(ParseNumber, NumbersAreFiniteAndInRange) {
  EXPECT_DOUBLE_EQ(parse_number("0.5", "s"), 0.5);
  EXPECT_DOUBLE_EQ(parse_number(".5", "s"), 0.5);
  EXPECT_DOUBLE_EQ(parse_number("5.", "s"), 5.0);
  EXPECT_DOUBLE_EQ(parse_number("+2e3", "s"), 2000.0);
  EXPECT_DOUBLE_EQ(parse_number("-1E-3", "s"), -0.001);

  struct Case {
    std::string text;
    std::string message;
  };
  // 1e19 is a finite double above the upper bound, while 1e400 does not fit a double at all; both
  // are reported alike.
  const Case cases[] = {
      {"nan", "--seconds: expected a number from 0 to 86400, got 'nan'"},
      {"inf", "--seconds: expected a number from 0 to 86400, got 'inf'"},
      {"-inf", "--seconds: expected a number from 0 to 86400, got '-inf'"},
      {"1e19", "--seconds: expected a number from 0 to 86400, got '1e19'"},
      {"1e400", "--seconds: expected a number from 0 to 86400, got '1e400'"},
      {"-1", "--seconds: expected a number from 0 to 86400, got '-1'"},
      {"1e", "--seconds: expected a number from 0 to 86400, got '1e'"},
      {".", "--seconds: expected a number from 0 to 86400, got '.'"},
      {"1.2.3", "--seconds: expected a number from 0 to 86400, got '1.2.3'"},
      {"0x1p3", "--seconds: expected a number from 0 to 86400, got '0x1p3'"},
      {"1,5", "--seconds: expected a number from 0 to 86400, got '1,5'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of([&] { parse_number(c.text, "--seconds", 0, 86400); }), c.message) << c.text;
  // Without bounds the message names no range, yet a value too large for a double is still
  // refused.
  EXPECT_EQ(error_of([] { parse_number("1e400", "x"); }), "x: expected a number, got '1e400'");
  // This lies below the smallest denormal double, about 4.9e-324, and is refused instead of being
  // read as 0.
  EXPECT_EQ(error_of([] { parse_number("1e-400", "x"); }), "x: expected a number, got '1e-400'");
}

TEST(ParseNumber, HugeTokensAreRefusedWithAShortQuote) {
  std::string digits(50000, '7');
  std::string message = error_of([&] { parse_integer<int64_t>(digits, "frames"); });
  // The quote keeps the start of the token and adds its full length, so the message stays under
  // 200 characters for a token of 50000.
  EXPECT_NE(message.find("got '7777777777"), std::string::npos) << message;
  EXPECT_NE(message.find("...' (50000 characters)"), std::string::npos) << message;
  EXPECT_LT(message.size(), 200u);
  EXPECT_NE(error_of([&] { parse_number(digits, "advance"); }), "");
  // Length alone is no reason to refuse: the same digits fail above because the value exceeds the
  // largest double, but after "0." they round to an ordinary fraction.
  EXPECT_DOUBLE_EQ(parse_number("0." + digits, "x"), 0.7777777777777778);
  EXPECT_FALSE(looks_like_number(std::string(100000, '.')));
}

}  // namespace
}  // namespace prairie
