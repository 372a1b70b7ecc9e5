// A presenter on a stand-in window of the picture layer, headless on EGL: made with a chosen
// display configuration, read back pixel by pixel. Test thread only.
#pragma once

#include "platform/gpu/TestSeam.h"
#include "render/presenter/D3D11Presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CorvelaneTest {

struct Pixel {
    int r, g, b, a;  // code values of the back buffer (8 or 10 bits, alpha 2 bits with 10)
};

// One SDR display at 0,0 1920x1080.
std::vector<platform::seam::GpuAdapter> sdrDisplay();
// One display reporting HDR10 (10 bits, PQ over BT.2020).
std::vector<platform::seam::GpuAdapter> hdrDisplay();

class PresenterRig {
public:
    // The window lies at 100,100 on the desktop.
    explicit PresenterRig(const std::vector<platform::seam::GpuAdapter>& displays = sdrDisplay());
    ~PresenterRig();

    bool create(int width, int height, std::string* error = nullptr);
    CorvelaneVideo::D3D11Presenter& presenter() { return *presenter_; }
    win::HWND window() const { return window_; }
    void destroyPresenter() { presenter_.reset(); }

    bool hdrOutput() const;
    long presents() const;
    platform::seam::BackBuffer backBuffer() const;
    Pixel pixel(int x, int y) const;

private:
    win::HWND window_;
    std::unique_ptr<CorvelaneVideo::D3D11Presenter> presenter_;
};

// Every test here starts from a clean layer and ends with no object alive and no misuse.
class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace CorvelaneTest
