/*
 * Checks the contact sheet from its layout arithmetic up to rendered pixels. Plain values test the
 * tile geometry and the line of facts; after that, fixture videos are rendered and their tiles
 * measured. The ramp video's grey rises with time, so upperMean and rampTime turn a tile back into
 * the second it shows, to be compared with the second it should show. The last tests cover failing
 * and stopping, where the sheet comes back with width 0; the stop test swaps the process-wide
 * decoder calls and has to put them back.
 */
#include "tools/contactsheet/ContactSheet.h"
#include "tools/contactsheet/ContactSheetFacts.h"

#include "media/decoder/DecoderCalls.h"
#include "tests/support/Fixtures.h"
#include "tests/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace CorvelaneVideo;
using CorvelaneTest::fixture;
using ToolTest::wide;

struct GeometryCase {
    ContactSheetOptions options;
    int streamWidth, streamHeight;
    double sampleAspect;
    int columns, rows, tileWidth, tileHeight, width, height;
};

class SheetGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(SheetGeometry, ClampsTheOptionsAndFollowsThePictureShape)
{
    const GeometryCase c = GetParam();
    const ContactSheetGeometry g = contactSheetGeometry(c.options, c.streamWidth, c.streamHeight, c.sampleAspect);
    EXPECT_EQ(std::tuple(g.columns, g.rows, g.tileWidth, g.tileHeight),
              std::tuple(c.columns, c.rows, c.tileWidth, c.tileHeight));
    // A row with width 0 leaves the sheet size unchecked and tests the tiles alone.
    if (c.width > 0) {
        EXPECT_EQ(std::tuple(g.width, g.height), std::tuple(c.width, c.height));
    }
}

// Margins are 12, gaps 8 and the header 84: the first row gives 12 + 4 * 320 + 3 * 8 + 12 = 1328
// by 84 + 12 + 6 * 180 + 5 * 8 + 12 = 1228. Columns are held to 1..12, rows to 1..20 and tile
// widths to 80..960. Samples of 16:15 make 720x576 a 4:3 picture, hence 240. An unknown size falls
// back to 16:9, a sample aspect of 0 counts as square, and the flat 1200x100 picture gets 40
// instead of 27.
INSTANTIATE_TEST_SUITE_P(ContactSheet, SheetGeometry,
    testing::Values(GeometryCase{{4, 6, 320}, 1920, 1080, 1.0, 4, 6, 320, 180, 1328, 1228},
                    GeometryCase{{0, 0, 10}, 1920, 1080, 1.0, 1, 1, 80, 45, 104, 153},
                    GeometryCase{{13, 25, 2000}, 1920, 1080, 1.0, 12, 20, 960, 540, 11632, 11060},
                    GeometryCase{{4, 6, 320}, 720, 576, 16.0 / 15.0, 4, 6, 320, 240, 0, 0},
                    GeometryCase{{4, 6, 320}, 1200, 100, 1.0, 4, 6, 320, 40, 0, 0},
                    GeometryCase{{4, 6, 320}, 0, 0, 1.0, 4, 6, 320, 180, 0, 0},
                    GeometryCase{{4, 6, 320}, 1920, 1080, 0.0, 4, 6, 320, 180, 0, 0},
                    // 1:255 samples would ask for tiles 45900 pixels high.
                    GeometryCase{{4, 6, 320}, 1920, 1080, 1.0 / 255.0, 4, 6, 320, 1280, 1328, 7828}));

TEST(ContactSheet, FactsShowSizeDurationPictureCodecRateAndHdr)
{
    MediaInfo info;
    info.fileSize = 3LL << 30;
    StreamInfo video;
    video.width = 1920;
    video.height = 1080;
    video.codec = "hevc";
    video.frameRate = 29.97003;
    video.hdrKind = "HDR10";
    // Sizes count in powers of 1024, the half second of 3723.5 is dropped, and a fractional rate
    // keeps three decimals.
    EXPECT_EQ(contactSheetFacts(info, video, 3723.5).toStdString(),
              "3.0 GB  ·  1:02:03  ·  1920×1080  ·  HEVC  ·  29.970 fps  ·  HDR10");
    // 5342880 bytes are 5.095 MB, shown as 5.1. A width, duration or HDR kind that is not known
    // drops its part together with the separator, and 25.004 is near enough to 25 to lose its
    // decimals.
    info.fileSize = 5 * 1024 * 1024 + 100000;
    video.width = 0;
    video.frameRate = 25.004;
    video.hdrKind.clear();
    EXPECT_EQ(contactSheetFacts(info, video, 0).toStdString(), "5.1 MB  ·  HEVC  ·  25 fps");
    info.fileSize = 0;
    video.frameRate = 0;
    EXPECT_EQ(contactSheetFacts(info, video, 0).toStdString(), "HEVC");
}

// Mean red level of the upper half of a tile (the time label sits at the bottom).
double upperMean(const ContactSheetImage& sheet, const ContactSheetTile& tile)
{
    double sum = 0;
    int count = 0;
    for (int y = tile.y; y < tile.y + tile.height / 2; ++y) {
        for (int x = tile.x; x < tile.x + tile.width; ++x) {
            // Pixels are four bytes in the order blue, green, red, alpha, so red is at offset 2.
            // The cast makes the index arithmetic run in size_t.
            sum += sheet.pixels[(static_cast<std::size_t>(y) * sheet.width + x) * 4 + 2];
            ++count;
        }
    }
    return sum / count;
}

