/*
 * Drives D3D11Presenter through creation, frame upload, resizing, clearing and destruction, and
 * checks its results by pixels, by the number of presents and by the log of GPU calls.
 * failGpuCalls makes the next calls of a named kind fail, which shows what the presenter reports
 * and whether it recovers. The order matters: a failure is armed just before the step meant to
 * meet it, and the log is switched on before the calls it should record. Two tables cover failures
 * during creation and the choice between an SDR and an HDR swap chain.
 */
#include "render/presenter/D3D11Presenter.h"

#include "render/overlay/OverlayImage.h"
#include "render/settings/ImageSettings.h"
#include "tests/render/PresenterRig.h"
#include "tests/support/TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace CorvelaneVideo;
using namespace CorvelaneTest;
using namespace platform::seam;

namespace {

// Limited-range white: luma 235 with neutral chroma, which reads back as 255 in an 8-bit target.
const Ycc white{235, 128, 128};

bool logHas(const std::string& prefix)
{
    const auto log = gpuCallLog();
    // rfind from position 0 tests the start of an entry, so a short prefix matches a whole family
    // of calls and a longer one pins down the parameters.
    return std::any_of(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

long logCount(const std::string& prefix)
{
    const auto log = gpuCallLog();
    return std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

struct FailureCase {
    std::string name;
    // Names the call by the start of its log entry: "D3D11CreateDevice" covers both the hardware
    // and the WARP attempt.
    std::string kind;
    // How many matching calls fail before they work again.
    int count;
    std::string message;  // for a failing compile
    std::string expected;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PresenterCreationFailure : public PresenterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PresenterCreationFailure, SaysWhy)
{
    std::string error;
    {
        PresenterRig rig;
        // Armed after the rig is built and right before creation, so that the failure falls on the
        // presenter's own calls.
        failGpuCalls(GetParam().kind, GetParam().count, GetParam().message);
        EXPECT_FALSE(rig.create(16, 16, &error));
        EXPECT_EQ(error, GetParam().expected);
        EXPECT_FALSE(rig.presenter().isReady());
        // Not ready: everything else does nothing.
        EXPECT_FALSE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
        rig.presenter().redraw();
        rig.presenter().clear();
        rig.presenter().resize(32, 32);
        // A swap chain may exist by now, since the render target cases fail after it was made.
        // What counts is that nothing was presented on it.
        EXPECT_FALSE(swapChainOf(rig.window()) && swapChainOf(rig.window())->presents > 0);
    }
}

// The missing device needs two failures, because a single one would be caught by the WARP
// fallback. A compiler message replaces the general text for the vertex and pixel shader, and an
// empty one leaves it. The overlay shader reports its fixed text even when the compiler gave a
// message.
INSTANTIATE_TEST_SUITE_P(
    Table, PresenterCreationFailure,
    ::testing::Values(
        FailureCase{"noDevice", "D3D11CreateDevice", 2, "", "Direct3D 11 is not available."},
        FailureCase{"vsCompile", "D3DCompile vs", 1, "", "Shader compile failed."},
        FailureCase{"vsCompileMessage", "D3DCompile vs", 1, "hlsl(3): error: no", "hlsl(3): error: no"},
        FailureCase{"psCompile", "D3DCompile ps", 1, "", "Shader compile failed."},
        FailureCase{"psCompileMessage", "D3DCompile ps", 1, "bad ps", "bad ps"},
        FailureCase{"vsCreate", "CreateVertexShader", 1, "", "Shaders could not be created."},
        FailureCase{"psCreate", "CreatePixelShader ps", 1, "", "Shaders could not be created."},
        FailureCase{"overlayCompile", "D3DCompile psOverlay", 1, "with text", "Overlay shader could not be created."},
        FailureCase{"overlayCreate", "CreatePixelShader psOverlay", 1, "", "Overlay shader could not be created."},
        FailureCase{"blend", "CreateBlendState", 1, "", "Blend state could not be created."},
        FailureCase{"constantBuffer", "CreateBuffer", 1, "", "Direct3D resources could not be created."},
        FailureCase{"sampler", "CreateSamplerState", 1, "", "Direct3D resources could not be created."},
        FailureCase{"swapChain", "CreateSwapChainForHwnd B8G8R8A8_UNORM", 1, "",
                    "The swap chain could not be created."},
        FailureCase{"noAdapter", "GetAdapter", 1, "", "The swap chain could not be created."},
        FailureCase{"noFactory", "GetParent IDXGIFactory2", 1, "", "The swap chain could not be created."},
        FailureCase{"renderTexture", "CreateTexture2D B8G8R8A8_UNORM", 1, "", "The render target could not be created."},
        FailureCase{"renderTargetView", "CreateRenderTargetView", 1, "", "The render target could not be created."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(PresenterTest, HardwareFailingFallsBackToWarp)
{
    setGpuCallLog(true);
    PresenterRig rig;
    // One failure, limited to the hardware driver, lets the second attempt through.
    failGpuCalls("D3D11CreateDevice HARDWARE", 1);
    ASSERT_TRUE(rig.create(16, 16));
    const auto log = gpuCallLog();
    // Stops the test before the two entries are read from a log that is too short.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "D3D11CreateDevice HARDWARE default flags=32 levels=11_1,11_0");
    EXPECT_EQ(log[1], "D3D11CreateDevice WARP default flags=32 levels=11_0");
    // The fallback device must also draw, not just be created.
    EXPECT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    EXPECT_EQ(rig.pixel(4, 4).g, 255);
}

TEST_F(PresenterTest, CreationAsksForWhatItNeeds)
{
    setGpuCallLog(true);
    PresenterRig rig;
    // A window can be empty or report a nonsensical size, and a swap chain needs at least one
    // pixel each way: 0 and -3 both become 1.
    ASSERT_TRUE(rig.create(0, -3));
    EXPECT_EQ(rig.backBuffer().width, 1u);
    EXPECT_EQ(rig.backBuffer().height, 1u);
    // These entries spell out the call parameters, so a changed shader profile, blend state,
    // buffer size or sampler shows up here.
    EXPECT_TRUE(logHas("D3DCompile vs vs_5_0 source=none defines=none include=none flags=0,0"));
    EXPECT_TRUE(logHas("D3DCompile ps ps_5_0 source=none"));
    EXPECT_TRUE(logHas("D3DCompile psOverlay ps_5_0 source=none"));
    EXPECT_TRUE(logHas("CreateBlendState on 2,6,1 2,6,1 mask=15 a2c=0 independent=0"));
    EXPECT_TRUE(logHas("CreateBuffer 128 bind=4"));
    EXPECT_TRUE(logHas("CreateSamplerState 21 3,3,3 lod=0.000000..0.000000"));
    EXPECT_TRUE(logHas("CreateSwapChainForHwnd B8G8R8A8_UNORM 1x1 buffers=1 effect=0 scaling=0 alpha=0 flags=0"));
    // On this display the ten-bit swap chain is not even attempted.
    EXPECT_FALSE(logHas("CreateSwapChainForHwnd R10G10B10A2_UNORM"));
}

// The build translated the presenter's HLSL: making a device compiles only GLSL.
TEST_F(PresenterTest, CreationTranslatesNoHlslAtRunTime)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    EXPECT_EQ(hlslTranslationsAtRunTime(), 0);
}

TEST_F(PresenterTest, WithoutAWindowThereIsNoSwapChainAndNothingIsPresented)
{
    setGpuCallLog(true);
    D3D11Presenter presenter;
    std::string error;
    // With no window there is nothing to present to, yet the device is complete and uploads
    // succeed. The fourth argument, true, goes with the WARP device expected below.
    ASSERT_TRUE(presenter.createDevice(nullptr, 16, 16, true, error)) << error;
    EXPECT_TRUE(logHas("D3D11CreateDevice WARP"));
    EXPECT_TRUE(presenter.uploadFrame(uniformFrame(16, 16, white)));
    EXPECT_FALSE(logHas("CreateSwapChainForHwnd"));
    EXPECT_FALSE(logHas("Present"));
}

struct DetectionCase {
    std::string name;
    // The adapters in order, each with its outputs.
    std::vector<GpuAdapter> displays;
    std::string failing;  // a call kind that fails once, or empty
    bool hdr;
};

void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// A 1920x1080 monitor whose left edge is at X. The cases place the window on the monitor at 0, so
// one at 1920 is a neighbour.
GpuOutput sdrAt(int x) { return {{x, 0, x + 1920, 1080}, 8, win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709}; }
GpuOutput hdrAt(int x) { return {{x, 0, x + 1920, 1080}, 10, win::DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020}; }

std::vector<DetectionCase> detectionCases()
{
    // These outputs separate the two conditions for HDR, at least ten bits and the PQ colour
    // space; either one alone must give SDR.
    const GpuOutput tenBitG22{{0, 0, 1920, 1080}, 10, win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709};
    const GpuOutput eightBitPq{{0, 0, 1920, 1080}, 8, win::DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020};
    const GpuOutput twelveBitPq{{0, 0, 1920, 1080}, 12, win::DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020};
    // What decides is the output the window is on, not its place in the list: an HDR monitor
    // beside the window does not count, while the second output does when the window is there. An
    // HDR monitor on another adapter is not used even under the window.
    std::vector<DetectionCase> cases = {
        {"sdr", {GpuAdapter{{sdrAt(0)}}}, "", false},
        {"hdr", {GpuAdapter{{hdrAt(0)}}}, "", true},
        {"twelveBitHdr", {GpuAdapter{{twelveBitPq}}}, "", true},
        {"tenBitButGamma22", {GpuAdapter{{tenBitG22}}}, "", false},
        {"pqButEightBit", {GpuAdapter{{eightBitPq}}}, "", false},
        {"hdrOnAnotherMonitor", {GpuAdapter{{sdrAt(0), hdrAt(1920)}}}, "", false},
        {"hdrOnSecondOutput", {GpuAdapter{{sdrAt(1920), hdrAt(0)}}}, "", true},
        {"hdrOnAnotherAdapter", {GpuAdapter{{sdrAt(1920)}}, GpuAdapter{{hdrAt(0)}}}, "", false},
        {"noOutputs", {GpuAdapter{}}, "", false},
    };
    // The steps on the way to HDR output. The display is HDR in these cases, so one failing step
    // must by itself lead back to SDR.
    for (const char* step : {"MonitorFromWindow", "EnumOutputs", "GetDesc", "QueryInterface IDXGIOutput6", "GetDesc1",
                             "CreateSwapChainForHwnd R10G10B10A2_UNORM", "QueryInterface IDXGISwapChain3",
                             "CheckColorSpaceSupport", "SetColorSpace1"}) {
        std::string name = std::string("failing") + step;
        // Test names may not hold spaces, and the filter drops underscores too: "QueryInterface
        // IDXGIOutput6" becomes "failingQueryInterfaceIDXGIOutput6". The cast is needed because
        // isalnum is undefined for negative values.
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                   name.end());
        cases.push_back({name, {GpuAdapter{{hdrAt(0)}}}, step, false});
    }
    return cases;
}

class PresenterHdrDetection : public PresenterTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(PresenterHdrDetection, ChoosesTheSwapChain)
{
    PresenterRig rig(GetParam().displays);
    if (!GetParam().failing.empty())
        failGpuCalls(GetParam().failing, 1);
    // Creation succeeds in every row: a failure on the HDR path costs the HDR output, not the
    // presenter.
    ASSERT_TRUE(rig.create(16, 16));
    EXPECT_EQ(rig.hdrOutput(), GetParam().hdr);
    const auto chain = swapChainOf(rig.window());
    ASSERT_TRUE(chain);
    if (GetParam().hdr) {
        EXPECT_EQ(chain->desc.BufferCount, 2u);
        EXPECT_EQ(chain->desc.SwapEffect, win::DXGI_SWAP_EFFECT_FLIP_DISCARD);
    } else {
        // This holds even when the failure came after the ten-bit chain was made, as with
        // SetColorSpace1: the window must end up with an ordinary 8-bit chain and no HDR metadata.
        EXPECT_EQ(chain->desc.Format, win::DXGI_FORMAT_B8G8R8A8_UNORM);
        EXPECT_EQ(chain->desc.BufferCount, 1u);
        EXPECT_EQ(chain->desc.SwapEffect, win::DXGI_SWAP_EFFECT_DISCARD);
        EXPECT_TRUE(chain->hdrMetadata.empty());
    }
    // Either way the picture shows.
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    // SDR white is 203 nits on an HDR output, about code 594 of 1023, against 255 in 8 bits. A
    // value above 500 can come just from a ten-bit target.
    EXPECT_GT(rig.pixel(8, 8).g, GetParam().hdr ? 500 : 250);
}

INSTANTIATE_TEST_SUITE_P(Table, PresenterHdrDetection, ::testing::ValuesIn(detectionCases()),
                         [](const ::testing::TestParamInfo<DetectionCase>& info) { return info.param.name; });

TEST_F(PresenterTest, HdrOutputSendsFixedHdr10Metadata)
{
    PresenterRig rig(hdrDisplay());
    ASSERT_TRUE(rig.create(16, 16));
    const auto chain = swapChainOf(rig.window());
    ASSERT_TRUE(chain);
    // Compared byte for byte as the structure lies in memory, so its 32-bit fields take two
    // entries each, low half first: 50, 0 is the single value 50.
    const std::uint16_t expected[14] = {35400, 14600, 8500, 39850, 6550, 2300, 15635, 16450,
                                        0x9680, 0x0098,  // 10000000 as two little-endian halves
                                        50, 0, 1000, 400};
    // The size is checked first so that memcmp does not read past the stored metadata.
    ASSERT_EQ(chain->hdrMetadata.size(), 28u);
    EXPECT_EQ(std::memcmp(chain->hdrMetadata.data(), expected, 28), 0);
}

TEST_F(PresenterTest, FirstFrameSettersAndClear)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    // Creation may present by itself, so the test counts from here.
    const long created = rig.presents();
    // Before the first frame the setters only store.
    ImageSettings s;
    s.mirrorH = true;
    rig.presenter().setImageSettings(s);
    rig.presenter().redraw();
    EXPECT_EQ(rig.presents(), created);
    // The quadrants run left to right, then top to bottom: this is a black left half and a white
    // right half.
    const Ycc halves[4] = {{16, 128, 128}, {235, 128, 128}, {16, 128, 128}, {235, 128, 128}};
    // The mirror setting stored earlier takes effect with this first frame, and the upload
    // presents once without a redraw.
    ASSERT_TRUE(rig.presenter().uploadFrame(quadrantFrame(16, 16, halves)));
    EXPECT_EQ(rig.pixel(2, 8).g, 255);  // mirrored: the white half is on the left
    EXPECT_EQ(rig.presents(), created + 1);

    // Clearing presents opaque black and puts the presenter back to the state before the first
    // frame, so the redraw below presents nothing.
    rig.presenter().clear();
    EXPECT_EQ(rig.presents(), created + 2);
    EXPECT_EQ(rig.pixel(2, 8).g, 0);
    EXPECT_EQ(rig.pixel(2, 8).a, 255);
    rig.presenter().setImageSettings(ImageSettings{});
    rig.presenter().redraw();
    EXPECT_EQ(rig.presents(), created + 2);
    // The settings stored after the clear apply now: without the mirror the left half is black
    // again.
    ASSERT_TRUE(rig.presenter().uploadFrame(quadrantFrame(16, 16, halves)));
    EXPECT_EQ(rig.pixel(2, 8).g, 0);
}

TEST_F(PresenterTest, RefusedFramesLeaveThePreviousPicture)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    const long shown = rig.presents();
    const VideoFrame good = uniformFrame(16, 16, {16, 128, 128});
    // Seven copies of a valid frame, each with one defect: a missing plane, no width, a plane one
    // element short, or a stride smaller than a row. They are black, so if one were accepted it
    // would replace the white picture.
    std::vector<VideoFrame> bad(7, good);
    bad[0].luma.clear();
    bad[1].chroma.clear();
    bad[2].width = 0;
    bad[3].luma.resize(good.luma.size() - 1);
    bad[4].chroma.resize(good.chroma.size() - 1);
    bad[5].lumaStride = 8;
    bad[6].chromaStride = 2;
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(rig.presenter().uploadFrame(bad[i])) << i;
    EXPECT_EQ(rig.presents(), shown);

    // A well-formed frame can fail too, when its textures cannot be made. The ten-bit format needs
    // new ones, so the failure meets this upload, and the white picture must stay.
    failGpuCalls("CreateTexture2D R16_UNORM", 1);
    EXPECT_FALSE(rig.presenter().uploadFrame(uniformFrame(16, 16, {64, 512, 512}, true)));
    EXPECT_EQ(rig.presents(), shown);
    EXPECT_EQ(rig.pixel(8, 8).g, 255);
    // The failure is used up, so the same frame now succeeds: a failed attempt leaves nothing
    // behind that blocks the next.
    EXPECT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, {64, 512, 512}, true)));
    EXPECT_EQ(rig.pixel(8, 8).g, 0);
}

