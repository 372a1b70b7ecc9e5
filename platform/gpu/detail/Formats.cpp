/*
 * Looks up the OpenGL form of a DXGI format, and its name for messages, in one constant table.
 */
#include "platform/gpu/detail/Formats.h"

#include <array>

namespace platform::gpu {

namespace {

using namespace win;

// Entries that leave out the last value get layoutFormat 0. Only B8G8R8A8 sets it, because its
// blue-first transfer order differs from the order its GL_RGBA8 storage suggests.
const std::array<FormatInfo, 6> formats = {{
    {DXGI_FORMAT_R8_UNORM, "R8_UNORM", GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false},
    {DXGI_FORMAT_R16_UNORM, "R16_UNORM", GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, false},
    {DXGI_FORMAT_R8G8_UNORM, "R8G8_UNORM", GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false},
    {DXGI_FORMAT_R16G16_UNORM, "R16G16_UNORM", GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM, "B8G8R8A8_UNORM", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true, GL_RGBA},
    {DXGI_FORMAT_R10G10B10A2_UNORM, "R10G10B10A2_UNORM", GL_RGB10_A2, GL_RGBA,
     GL_UNSIGNED_INT_2_10_10_10_REV, 4, true},
}};

}  // namespace

// The pointer leads into the constant table, so it stays valid and nobody frees it.
const FormatInfo* formatInfo(win::DXGI_FORMAT format)
{
    for (const FormatInfo& f : formats) {
        if (f.format == format)
            return &f;
    }
    return nullptr;
}

// Never returns null, unlike formatInfo, so callers can append the result to a string unchecked.
const char* formatName(win::DXGI_FORMAT format)
{
    if (format == DXGI_FORMAT_UNKNOWN)
        return "UNKNOWN";
    const FormatInfo* f = formatInfo(format);
    return f ? f->name : "unsupported";
}

}  // namespace platform::gpu