// The ramp's grey at t seconds is luma 16 + 20 t, that is 20 t * 255 / 219 in RGB.
double rampTime(double level)
{
    // Undoes the ramp: at 5 s the level is 100 * 255 / 219 = 116.4, and 116.4 * 219 / 255 / 20
    // gives 5 again.
    return level * 219.0 / 255.0 / 20.0;
}

TEST(ContactSheet, EachTileShowsThePictureAtItsTime)
{
    ContactSheetImage sheet;
    // Starts non-empty to prove that a successful run clears it.
    std::string error = "stale";
    std::vector<int> done;
    const bool ok = renderContactSheet(wide(fixture("tools/ramp.mkv")), {4, 6, 320}, &sheet, &error, nullptr,
                                       [&](int d, int total) {
                                           EXPECT_EQ(total, 24);
                                           done.push_back(d);
                                       });
    ASSERT_TRUE(ok) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(std::tuple(sheet.width, sheet.height, sheet.headerHeight), std::tuple(1328, 1228, 84));
    ASSERT_EQ(sheet.pixels.size(), 1328u * 1228u * 4u);
    ASSERT_EQ(sheet.tiles.size(), 24u);
    EXPECT_EQ(done.back(), 24);
    // Tile 5 is the second in the second row: one step of 320 + 8 right of the margin, one step of
    // 180 + 8 below 84 + 12.
    EXPECT_EQ(std::tuple(sheet.tiles[5].x, sheet.tiles[5].y, sheet.tiles[5].width, sheet.tiles[5].height),
              std::tuple(12 + 328, 96 + 188, 320, 180));
    // The background and every alpha.
    EXPECT_EQ(sheet.pixels[0], 20);
    EXPECT_EQ(sheet.pixels[1], 17);
    EXPECT_EQ(sheet.pixels[2], 15);
    // Starting at 3 with a step that is a multiple of 4 stays on alpha bytes while sampling one
    // pixel in 997.
    for (std::size_t i = 3; i < sheet.pixels.size(); i += 4 * 997)
        ASSERT_EQ(sheet.pixels[i], 255);
    for (int c = 0; c < 24; ++c) {
        // Each tile stands for the middle of its 24th of the 10 s: tile 0 for 0.21 s, tile 23 for
        // 9.79 s. The tolerance of 0.1 s is two luma steps.
        const double target = (c + 0.5) * 10.0 / 24.0;
        EXPECT_NEAR(rampTime(upperMean(sheet, sheet.tiles[c])), target, 0.1) << c;
    }
}

TEST(ContactSheet, ATailThatCannotBeDecodedTakesEarlierPictures)
{
    ContactSheetImage sheet;
    std::string error;
    ASSERT_TRUE(renderContactSheet(wide(fixture("tools/ramp-cut.mkv")), {4, 2, 160}, &sheet, &error, nullptr, {}))
        << error;
    const ContactSheetTile& last = sheet.tiles.back();
    // The last of eight tiles aims at 9.375 s, so the picture shown has to come from before 8.375
    // s.
    const double target = 7.5 * 10.0 / 8.0;
    const double shown = rampTime(upperMean(sheet, last));
    EXPECT_GT(upperMean(sheet, last), 20.0);  // a picture, not the dark empty tile
    EXPECT_LT(shown, target - 1.0);
}

TEST(ContactSheet, AHostilePixelAspectGivesBoundedTiles)
{
    ContactSheetImage sheet;
    std::string error;
    ASSERT_TRUE(renderContactSheet(wide(fixture("tools/sar1-255.mkv")), {2, 1, 320}, &sheet, &error, nullptr, {}))
        << error;
    EXPECT_EQ(sheet.tiles[0].height, 1280);
    // One row: 84 + 12 + 1280 + 12 = 1388.
    EXPECT_EQ(sheet.height, 1288 + 100);
}

TEST(ContactSheet, FailuresSayWhy)
{
    ContactSheetImage sheet;
    // A leftover value, to see that a failed run resets the sheet.
    sheet.width = 7;
    std::string error;
    EXPECT_FALSE(renderContactSheet(wide(fixture("tools/sound44.mka")), {}, &sheet, &error, nullptr, {}));
    EXPECT_EQ(error, "The file has no picture.");
    EXPECT_EQ(sheet.width, 0);
    EXPECT_FALSE(renderContactSheet(wide(CorvelaneTest::fixtureDir() / "tools/absent.mkv"), {}, &sheet, &error,
                                    nullptr, {}));
    EXPECT_FALSE(error.empty());
}

// Every read takes long, as on a slow network drive.
class SlowReads : public DecoderCalls {
public:
    int readPacket(AVFormatContext* format, AVPacket* packet) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return DecoderCalls::readPacket(format, packet);
    }
};

TEST(ContactSheet, AStopDuringASlowReadEndsWithoutAnError)
{
    // The factory is process-wide, so it is cleared again below, before the checks.
    setDecoderCallsFactory([] { return std::make_unique<SlowReads>(); });
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        // 300 ms is shorter than one delayed read, so the flag changes while the renderer is still
        // busy reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    ContactSheetImage sheet;
    std::string error = "stale";
    const auto begun = std::chrono::steady_clock::now();
    const bool ok = renderContactSheet(wide(fixture("tools/ramp.mkv")), {4, 6, 320}, &sheet, &error, &stop, {});
    const auto took = std::chrono::steady_clock::now() - begun;
    stopper.join();
    setDecoderCallsFactory({});
    EXPECT_FALSE(ok);
    // An empty error next to a false result is what tells a stop from a failure.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(sheet.width, 0);
    EXPECT_LT(took, std::chrono::seconds(8));  // well before one try's 10 s
}

}  // namespace
