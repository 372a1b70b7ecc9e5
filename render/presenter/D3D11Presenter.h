// Puts decoded pictures on the screen of one native window through Direct3D 11 and DXGI, with
// the subtitle image and two positioned overlays blended over them. GUI thread only; owned by the
// video renderer, which makes it with itself and creates its device at its first show.
#pragma once

#include "platform/gpu/WinDisplay.h"

#include <memory>
#include <string>

namespace CorvelaneVideo {

struct VideoFrame;
struct ImageSettings;
struct OverlayImage;

class D3D11Presenter {
public:
    D3D11Presenter();
    ~D3D11Presenter();
    D3D11Presenter(const D3D11Presenter&) = delete;
    D3D11Presenter& operator=(const D3D11Presenter&) = delete;

    // Makes everything for WINDOW at WIDTH x HEIGHT pixels (each at least 1). On failure ERROR
    // says why. A null window gives a presenter without a swap chain, which presents nothing.
    bool createDevice(win::HWND window, int width, int height, bool warp, std::string& error);
    bool isReady() const;

    // Uploads, draws and presents FRAME (read during the call only) and keeps its geometry and
    // colour tags for redraw. False when not ready, when the frame is empty or its planes are
    // shorter than its size and strides say, or when its textures cannot be made.
    bool uploadFrame(const VideoFrame& frame);
    void redraw();
    // Forgets the kept frame and presents opaque black.
    void clear();
    void resize(int width, int height);

    void setImageSettings(const ImageSettings& settings);
    // Null removes the image. Position in output pixels of its top-left corner.
    void setOverlay(const OverlayImage* image, int x, int y);
    // A second positioned image, drawn over the overlay, as setOverlay.
    void setMessageOverlay(const OverlayImage* image, int x, int y);
    void setSubtitleImage(const OverlayImage* image);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace CorvelaneVideo
