// Test seam of the picture layer: display configurations, stand-in windows, failures injected per
// call kind, the call log, the live-object count and read-back of back buffers. Set from the test
// thread before and after the code under test runs on it (guarded by a mutex).
#pragma once

#include "platform/gpu/Dxgi.h"
#include "platform/gpu/WinDisplay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::seam {

struct GpuOutput {
    win::RECT desktop{0, 0, 1920, 1080};
    win::UINT bitsPerColor = 8;
    win::DXGI_COLOR_SPACE_TYPE colorSpace = win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
};

struct GpuAdapter {
    std::vector<GpuOutput> outputs;
    // What IDXGIAdapter1::GetDesc1 reports.
    std::u16string description = u"Software rasterizer";
    win::UINT vendorId = 0;
    std::uint64_t dedicatedVideoMemory = 0;
    bool software = true;
};

// The adapters and their outputs (displays) that DXGI reports; the first adapter is the default.
// Without one, a single software adapter (the rasterizer the pictures are drawn with here) whose
// outputs are the X screen's monitors (8 bits, G22/P709), or none without an X display.
void setGpuDisplays(std::optional<std::vector<GpuAdapter>> adapters);

// An off-screen window on the desktop at RECT: MonitorFromWindow places it, a swap chain may be
// made for it, and presenting keeps the back buffer for readBackBuffer.
win::HWND createStandInWindow(const win::RECT& desktop);
void destroyStandInWindow(win::HWND window);

// The next COUNT calls of KIND fail. KIND is a call-log entry's first words: "D3D11CreateDevice
// HARDWARE", "D3DCompile ps", "CreatePixelShader psOverlay", "CreateTexture2D R16_UNORM",
// "CreateTexture2D", "QueryInterface IDXGIOutput6", "CreateSwapChainForHwnd R10G10B10A2_UNORM",
// "CheckColorSpaceSupport", "SetColorSpace1", "GetDesc1", ... A failing D3DCompile returns
// MESSAGE in its error blob when one is given.
void failGpuCalls(const std::string& kind, int count, const std::string& message = {});

// The calls made since the last clear, one line each: the call's name, then its arguments.
void setGpuCallLog(bool on);
std::vector<std::string> gpuCallLog();
void clearGpuCallLog();

// Objects of the layer that are still alive (every interface object counts).
long liveGpuObjects();

// OpenGL errors seen and Direct3D rules broken (a pitch shorter than a row, a copy between
// resources of different size or format, ...), counted since the last reset.
long gpuMisuseCount();
std::vector<std::string> gpuMisuses();

// D3DCompile calls since the last reset that translated their HLSL at run time: their source was
// not one the build translated (the program's own are).
long hlslTranslationsAtRunTime();

// Draws and presentation do nothing (everything else still runs): the CPU cost of the caller.
void setGpuRasterOff(bool off);

struct BackBuffer {
    win::UINT width = 0;
    win::UINT height = 0;
    win::DXGI_FORMAT format = win::DXGI_FORMAT_UNKNOWN;
    // Rows top first, 4 bytes a pixel in the format's own layout: B, G, R, A for B8G8R8A8;
    // a little-endian 32-bit word with R in bits 0-9, G 10-19, B 20-29 for R10G10B10A2.
    std::vector<std::uint8_t> bytes;
};

struct SwapChainRecord {
    win::DXGI_SWAP_CHAIN_DESC1 desc{};
    win::DXGI_COLOR_SPACE_TYPE colorSpace = win::DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    std::vector<std::uint8_t> hdrMetadata;  // the bytes of the last SetHDRMetaData
    long presents = 0;
};

// The live swap chain of WINDOW, if any.
std::optional<SwapChainRecord> swapChainOf(win::HWND window);
// Its back buffer as it stands.
std::optional<BackBuffer> readBackBuffer(win::HWND window);

// No displays configured, no stand-in windows, no failures, log off and empty, counters at 0.
void resetGpuSeam();

}  // namespace platform::seam
