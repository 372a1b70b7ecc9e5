/*
 * Checks how a number becomes a short text: rounded to the given decimals, then stripped of
 * trailing zeros and a bare point.
 */
#include "ui/texts/MediaTexts.h"

#include <gtest/gtest.h>

namespace {

using CorvelaneVideo::trimmedNumber;

struct NumberCase {
    double value;
    int decimals;
    const char* text;
};

class TrimmedNumberCases : public testing::TestWithParam<NumberCase> {};

TEST_P(TrimmedNumberCases, CutsTrailingZerosAndPointWhateverTheLocale)
{
    EXPECT_EQ(trimmedNumber(GetParam().value, GetParam().decimals).toStdString(), GetParam().text);
}

// Only zeros behind the point are cut: 29.97003 with three decimals is 29.970 and ends as 29.97,
// while 1000 stays whole.
INSTANTIATE_TEST_SUITE_P(MediaTexts, TrimmedNumberCases,
    testing::Values(NumberCase{48.0, 2, "48"}, NumberCase{44.1, 2, "44.1"},
                    NumberCase{23.976, 2, "23.98"}, NumberCase{0.04, 1, "0"},
                    NumberCase{10.0, 1, "10"}, NumberCase{100, 0, "100"},
                    NumberCase{1000, 2, "1000"}, NumberCase{29.97003, 3, "29.97"},
                    NumberCase{-2.50, 2, "-2.5"}));

}  // namespace
