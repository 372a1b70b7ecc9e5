/*
 * Uploads decoded frames to two plane textures and composes each shown picture offscreen: the
 * picture quad first, then the subtitle image, the overlay and the message overlay, after which
 * present copies the result into the swap chain's back buffer. uploadFrame keeps the frame's
 * description without its planes, so redraw can repeat the whole composition from the textures.
 * The setters store their state and call redraw, which does nothing until createDevice has
 * succeeded and a frame was uploaded. Overlay pixels go to the GPU lazily, inside draw, under the
 * control of a dirty flag.
 */
#include "render/presenter/D3D11Presenter.h"

#include "media/picture/FramePlanes.h"
#include "platform/trace/StartupTrace.h"
#include "render/presenter/RegisterBlock.h"
#include "render/presenter/detail/PresenterImpl.h"
#include "render/settings/PictureLayout.h"

#include <cstdint>

namespace CorvelaneVideo {

using namespace win;

namespace {

// What redraw needs of a frame: everything but its planes, which stay in the textures.
VideoFrame keptFrameOf(const VideoFrame& frame)
{
    // Copied field by field so that the plane buffers are not duplicated. uploadFrame itself draws
    // from this copy, so a field that the layout or the registers come to depend on must be added
    // here, or it keeps its default even on the first draw.
    VideoFrame kept;
    kept.time = frame.time;
    kept.width = frame.width;
    kept.height = frame.height;
    kept.sampleFormat = frame.sampleFormat;
    kept.lumaStride = frame.lumaStride;
    kept.chromaStride = frame.chromaStride;
    kept.sampleAspect = frame.sampleAspect;
    kept.rotation = frame.rotation;
    kept.fullRange = frame.fullRange;
    kept.matrix = frame.matrix;
    kept.transfer = frame.transfer;
    return kept;
}

// An image that may be uploaded: a size and at least the bytes that size needs.
bool drawable(const OverlayImage& image)
{
    // UpdateSubresource reads height rows of width * 4 bytes through a bare pointer, so a shorter
    // buffer would be read past its end. 1920 x 1080 needs 8,294,400 bytes; the factors are
    // widened first so that the product is not formed in 32-bit int.
    return !image.isEmpty() &&
           image.pixels.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

// One mip level and default usage, since the pixels arrive later through UpdateSubresource. Null
// on failure, which each caller tests.
ComPtr<ID3D11Texture2D> makeTexture(ID3D11Device* device, int width, int height, DXGI_FORMAT format)
{
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ComPtr<ID3D11Texture2D> texture;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, texture.GetAddressOf())))
        return nullptr;
    return texture;
}

// Stores a copy, so the caller's image may go after the call. Null stores an empty image, which
// drawable refuses, and the layer vanishes. The GPU side is left to drawPositioned, so this works
// before a device exists.
void place(D3D11Presenter::Impl::Positioned& layer, const OverlayImage* image, int x, int y)
{
    layer.image = image ? *image : OverlayImage{};
    layer.x = x;
    layer.y = y;
    layer.dirty = true;
}

// A texture and its view for an overlay image of WIDTH x HEIGHT; both empty on failure.
void makeImageTexture(ID3D11Device* device, int width, int height, ComPtr<ID3D11Texture2D>& texture,
                      ComPtr<ID3D11ShaderResourceView>& view)
{
    // The old view goes first because it refers to the old texture. When the new view cannot be
    // made the texture is dropped too, so a caller finds both or neither.
    view = nullptr;
    texture = makeTexture(device, width, height, DXGI_FORMAT_B8G8R8A8_UNORM);
    if (texture && FAILED(device->CreateShaderResourceView(texture.Get(), nullptr, view.GetAddressOf())))
        texture = nullptr;
}

}  // namespace

D3D11Presenter::D3D11Presenter() : impl_(std::make_unique<Impl>()) { impl_->loadDriverAhead(); }

// The driver-loading thread is held by Impl and so must have ended before Impl is destroyed. Only
// the presenter that started it has anything to join.
D3D11Presenter::~D3D11Presenter()
{
    impl_->releaseAll();
    if (impl_->driverLoad.joinable())
        impl_->driverLoad.join();
}

bool D3D11Presenter::createDevice(HWND window, int width, int height, bool warp, std::string& error)
{
    return impl_->createDevice(window, width, height, warp, error);
}

