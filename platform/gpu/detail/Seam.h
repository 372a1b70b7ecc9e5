// The layer's side of its test seam: every call reports itself here (call log, injected
// failures), objects count themselves, misuse is noted. GUI thread for the graphics calls; the
// state is guarded by a mutex because tests set it from their own thread.
#pragma once

#include "platform/gpu/TestSeam.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::gpu {

struct CallOutcome {
    bool fail = false;
    std::string message;  // for a failing D3DCompile with a message
};

// Logs "KIND QUALIFIER DETAILS()" when the log is on and says whether the call must fail.
// DETAILS is only called when the text is needed.
CallOutcome enterCall(std::string_view kind, std::string_view qualifier = {},
                      const std::function<std::string()>& details = {});

void noteMisuse(std::string text);
void noteRunTimeTranslation();
void objectMade();
void objectGone();
bool rasterOff();

std::optional<std::vector<seam::GpuAdapter>> configuredDisplays();

struct StandInWindow {
    win::RECT desktop;
};
std::optional<StandInWindow> standInWindow(win::HWND window);

// The swap chains alive, by window, for the seam's read-back.
class SwapChainView {
public:
    virtual ~SwapChainView() = default;
    virtual seam::SwapChainRecord record() const = 0;
    virtual std::optional<seam::BackBuffer> readBack() const = 0;
};
// False when the window already has a swap chain.
bool registerSwapChain(win::HWND window, const SwapChainView* swapChain);
void unregisterSwapChain(win::HWND window, const SwapChainView* swapChain);

}  // namespace platform::gpu
