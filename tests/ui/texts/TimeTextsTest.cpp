/*
 * Checks the conversion between seconds and clock texts in both directions. The formatters accept
 * any double and always give a valid text, with bad or negative values shown as zero and large
 * ones capped, whereas parseTime can refuse its input. A final test formats on eight threads at
 * once.
 */
#include "ui/texts/TimeTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace CorvelaneVideo;

struct TimeCase {
    double seconds;
    const char* text;
};

class FormatTimeCases : public testing::TestWithParam<TimeCase> {};

TEST_P(FormatTimeCases, TruncatesPadsAndCaps)
{
    EXPECT_EQ(formatTime(GetParam().seconds).toStdString(), GetParam().text);
}

// Fractions are dropped, not rounded, so 3599.9 stays at 59:59. The cap 99:59:59 is 359999
// seconds, and infinity lands there too, while not-a-number gives zero.
INSTANTIATE_TEST_SUITE_P(TimeTexts, FormatTimeCases,
    testing::Values(TimeCase{-3, "0:00"}, TimeCase{std::nan(""), "0:00"}, TimeCase{5, "0:05"},
                    TimeCase{59.999, "0:59"}, TimeCase{754, "12:34"}, TimeCase{3599.9, "59:59"},
                    TimeCase{3600, "1:00:00"}, TimeCase{359999, "99:59:59"},
                    TimeCase{400000, "99:59:59"},
                    TimeCase{std::numeric_limits<double>::infinity(), "99:59:59"}));

class FormatPreciseCases : public testing::TestWithParam<TimeCase> {};

TEST_P(FormatPreciseCases, AlwaysShowsHoursAndRoundsMilliseconds)
{
    EXPECT_EQ(formatTimePrecise(GetParam().seconds).toStdString(), GetParam().text);
}

// Rounding happens on the whole time, before it is split into fields: 59.9996 s is 60000 ms and
// carries into the minutes instead of showing 60 seconds.
INSTANTIATE_TEST_SUITE_P(TimeTexts, FormatPreciseCases,
    testing::Values(TimeCase{65.25, "0:01:05.250"}, TimeCase{0.0005, "0:00:00.001"},
                    TimeCase{3600, "1:00:00.000"}, TimeCase{-1, "0:00:00.000"},
                    TimeCase{std::nan(""), "0:00:00.000"}, TimeCase{59.9996, "0:01:00.000"},
                    TimeCase{1e12, "99:59:59.000"}));

TEST(TimeTexts, RemainingNeverGoesBelowZero)
{
    EXPECT_EQ(formatRemaining(100, 130).toStdString(), "-0:00");
    // 100 - 30.4 leaves 69.6 s, cut to 69, which is 1:09.
    EXPECT_EQ(formatRemaining(100, 30.4).toStdString(), "-1:09");
    EXPECT_EQ(formatRemaining(0, 0).toStdString(), "-0:00");
}

struct ParseCase {
    const char* text;
    bool ok;
    double seconds;
};

class ParseTimeCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTimeCases, ReadsFieldsOrFailsWithoutWriting)
{
    // No case expects -42, so finding it afterwards shows that a failed parse left the output
    // alone.
    double seconds = -42.0;
    EXPECT_EQ(parseTime(QString::fromUtf8(GetParam().text), &seconds), GetParam().ok);
    EXPECT_DOUBLE_EQ(seconds, GetParam().ok ? GetParam().seconds : -42.0);
}

// Up to three fields are read from the right, and only the last may have a fraction: 1.0:30 passes
// because 1.0 is whole, 1.5:00 fails. Fields may exceed 59, so 1:75 is 60 + 75 = 135. Empty
// fields, signs and words such as inf fail.
INSTANTIATE_TEST_SUITE_P(TimeTexts, ParseTimeCases,
    testing::Values(ParseCase{"90", true, 90}, ParseCase{"1:30", true, 90},
                    ParseCase{"1:02:03.5", true, 3723.5}, ParseCase{"0,5", true, 0.5},
                    ParseCase{"1.0:30", true, 90}, ParseCase{"1:75", true, 135},
                    ParseCase{"  2:00  ", true, 120}, ParseCase{"1e1", true, 10},
                    ParseCase{"1.5:00", false, 0}, ParseCase{":30", false, 0},
                    ParseCase{"-5", false, 0}, ParseCase{"1:2:3:4", false, 0},
                    ParseCase{"", false, 0}, ParseCase{"   ", false, 0}, ParseCase{"abc", false, 0},
                    ParseCase{"inf", false, 0}, ParseCase{"nan", false, 0},
                    ParseCase{"1:", false, 0}));

// Tool workers format times while the GUI thread does.
TEST(TimeTexts, GiveTheSameTextsOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                if (formatTime(3723.9) != QStringLiteral("1:02:03") ||
                    formatTimePrecise(65.25) != QStringLiteral("0:01:05.250"))
                    ++wrong[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(count, 0);
}

}  // namespace