// Becomes true at the very end of a successful createDevice and false again in releaseAll. It
// stays true when a resize loses the render target; draw, beginFrame and present test for that
// themselves.
bool D3D11Presenter::isReady() const
{
    return impl_->ready;
}

bool D3D11Presenter::uploadFrame(const VideoFrame& frame)
{
    Impl& d = *impl_;
    // The planes are checked before the uploads below, which trust the strides and read through
    // raw pointers.
    if (!d.ready || frame.luma.empty() || frame.chroma.empty() || !videoFramePlanesComplete(frame))
        return false;
    // Textures are reused while size and sample format stay the same. A changed stride needs no
    // new ones, as it is passed with each upload.
    const bool texturesFit = d.lumaTexture && d.chromaTexture && d.planeWidth == frame.width &&
                             d.planeHeight == frame.height && d.planeSampleFormat == frame.sampleFormat;
    // On failure the old plane textures are gone as well, so draw shows nothing until a later
    // frame gets its textures.
    if (!texturesFit && !d.createPlaneTextures(frame.width, frame.height, frame.sampleFormat))
        return false;
    // The null box means the whole texture, and the stride steps over row padding: with 1920 8-bit
    // samples and a stride of 2048, the last 128 bytes of each row are skipped.
    d.context->UpdateSubresource(d.lumaTexture.Get(), 0, nullptr, frame.luma.data(),
                                 static_cast<UINT>(frame.lumaStride), 0);
    d.context->UpdateSubresource(d.chromaTexture.Get(), 0, nullptr, frame.chroma.data(),
                                 static_cast<UINT>(frame.chromaStride), 0);
    // Replaced only after both uploads, so the kept geometry and colour tags describe what the
    // textures hold.
    d.keptFrame = keptFrameOf(frame);
    d.hasKeptFrame = true;
    d.draw(d.keptFrame);
    platform::trace::markStartStep(platform::trace::StartStep::FirstPicturePresented);
    return true;
}

void D3D11Presenter::redraw()
{
    if (impl_->ready && impl_->hasKeptFrame)
        impl_->draw(impl_->keptFrame);
}

void D3D11Presenter::clear()
{
    Impl& d = *impl_;
    if (!d.ready)
        return;
    // Overlay and subtitle images are kept but no longer shown: with no kept frame redraw returns
    // at once, so a setter called now becomes visible with the next uploadFrame.
    d.hasKeptFrame = false;
    d.beginFrame();
    d.present();
}

void D3D11Presenter::resize(int width, int height)
{
    Impl& d = *impl_;
    // A size that stands is kept only while its render target does: a failed re-creation is
    // tried again by the next resize.
    if (!d.ready || width < 1 || height < 1 ||
        (width == d.outputWidth && height == d.outputHeight && d.renderTarget))
        return;
    d.outputWidth = width;
    d.outputHeight = height;
    if (d.swapChain) {
        d.context->OMSetRenderTargets(0, nullptr, nullptr);
        // Zero buffers and an unknown format keep the chain's present count and format, so a
        // 10-bit HDR chain stays one. ResizeBuffers fails while a back buffer is still referenced,
        // which is why present holds its reference only briefly.
        if (FAILED(d.swapChain->ResizeBuffers(0, static_cast<UINT>(width), static_cast<UINT>(height),
                                              DXGI_FORMAT_UNKNOWN, 0))) {
            // A target of the old size must not survive: it would no longer match outputWidth and
            // outputHeight, which the viewport and layout use.
            d.renderTarget = nullptr;
            d.renderTexture = nullptr;
            return;
        }
    }
    // The new texture has no defined content and nothing is drawn here; the next redraw,
    // uploadFrame or clear fills it.
    d.createRenderTarget();
}

void D3D11Presenter::setImageSettings(const ImageSettings& settings)
{
    impl_->settings = settings;
    redraw();
}

void D3D11Presenter::setOverlay(const OverlayImage* image, int x, int y)
{
    place(impl_->overlay, image, x, y);
    redraw();
}

void D3D11Presenter::setMessageOverlay(const OverlayImage* image, int x, int y)
{
    place(impl_->messageOverlay, image, x, y);
    redraw();
}

