// The DXGI formats the layer knows, with their OpenGL storage and pixel transfer forms.
#pragma once

#include "platform/gpu/Dxgi.h"
#include "platform/gpu/detail/GlContext.h"

namespace platform::gpu {

struct FormatInfo {
    win::DXGI_FORMAT format;
    const char* name;
    GLenum internalFormat;
    GLenum transferFormat;
    GLenum transferType;
    unsigned bytesPerPixel;
    bool renderTarget;
    // 0, or the unsized internal format which, made with the transfer form, has the GL keep the
    // texels in just that layout: B8G8R8A8 then lies in memory as B, G, R, A, as Direct3D keeps
    // it, and its uploads, copies and read-backs move bytes without swapping red and blue.
    GLenum layoutFormat = 0;
};

// Null for a format the layer does not know.
const FormatInfo* formatInfo(win::DXGI_FORMAT format);
const char* formatName(win::DXGI_FORMAT format);

}  // namespace platform::gpu
