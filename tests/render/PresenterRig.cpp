#include "tests/render/PresenterRig.h"

namespace CorvelaneTest {

using namespace platform::seam;

std::vector<GpuAdapter> sdrDisplay()
{
    return {GpuAdapter{{GpuOutput{{0, 0, 1920, 1080}, 8, win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709}}}};
}

std::vector<GpuAdapter> hdrDisplay()
{
    return {GpuAdapter{{GpuOutput{{0, 0, 1920, 1080}, 10, win::DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020}}}};
}

PresenterRig::PresenterRig(const std::vector<GpuAdapter>& displays)
    : window_(nullptr), presenter_(std::make_unique<CorvelaneVideo::D3D11Presenter>())
{
    setGpuDisplays(displays);
    window_ = createStandInWindow({100, 100, 116, 116});
}

PresenterRig::~PresenterRig()
{
    // The presenter goes first because its device was created on this window. After
    // destroyPresenter the pointer is already null and the reset does nothing.
    presenter_.reset();
    destroyStandInWindow(window_);
}

// With an error pointer a failure is only handed back, so tests can expect it; without one it is
// also recorded as a test failure.
bool PresenterRig::create(int width, int height, std::string* error)
{
    std::string text;
    const bool ok = presenter_->createDevice(window_, width, height, false, text);
    if (error)
        *error = text;
    else
        EXPECT_TRUE(ok) << text;
    return ok;
}

bool PresenterRig::hdrOutput() const
{
    const auto chain = swapChainOf(window_);
    return chain && chain->desc.Format == win::DXGI_FORMAT_R10G10B10A2_UNORM &&
           chain->colorSpace == win::DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
}

long PresenterRig::presents() const
{
    // -1 means there is no swap chain, which keeps it apart from a chain that has not presented
    // yet.
    const auto chain = swapChainOf(window_);
    return chain ? chain->presents : -1;
}

BackBuffer PresenterRig::backBuffer() const
{
    auto image = readBackBuffer(window_);
    EXPECT_TRUE(image);
    return image ? *image : BackBuffer{};
}

Pixel PresenterRig::pixel(int x, int y) const
{
    const BackBuffer image = backBuffer();
    // Four bytes per pixel in either format, rows without padding: pixel 8,8 at width 16 starts at
    // byte 544.
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    if (at + 4 > image.bytes.size()) {
        ADD_FAILURE() << "pixel " << x << "," << y << " outside the back buffer";
        return {};
    }
    const std::uint8_t* p = &image.bytes[at];
    if (image.format == win::DXGI_FORMAT_R10G10B10A2_UNORM) {
        // Red sits in the lowest 10 bits, then green, blue and 2 bits of alpha. The top byte is
        // widened before the shift, as 128 or more shifted by 24 would not fit a signed int.
        const std::uint32_t word = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
        return {static_cast<int>(word & 1023), static_cast<int>((word >> 10) & 1023),
                static_cast<int>((word >> 20) & 1023), static_cast<int>(word >> 30)};
    }
    // The 8-bit format stores blue first, so bytes 2 and 0 are swapped into r and b.
    return {p[2], p[1], p[0], p[3]};
}

void PresenterTest::SetUp()
{
    resetGpuSeam();
}

void PresenterTest::TearDown()
{
    EXPECT_EQ(gpuMisuseCount(), 0) << [] {
        std::string text;
        for (const std::string& m : gpuMisuses())
            text += m + "\n";
        return text;
    }();
    // The rig is a local of the test body and has been destroyed by now, so an object still
    // counted here has leaked.
    EXPECT_EQ(liveGpuObjects(), 0);
    resetGpuSeam();
}

}  // namespace CorvelaneTest