void D3D11Presenter::setSubtitleImage(const OverlayImage* image)
{
    Impl& d = *impl_;
    d.subtitleImage = image ? *image : OverlayImage{};
    d.subtitleDirty = true;
    redraw();
}

bool D3D11Presenter::Impl::createPlaneTextures(int width, int height, int sampleFormat)
{
    lumaView = nullptr;
    chromaView = nullptr;
    lumaTexture = nullptr;
    chromaTexture = nullptr;
    // A failed creation leaves a size of 0 x 0, which no usable frame matches.
    planeWidth = planeHeight = 0;
    const bool wide = sampleFormat == VideoFrame::Samples16Bit;
    lumaTexture = makeTexture(device.Get(), width, height, wide ? DXGI_FORMAT_R16_UNORM : DXGI_FORMAT_R8_UNORM);
    // Chroma has half the resolution, rounded up so that odd sizes keep their last column and row:
    // 1919 x 1079 gives 960 x 540. Both chroma samples share one two-channel texel.
    chromaTexture = makeTexture(device.Get(), (width + 1) / 2, (height + 1) / 2,
                                wide ? DXGI_FORMAT_R16G16_UNORM : DXGI_FORMAT_R8G8_UNORM);
    if (!lumaTexture || !chromaTexture ||
        FAILED(device->CreateShaderResourceView(lumaTexture.Get(), nullptr, lumaView.GetAddressOf())) ||
        FAILED(device->CreateShaderResourceView(chromaTexture.Get(), nullptr, chromaView.GetAddressOf()))) {
        lumaView = nullptr;
        chromaView = nullptr;
        lumaTexture = nullptr;
        chromaTexture = nullptr;
        return false;
    }
    planeWidth = width;
    planeHeight = height;
    planeSampleFormat = sampleFormat;
    return true;
}

void D3D11Presenter::Impl::beginFrame()
{
    if (!renderTarget)
        return;
    ID3D11RenderTargetView* targets[] = {renderTarget.Get()};
    context->OMSetRenderTargets(1, targets, nullptr);
    const FLOAT black[4] = {0, 0, 0, 1};
    // What the picture quad does not cover stays opaque black.
    context->ClearRenderTargetView(renderTarget.Get(), black);
    const D3D11_VIEWPORT viewport{0, 0, static_cast<FLOAT>(outputWidth), static_cast<FLOAT>(outputHeight), 0, 1};
    context->RSSetViewports(1, &viewport);
}

void D3D11Presenter::Impl::draw(const VideoFrame& frame)
{
    // Without a render target (its re-creation failed) nothing is drawn until a resize makes one.
    if (!renderTarget || !lumaView || !chromaView)
        return;
    // Worked out anew for each draw, so changed settings or a new output size take effect without
    // another upload.
    const PictureLayout layout = computePictureLayout(frame.width, frame.height, frame.sampleAspect, frame.rotation,
                                                      settings, outputWidth, outputHeight);
    const RegisterBlock registers = pictureRegisters(frame, layout, settings, outputWidth, outputHeight, hdrOutput);
    // The one constant buffer serves the picture and the overlays. It must hold the picture's
    // registers until the first Draw; drawImage then overwrites it for each image.
    context->UpdateSubresource(constantBuffer.Get(), 0, nullptr, &registers, 0, 0);
    beginFrame();

    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->VSSetShader(vs.Get(), nullptr, 0);
    context->PSSetShader(ps.Get(), nullptr, 0);
    ID3D11Buffer* buffers[] = {constantBuffer.Get()};
    context->VSSetConstantBuffers(0, 1, buffers);
    context->PSSetConstantBuffers(0, 1, buffers);
    ID3D11ShaderResourceView* planes[] = {lumaView.Get(), chromaView.Get()};
    context->PSSetShaderResources(0, 2, planes);
    ID3D11SamplerState* samplers[] = {sampler.Get()};
    context->PSSetSamplers(0, 1, samplers);
    // No vertex buffer is bound: the four strip corners are produced by the vertex shader.
    // Blending is off here, as drawImage restores the default state after itself.
    context->Draw(4, 0);

    // The subtitle image is painted for the output size; one of another size (just after a
    // resize) waits for its repaint.
    if (drawable(subtitleImage) && subtitleImage.width == outputWidth && subtitleImage.height == outputHeight) {
        if (!subtitleTexture || subtitleTextureWidth != outputWidth || subtitleTextureHeight != outputHeight) {
            makeImageTexture(device.Get(), outputWidth, outputHeight, subtitleTexture, subtitleView);
            // Recorded even when creation failed; the null texture alone causes another try at the
            // next draw.
            subtitleTextureWidth = outputWidth;
            subtitleTextureHeight = outputHeight;
            // A new texture holds no pixels yet, so the image is uploaded even if an earlier
            // texture already had it.
            subtitleDirty = true;
        }
        if (subtitleTexture && subtitleView) {
            if (subtitleDirty) {
                context->UpdateSubresource(subtitleTexture.Get(), 0, nullptr, subtitleImage.pixels.data(),
                                           static_cast<UINT>(subtitleImage.width) * 4, 0);
                subtitleDirty = false;
            }
            drawImage(subtitleView, 0, 0, outputWidth, outputHeight);
        }
    }

    drawPositioned(overlay);
    drawPositioned(messageOverlay);

    // Unbound so that the context does not keep plane textures alive that createPlaneTextures may
    // replace.
    ID3D11ShaderResourceView* none[] = {nullptr, nullptr};
    context->PSSetShaderResources(0, 2, none);
    present();
}

