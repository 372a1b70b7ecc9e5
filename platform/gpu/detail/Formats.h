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
};

// Null for a format the layer does not know.
const FormatInfo* formatInfo(win::DXGI_FORMAT format);
const char* formatName(win::DXGI_FORMAT format);

}  // namespace platform::gpu
