// Numbers from scripts and scene events into typed fields and operation arguments: a value
// that does not fit (1e308 for an int, a fraction for a whole number, 2^32 for an int) is
// refused, never wrapped, truncated or converted with undefined behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Sends script values through number_as, then through the two routes that set typed data:
// set_field and call_op. A value that does not fit comes back from number_as as nullopt, from
// set_field as false, and from call_op as an out_of_range exception. In the refused cases the
// target field must keep its old value.
TEST(NumberRange, ValuesConvertOnlyWhenTheyFit) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Value v;
    std::optional<int> as_int;
    std::optional<unsigned> as_unsigned;
    std::optional<float> as_float;
  };
  // For float, the range decides and not the precision: 4294967295 is accepted although it rounds
  // to 4294967296, while -1e39 lies beyond the largest float. Infinity and NaN are refused even
  // there. An empty value counts as 0, true as 1, and text is read as a number first, so "1e20"
  // fits a float but neither integer type.
  const Case cases[] = {
      {Value(int64_t{5}), 5, 5u, 5.0f},
      {Value(-3.0), -3, std::nullopt, -3.0f},
      {Value(int64_t{4294967296}), std::nullopt, std::nullopt, 4294967296.0f},
      {Value(int64_t{4294967295}), std::nullopt, 4294967295u, 4294967295.0f},
      {Value(int64_t{-2147483648}), -2147483648, std::nullopt, -2147483648.0f},
      {Value(2147483648.0), std::nullopt, 2147483648u, 2147483648.0f},
      {Value(0.5), std::nullopt, std::nullopt, 0.5f},
      {Value(1e308), std::nullopt, std::nullopt, std::nullopt},
      {Value(-1e39), std::nullopt, std::nullopt, std::nullopt},
      {Value(inf), std::nullopt, std::nullopt, std::nullopt},
      {Value(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
      {Value(true), 1, 1u, 1.0f},
      {Value(), 0, 0u, 0.0f},
      {Value("12"), 12, 12u, 12.0f},
      {Value("1e20"), std::nullopt, std::nullopt, 1e20f},
      {Value("x"), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v.describe());
    EXPECT_EQ(number_as<int>(c.v), c.as_int);
    EXPECT_EQ(number_as<unsigned>(c.v), c.as_unsigned);
    EXPECT_EQ(number_as<float>(c.v), c.as_float);
  }
  // The limits of int64_t are about ±9.22e18. 9.3e18 is just past the top, while -2^63 is exactly
  // the lowest value and must be accepted.
  EXPECT_EQ(number_as<int64_t>(Value(9.3e18)), std::nullopt);
  EXPECT_EQ(number_as<int64_t>(Value(-0x1p63)), std::numeric_limits<int64_t>::min());
}

TEST(NumberRange, FieldsAndArgumentsRefuseWhatDoesNotFit) {
  Engine e(bare_options());
  auto* r = e.create_object("R")->add_component<Recorder>();
  // Too large, 2^32 + 1, and a fraction. Wrapped or truncated, the last two would both become 1,
  // which the checks for 0 would catch.
  for (const Value& v : {Value(1e308), Value(int64_t{4294967297}), Value(1.5)}) {
    SCOPED_TRACE(v.describe());
    EXPECT_FALSE(set_field(*r, "fired", v));
    EXPECT_EQ(r->fired, 0);
    try {
      call_op(*r, "FireWith", v);
      FAIL() << "called";
    } catch (const std::out_of_range& err) {
      EXPECT_NE(std::string(err.what()).find("not a whole number from -2147483648 to 2147483647"),
                std::string::npos)
          << err.what();
    }
    EXPECT_EQ(r->fired, 0);
  }
  // A double holding a whole number is accepted for an int field.
  EXPECT_TRUE(set_field(*r, "fired", Value(7.0)));
  EXPECT_EQ(r->fired, 7);
  call_op(*r, "FireWith", Value(int64_t{2}));
  // FireWith adds its argument to the field: 7 + 2 = 9.
  EXPECT_EQ(r->fired, 9);
}

}  // namespace
}  // namespace prairie::testing