TEST_F(PresenterTest, PlaneTexturesAreMadeOncePerSizeAndFormat)
{
    setGpuCallLog(true);
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    // Three frames of one size and format share a single pair of textures.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    EXPECT_EQ(logCount("CreateTexture2D R8_UNORM 16x16"), 1);
    EXPECT_EQ(logCount("CreateTexture2D R8G8_UNORM 8x8"), 1);
    // Chroma has half the size, rounded up: 15x9 luma needs 8x5 chroma, or the last column and row
    // would have no colour.
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(15, 9, white)));
    EXPECT_EQ(logCount("CreateTexture2D R8G8_UNORM 8x5"), 1);
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(15, 9, {940, 512, 512}, true)));
    EXPECT_EQ(logCount("CreateTexture2D R16_UNORM 15x9"), 1);
    EXPECT_EQ(logCount("CreateTexture2D R16G16_UNORM 8x5"), 1);
    // Ten-bit samples take two bytes: a luma row is 15 * 2 = 30 bytes, and a chroma row 8 pairs *
    // 4 = 32. The 8-bit uploads before had pitches of at most 16, so these entries belong to this
    // frame.
    EXPECT_EQ(logCount("UpdateSubresource pitch=30"), 1);
    EXPECT_EQ(logCount("UpdateSubresource pitch=32"), 1);
}

