// Conversion error texts that do not need R to be computed: value rendering
// and type names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/fixed/error_text.h"

namespace morvi::host {
namespace {

// Plain decimals cover magnitudes from 0.0001 up to just under 1e16, and a whole number there
// keeps a trailing ".0"; beyond either end the text turns to an exponent with no plus sign and no
// added ".0".
TEST(RenderValue, ShortestDigitsInTheirLayout) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  // 9999999999999998.0 is the largest double below 1e16, so it and the 1e16 case pin both sides of
  // the switch.
  const Case cases[] = {
      {3.0, "3.0"},           {2.5, "2.5"},
      {-2.5, "-2.5"},         {1e10, "10000000000.0"},
      {-1e10, "-10000000000.0"}, {0.0001, "0.0001"},
      {0.1, "0.1"},           {2147483647.5, "2147483647.5"},
      {123.456, "123.456"},   {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},         {3e20, "3e20"},
      {1.5e-5, "1.5e-5"},     {-1.25e300, "-1.25e300"},
      {5e-324, "5e-324"},     {inf, "inf"},
      {-inf, "-inf"},         {std::nan(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_value({c.value, std::nullopt}), c.text);
}

TEST(RenderValue, ClassSuffixQuotesNames) {
  EXPECT_EQ(render_value({2.5, std::vector<std::string>{"%d"}}), "2.5.set_class([\"%d\"])");
  EXPECT_EQ(render_value({1.5, std::vector<std::string>{"POSIXct", "POSIXt"}}),
            "1.5.set_class([\"POSIXct\", \"POSIXt\"])");
  // The class name is a"b\c; its quote and its backslash each gain one backslash.
  EXPECT_EQ(render_value({1.5, std::vector<std::string>{"a\"b\\c"}}),
            "1.5.set_class([\"a\\\"b\\\\c\"])");
  // An empty class vector still gets a suffix; only nullopt, as in the cases above, leaves it out.
  EXPECT_EQ(render_value({1.5, std::vector<std::string>{}}), "1.5.set_class([])");
}

// Codes follow R's SEXPTYPE numbering, which leaves 11 and 12 unassigned; negative and too large
// codes must also give "Unknown".
TEST(TypeName, CoversEveryCode) {
  EXPECT_EQ(type_name(0), "Null");
  EXPECT_EQ(type_name(9), "Rstr");
  EXPECT_EQ(type_name(10), "Logicals");
  EXPECT_EQ(type_name(11), "Unknown");
  EXPECT_EQ(type_name(12), "Unknown");
  EXPECT_EQ(type_name(13), "Integers");
  EXPECT_EQ(type_name(19), "List");
  EXPECT_EQ(type_name(25), "S4");
  EXPECT_EQ(type_name(26), "Unknown");
  EXPECT_EQ(type_name(99), "Unknown");
  EXPECT_EQ(type_name(-1), "Unknown");
}

TEST(ErrorText, WholeNumberText) {
  // 1e10 exceeds the 32-bit integer maximum, 2147483647; the empty class braces mean nullopt, so
  // no suffix follows.
  RoutineError error{ErrorKind::ExpectedWholeNumber, 14, WholeNumberFailure::Overflow, {1e10, {}}};
  EXPECT_EQ(error_text(error),
            "Failed to convert a float to a whole number: overflow. Actual value received: "
            "10000000000.0");
  EXPECT_EQ(error_text({ErrorKind::ExpectedScalar, 14, {}, {}}), "Expected Scalar, got Doubles");
  EXPECT_EQ(error_text({ErrorKind::ExpectedLogical, 0, {}, {}}), "Expected Logicals got Null");
}

}  // namespace
}  // namespace morvi::host