void D3D11Presenter::Impl::drawPositioned(Positioned& layer)
{
    const OverlayImage& image = layer.image;
    // Skips layers wholly outside the output. With a width of 300, x = -300 ends at 0 and is
    // skipped, while x = -299 still shows one column. The sum is 64-bit so that a large position
    // and width cannot overflow.
    if (!drawable(image) || layer.x >= outputWidth || layer.y >= outputHeight ||
        std::int64_t{layer.x} + image.width <= 0 || std::int64_t{layer.y} + image.height <= 0)
        return;
    if (!layer.texture || layer.textureWidth != image.width || layer.textureHeight != image.height) {
        makeImageTexture(device.Get(), image.width, image.height, layer.texture, layer.view);
        layer.textureWidth = image.width;
        layer.textureHeight = image.height;
        layer.dirty = true;
    }
    if (!layer.texture || !layer.view)
        return;
    if (layer.dirty) {
        context->UpdateSubresource(layer.texture.Get(), 0, nullptr, image.pixels.data(),
                                   static_cast<UINT>(image.width) * 4, 0);
        layer.dirty = false;
    }
    drawImage(layer.view, layer.x, layer.y, image.width, image.height);
}

// Relies on draw having set the vertex shader, topology, constant buffer slots and sampler; it
// swaps only the pixel shader. The image uses slot 2, leaving the planes in slots 0 and 1.
void D3D11Presenter::Impl::drawImage(ComPtr<ID3D11ShaderResourceView>& view, int x, int y, int width, int height)
{
    const RegisterBlock registers = overlayRegisters(x, y, width, height, outputWidth, outputHeight, hdrOutput);
    context->UpdateSubresource(constantBuffer.Get(), 0, nullptr, &registers, 0, 0);
    context->PSSetShader(psOverlay.Get(), nullptr, 0);
    ID3D11ShaderResourceView* views[] = {view.Get()};
    context->PSSetShaderResources(2, 1, views);
    const FLOAT blendFactor[4] = {0, 0, 0, 0};
    context->OMSetBlendState(blendState.Get(), blendFactor, 0xFFFFFFFFu);
    context->Draw(4, 0);
    // Back to the default state, without blending, so that the next picture is written opaquely.
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    ID3D11ShaderResourceView* none[] = {nullptr};
    context->PSSetShaderResources(2, 1, none);
}

void D3D11Presenter::Impl::present()
{
    if (!swapChain || !renderTexture)
        return;
    ComPtr<ID3D11Texture2D> backBuffer;
    if (FAILED(swapChain->GetBuffer(0, uuidOf<ID3D11Texture2D>(), reinterpret_cast<void**>(backBuffer.GetAddressOf()))))
        return;
    // CopyResource needs equal sizes and compatible formats, which holds because
    // createRenderTarget follows the chain's size and HDR choice.
    context->CopyResource(backBuffer.Get(), renderTexture.Get());
    backBuffer = nullptr;
    // An interval of 1 ties the picture to the vertical blank, so this call may block the calling
    // thread.
    swapChain->Present(1, 0);
}

}  // namespace CorvelaneVideo
