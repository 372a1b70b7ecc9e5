// The presenter's constant buffer P (register b0): eight float4 registers, 128 bytes, filled for
// the picture from its frame, layout and settings, or for an overlay image. Pure functions; the
// presenter calls them on the GUI thread.
#pragma once

#include "media/picture/VideoFrame.h"
#include "render/settings/ImageSettings.h"
#include "render/settings/PictureLayout.h"

namespace CorvelaneVideo {

struct Float4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct RegisterBlock {
    Float4 rect;  // left, top, right, bottom in clip space
    Float4 a;     // quarter turns clockwise, luma offset, luma scale, chroma scale
    Float4 b;     // chroma centre, Kr, Kb, texture scale
    Float4 hdr;   // transfer, exposure, HDR output, 0
    Float4 adj1;  // brightness, contrast, saturation, gamma
    Float4 adj2;  // temperature, sharpness, 1 / picture width, 1 / picture height
    Float4 uvr;   // shown part of the picture after the crop
    Float4 geo;   // mirror horizontally, mirror vertically, colour adjustments on, 0
};
static_assert(sizeof(RegisterBlock) == 128);

inline constexpr float toneMapExposure = 1.6f;

// Reads the frame's size, sample format, range, matrix and transfer; computed in double.
RegisterBlock pictureRegisters(const VideoFrame& frame, const PictureLayout& layout, const ImageSettings& settings,
                               int outputWidth, int outputHeight, bool hdrOutput);

// An image at X, Y of WIDTH x HEIGHT output pixels, drawn whole; computed in single precision.
RegisterBlock overlayRegisters(int x, int y, int width, int height, int outputWidth, int outputHeight,
                               bool hdrOutput);

}  // namespace CorvelaneVideo
