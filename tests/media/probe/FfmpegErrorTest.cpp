/*
 * Checks the text for known FFmpeg and system codes, and that unknown codes still give some text.
 */
#include "media/probe/FfmpegError.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace {

using CorvelaneVideo::ffmpegErrorText;

TEST(FfmpegErrorText, GivesFfmpegsTextForKnownCodes)
{
    EXPECT_EQ(ffmpegErrorText(AVERROR_INVALIDDATA), "Invalid data found when processing input");
    EXPECT_EQ(ffmpegErrorText(AVERROR(ENOENT)), "No such file or directory");
    EXPECT_EQ(ffmpegErrorText(AVERROR_PROTOCOL_NOT_FOUND), "Protocol not found");
}

TEST(FfmpegErrorText, UnknownCodesGetAGenericTextOfAtMost63Characters)
{
    // AV_ERROR_MAX_STRING_SIZE is 64 with the terminator, hence 63 below. FFmpeg's errors are
    // negative, so the positive value is unknown too.
    for (int code : {-1234567, 0x7fffffff, -0x7fffffff}) {
        const std::string text = ffmpegErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_LE(text.size(), 63u) << code;
    }
}

}  // namespace
