/*
 * Turns pixel rectangles, colour tags and settings into the numbers the shader reads, so the
 * shader needs to know neither sample depth nor output size. The picture function fills all eight
 * registers from values that are already laid out. The overlay function sets only rect, uvr and
 * hdr.z and relies on the zeros elsewhere, which mean no turn and no mirror.
 */
#include "render/presenter/RegisterBlock.h"

#include "media/picture/ColourMatrix.h"

#include <algorithm>

namespace CorvelaneVideo {

namespace {

Float4 float4(double x, double y, double z, double w)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

}  // namespace

RegisterBlock pictureRegisters(const VideoFrame& frame, const PictureLayout& layout, const ImageSettings& settings,
                               int outputWidth, int outputHeight, bool hdrOutput)
{
    const bool wide = frame.sampleFormat == VideoFrame::Samples16Bit;
    const int bits = wide ? 10 : 8;
    // Rescales 8-bit code values to the sample depth: at 10 bits s is 4 and m is 1023, so the luma
    // offset 16 becomes 64 / 1023.
    const double s = 1 << (bits - 8);
    const double m = (1 << bits) - 1;
    const double W = outputWidth;
    const double H = outputHeight;
    const MatrixCoefficients k = matrixCoefficients(frame.matrix);

    RegisterBlock p;
    // Clip space runs from -1 to 1 with y pointing up, so y is flipped. On an output 1920 wide, x
    // = 480 gives 2 * 480 / 1920 - 1 = -0.5.
    p.rect = float4(2 * layout.x / W - 1, 1 - 2 * layout.y / H, 2 * (layout.x + layout.width) / W - 1,
                    1 - 2 * (layout.y + layout.height) / H);
    const int quarterTurns = (layout.rotation / 90) % 4;
    // Limited range stretches to full: at 8 bits, luma code 235 gives (235 - 16) / 219 = 1.
    if (frame.fullRange)
        p.a = float4(quarterTurns, 0, 1, 1);
    else
        p.a = float4(quarterTurns, 16 * s / m, m / (219 * s), m / (224 * s));
    // 16-bit samples hold 10-bit values in their top bits: a texel of v * 64 / 65535 times
    // 65535 / 65472 reads v / 1023.
    p.b = float4(128 * s / m, k.kr, k.kb, wide ? 65535.0 / 65472.0 : 1.0);
    p.hdr = float4(frame.transfer, toneMapExposure, hdrOutput ? 1 : 0, 0);
    // The shader raises to 1 / gamma, so the floor of 0.1 keeps that exponent finite.
    p.adj1 = float4(settings.brightness, settings.contrast, settings.saturation, std::max(settings.gamma, 0.1));
    p.adj2 = float4(settings.temperature, settings.sharpness, 1.0 / std::max(1, frame.width),
                    1.0 / std::max(1, frame.height));
    p.uvr = float4(layout.shownLeft, layout.shownTop, layout.shownRight, layout.shownBottom);
    p.geo = float4(layout.mirrorH ? 1 : 0, layout.mirrorV ? 1 : 0, isNeutralPicture(settings) ? 0 : 1, 0);
    return p;
}

RegisterBlock overlayRegisters(int x, int y, int width, int height, int outputWidth, int outputHeight,
                               bool hdrOutput)
{
    const float W = static_cast<float>(outputWidth);
    const float H = static_cast<float>(outputHeight);
    RegisterBlock p;
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    p.rect = {2.0f * left / W - 1.0f, 1.0f - 2.0f * top / H, 2.0f * (left + static_cast<float>(width)) / W - 1.0f,
              1.0f - 2.0f * (top + static_cast<float>(height)) / H};
    p.uvr = {0, 0, 1, 1};
    p.hdr.z = hdrOutput ? 1.0f : 0.0f;
    return p;
}

}  // namespace CorvelaneVideo