TEST_F(PresenterTest, ResizeFollowsTheWindowAndIgnoresNoChange)
{
    setGpuCallLog(true);
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    // Drops the calls made by creation and upload, so the checks below see just the resizes.
    clearGpuCallLog();
    // The current size and sizes without area, as a minimised window gives, must leave the swap
    // chain alone.
    rig.presenter().resize(16, 16);
    rig.presenter().resize(0, 20);
    rig.presenter().resize(20, -1);
    EXPECT_FALSE(logHas("ResizeBuffers"));
    rig.presenter().resize(32, 16);
    // A count of 0 and the format UNKNOWN tell DXGI to keep the present buffers and format.
    EXPECT_TRUE(logHas("ResizeBuffers 0 32x16 UNKNOWN 0"));
    EXPECT_FALSE(logHas("Draw"));  // the renderer asks for the draw
    rig.presenter().redraw();
    EXPECT_EQ(rig.backBuffer().width, 32u);
    // The square picture is centred in 32x16 with 8 black columns on each side, so x = 16 is white
    // and x = 2 is black.
    EXPECT_EQ(rig.pixel(16, 8).g, 255);
    EXPECT_EQ(rig.pixel(2, 8).g, 0);
}

TEST_F(PresenterTest, FailedResizeDrawsNothingUntilTheNextResizeSucceeds)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));

    // The first of two ways to fail: the swap chain refuses the new size.
    failGpuCalls("ResizeBuffers", 1);
    rig.presenter().resize(32, 16);
    const long presents = rig.presents();
    rig.presenter().redraw();
    rig.presenter().clear();
    EXPECT_EQ(rig.presents(), presents);
    // The upload still succeeds although nothing can be shown; the frame is kept and appears once
    // a resize works.
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    EXPECT_EQ(rig.presents(), presents);
    rig.presenter().resize(32, 16);  // the same size: tried again
    rig.presenter().redraw();
    EXPECT_EQ(rig.presents(), presents + 1);
    EXPECT_EQ(rig.pixel(16, 8).g, 255);

    // The second way: the swap chain has the new size but the render texture cannot be made.
    // Drawing must stop here too, and a repeated resize must bring it back.
    failGpuCalls("CreateTexture2D B8G8R8A8_UNORM", 1);
    rig.presenter().resize(40, 16);
    rig.presenter().redraw();
    EXPECT_EQ(rig.presents(), presents + 1);
    rig.presenter().resize(40, 16);
    rig.presenter().redraw();
    EXPECT_EQ(rig.presents(), presents + 2);
    EXPECT_EQ(rig.pixel(20, 8).g, 255);
}

