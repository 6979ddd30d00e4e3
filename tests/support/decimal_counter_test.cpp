/*
 * Checks a counter that keeps its decimal digits up to date as it counts, with IntToText as the
 * reference. The parametrised test makes one step from chosen starts, the next makes many steps in
 * a row, and the last takes different numbers of digits from one count.
 */
#include "support/decimal_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/text_utilities.h"

namespace descfix {
namespace {

std::string Chars(const Text& text) {
  return std::string(text.View());
}

// changed counts the digits of the new number that differ, a new leading digit included: 99 to 100
// changes 3, but 109 to 110 only 2.
struct StepCase {
  std::uint32_t start;
  std::uint32_t after;
  std::size_t changed;
};

class DecimalCounterStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(DecimalCounterStepTest, KeepsTheDigitsOfTheCountAndSaysHowManyChanged) {
  const StepCase c = GetParam();
  DecimalCounter counter(c.start);
  // Must come first, since the checks below look at the count after the step.
  EXPECT_EQ(counter.Increment(), c.changed) << c.start;
  EXPECT_EQ(counter.Value(), c.after) << c.start;
  // Ten digits hold the largest 32-bit count, so this asks for the whole number.
  EXPECT_EQ(Chars(counter.LastDigits(10)), Chars(IntToText(c.after))) << c.start;
  EXPECT_EQ(counter.DigitCount(), IntToText(c.after).Length()) << c.start;
}

INSTANTIATE_TEST_SUITE_P(Steps, DecimalCounterStepTest,
                         ::testing::Values(StepCase{0, 1, 1}, StepCase{1, 2, 1}, StepCase{8, 9, 1},
                                           StepCase{9, 10, 2}, StepCase{19, 20, 2},
                                           StepCase{99, 100, 3}, StepCase{109, 110, 2},
                                           StepCase{1'099'999, 1'100'000, 6},
                                           StepCase{999'999'999, 1'000'000'000, 10},
                                           StepCase{4'294'967'294, 4'294'967'295, 1},
                                           // Past the largest count, as the count itself does.
                                           StepCase{4'294'967'295, 0, 1}));

TEST(DecimalCounterTest, CountsInStepWithTheConversionOverManySteps) {
  DecimalCounter counter;
  // Going past 99'999 takes in a carry that adds a sixth digit.
  for (std::uint32_t count = 1; count <= 120'000; ++count) {
    counter.Increment();
    ASSERT_EQ(Chars(counter.LastDigits(10)), Chars(IntToText(count)));
  }
}

TEST(DecimalCounterTest, GivesTheLastDigitsAskedFor) {
  const DecimalCounter counter(90'817);
  EXPECT_EQ(Chars(counter.LastDigits(0)), "");
  EXPECT_EQ(Chars(counter.LastDigits(1)), "7");
  EXPECT_EQ(Chars(counter.LastDigits(3)), "817");
  EXPECT_EQ(Chars(counter.LastDigits(5)), "90817");
  // Asking for more digits than there are gives the five that exist, with no padding.
  EXPECT_EQ(Chars(counter.LastDigits(9)), "90817");
}

}  // namespace
}  // namespace descfix
