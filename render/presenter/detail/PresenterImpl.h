// The presenter's private state, fields in the order of its design, and the internal operations
// its files share. GUI thread.
#pragma once

#include "media/picture/VideoFrame.h"
#include "platform/gpu/D3D11.h"
#include "platform/gpu/Dxgi.h"
#include "render/overlay/OverlayImage.h"
#include "render/presenter/D3D11Presenter.h"
#include "render/settings/ImageSettings.h"

#include <cstdint>
#include <string>
#include <thread>

namespace CorvelaneVideo {

using win::ComPtr;

struct D3D11Presenter::Impl {
    ComPtr<win::ID3D11Device> device;
    ComPtr<win::ID3D11DeviceContext> context;
    ComPtr<win::IDXGISwapChain1> swapChain;
    ComPtr<win::ID3D11Texture2D> renderTexture;
    ComPtr<win::ID3D11RenderTargetView> renderTarget;
    ComPtr<win::ID3D11VertexShader> vs;
    ComPtr<win::ID3D11PixelShader> ps;
    ComPtr<win::ID3D11Buffer> constantBuffer;
    ComPtr<win::ID3D11SamplerState> sampler;
    ComPtr<win::ID3D11Texture2D> lumaTexture;
    ComPtr<win::ID3D11Texture2D> chromaTexture;
    ComPtr<win::ID3D11ShaderResourceView> lumaView;
    ComPtr<win::ID3D11ShaderResourceView> chromaView;
    std::int32_t planeWidth = 0;
    std::int32_t planeHeight = 0;
    std::int32_t planeSampleFormat = VideoFrame::Samples8Bit;
    std::int32_t outputWidth = 1;
    std::int32_t outputHeight = 1;
    bool ready = false;
    bool hdrOutput = false;
    ComPtr<win::ID3D11PixelShader> psOverlay;
    ComPtr<win::ID3D11BlendState> blendState;
    ComPtr<win::ID3D11Texture2D> subtitleTexture;
    ComPtr<win::ID3D11ShaderResourceView> subtitleView;
    OverlayImage subtitleImage;
    bool subtitleDirty = false;
    std::int32_t subtitleTextureWidth = 0;
    std::int32_t subtitleTextureHeight = 0;
    // A positioned image and the texture it is uploaded to: the overlay and, over it, the
    // message overlay.
    struct Positioned {
        OverlayImage image;
        ComPtr<win::ID3D11Texture2D> texture;
        ComPtr<win::ID3D11ShaderResourceView> view;
        std::int32_t textureWidth = 0;
        std::int32_t textureHeight = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool dirty = false;
    };
    Positioned overlay;
    Positioned messageOverlay;
    ImageSettings settings;
    // The last uploaded frame's geometry and colour tags; its planes stay in the textures, so
    // the copy holds none.
    VideoFrame keptFrame;
    bool hasKeptFrame = false;
    // The first presenter of the process loads the graphics driver on this thread; its
    // destructor waits for it, so no load runs on while the process exits.
    std::thread driverLoad;

    // Device creation (D3D11Presenter_Device.cpp).
    void loadDriverAhead();
    bool createDevice(win::HWND window, int width, int height, bool warp, std::string& error);
    bool createRenderTarget();
    void releaseAll();

    // Drawing (D3D11Presenter.cpp).
    bool createPlaneTextures(int width, int height, int sampleFormat);
    void beginFrame();
    void draw(const VideoFrame& frame);
    void drawPositioned(Positioned& layer);
    void present();
    void drawImage(ComPtr<win::ID3D11ShaderResourceView>& view, int x, int y, int width, int height);
};

}  // namespace CorvelaneVideo