TEST_F(PresenterTest, FailedBackBufferIsNotPresented)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    const long presents = rig.presents();
    // Here the target is intact and just one fetch of the back buffer fails. That draw is dropped
    // without a present, and the next redraw works with no resize in between.
    failGpuCalls("GetBuffer", 1);
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    EXPECT_EQ(rig.presents(), presents);
    rig.presenter().redraw();
    EXPECT_EQ(rig.presents(), presents + 1);
}

TEST_F(PresenterTest, FailedImageTexturesAreTriedAgainAtTheNextDraw)
{
    PresenterRig rig;
    ASSERT_TRUE(rig.create(16, 16));
    ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
    OverlayImage red;
    red.width = 4;
    red.height = 4;
    // Sixteen pixels in the order B, G, R, A: opaque red.
    for (int i = 0; i < 16; ++i)
        red.pixels.insert(red.pixels.end(), {0, 0, 255, 255});
    // The render target already has its texture, so this failure hits the one for the overlay
    // image.
    failGpuCalls("CreateTexture2D B8G8R8A8_UNORM", 1);
    // Setting the overlay draws at once. The picture must still appear, without the overlay: green
    // is 255 in white and 0 in red.
    rig.presenter().setOverlay(&red, 0, 0);
    EXPECT_EQ(rig.pixel(1, 1).g, 255);
    // No new call to setOverlay is needed; the redraw makes the missing texture itself.
    rig.presenter().redraw();
    EXPECT_EQ(rig.pixel(1, 1).g, 0);
    EXPECT_EQ(rig.pixel(1, 1).r, 255);
}

TEST_F(PresenterTest, DestructionReleasesEveryObject)
{
    {
        PresenterRig rig(hdrDisplay());
        ASSERT_TRUE(rig.create(16, 16));
        OverlayImage image;
        image.width = 16;
        image.height = 16;
        image.pixels.assign(16 * 16 * 4, 200);
        // HDR output, a subtitle image, an overlay and a frame together bring as many kinds of GPU
        // object into being as possible.
        rig.presenter().setSubtitleImage(&image);
        rig.presenter().setOverlay(&image, 2, 2);
        ASSERT_TRUE(rig.presenter().uploadFrame(uniformFrame(16, 16, white)));
        // Makes sure the count works, so that the 0 below means something.
        EXPECT_GT(liveGpuObjects(), 10);
        // The rig and its window live on, so what is released here is released by the presenter
        // itself.
        rig.destroyPresenter();
        EXPECT_EQ(liveGpuObjects(), 0);
        EXPECT_FALSE(swapChainOf(rig.window()));
    }
    D3D11Presenter again;
    std::string error;
    ASSERT_TRUE(again.createDevice(nullptr, 4, 4, false, error));
    // Called again on a presenter that is already ready; the second call must replace the first
    // device and leave it ready.
    ASSERT_TRUE(again.createDevice(nullptr, 8, 8, false, error));  // a second creation starts afresh
    EXPECT_TRUE(again.isReady());
}

}  // namespace
