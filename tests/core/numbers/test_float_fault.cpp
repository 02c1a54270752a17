/*
 * Tests the checked long double operations, which raise a FloatFault with a fixed message where
 * plain arithmetic would give an infinity, a NaN or an integer out of range, and otherwise return
 * the ordinary result. Faulting inputs are gathered in one table; the other tests try accepted
 * values, some of them right at the limits.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "float_fault.h"

namespace graph3d {
namespace {

struct FaultCase {
  std::string name;
  std::function<void()> operation;
  std::string text;
};

TEST(FloatFault, EachCheckRaisesItsText) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // 0/0 is an invalid operation, not a division by zero, and a negative radicand faults even when
  // it is tiny. The finite store cases need a long double with a wider range than double.
  const FaultCase cases[] = {
      {"1/0", [] { CheckedDivide(1.0L, 0.0L); }, "Floating point division by zero"},
      {"-1/0", [] { CheckedDivide(-1.0L, 0.0L); }, "Floating point division by zero"},
      {"0/0", [] { CheckedDivide(0.0L, 0.0L); }, "Invalid floating point operation"},
      {"sqrt(-tiny)", [] { CheckedSqrt(-1e-300L); }, "Invalid floating point operation"},
      {"store 1e309", [] { StoreDouble(1e309L); }, "Floating point overflow"},
      {"store -1e4000", [] { StoreDouble(-1e4000L); }, "Floating point overflow"},
      {"store nan", [nan] { StoreDouble(nan); }, "Invalid floating point operation"},
      {"round 2^31", [] { RoundToInt32(2147483648.0L); }, "Invalid floating point operation"},
      {"round -2^31-1", [] { RoundToInt32(-2147483649.0L); }, "Invalid floating point operation"},
      {"round nan", [nan] { RoundToInt32(nan); }, "Invalid floating point operation"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      // Reached only if nothing was thrown; the failure is recorded and the loop goes on.
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.text);
    }
  }
}

TEST(FloatFault, InRangeValuesPassUnchanged) {
  EXPECT_EQ(CheckedDivide(1.0L, 4.0L), 0.25L);
  EXPECT_EQ(CheckedSqrt(0.0L), 0.0L);
  EXPECT_EQ(StoreDouble(static_cast<long double>(DBL_MAX)), DBL_MAX);
  // Just below the halfway point to 2^1024 still rounds to DBL_MAX.
  EXPECT_EQ(StoreDouble(std::nextafter(0x1.fffffffffffff8p+1023L, 0.0L)), DBL_MAX);
  EXPECT_EQ(StoreDouble(1e-4000L), 0.0);  // underflow passes silently
  EXPECT_EQ(StoreDouble(0.1L), 0.1);
}

TEST(FloatFault, RoundToInt32TiesToEven) {
  // Ties go to the even neighbour: 2.5 to 2, 187.5 to 188. The range applies to the rounded value,
  // so 2147483647.4 passes as 2147483647.
  const struct {
    long double x;
    std::int32_t rounded;
  } cases[] = {{0.5L, 0},
               {1.5L, 2},
               {2.5L, 2},
               {-0.5L, 0},
               {-1.5L, -2},
               {187.5L, 188},
               {-0.5259039L, -1},
               {2147483647.4L, 2147483647},
               {-2147483648.0L, -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    EXPECT_EQ(RoundToInt32(c.x), c.rounded);
  }
}

}  // namespace
}  // namespace graph3d
