// Turning a decoded FFmpeg picture in system memory into the one VideoFrame layout, and the
// colour tags that describe it. Pure functions on caller-owned values: any thread, no shared
// state; the decoding thread calls them for every picture it delivers.
//   FrameConversion.cpp             convertToVideoFrame: the choice of path
//   FrameConversion_AnyLayout.cpp   convertAnyToVideoFrame, the general path
//   FrameConversion_ColourTags.cpp  applyColourTags
//   detail/DirectCopy.cpp, detail/SwscaleConversion.cpp: the direct and the libswscale paths
#pragma once

#include "media/picture/VideoFrame.h"

#include <string>

struct AVFrame;
struct AVPixFmtDescriptor;

namespace CorvelaneVideo {

// Fills width, height, sampleFormat, both planes and both strides of OUT and nothing else.
// Copies NV12, P010LE and little-endian planar YUV/grey itself, hands other layouts to the
// general path and, failing that, to libswscale. False with ERROR set when no path can; OUT may
// then be partly filled.
bool convertToVideoFrame(const AVFrame& source, VideoFrame& out, std::string& error);

// The general path: any layout av_read_image_line2 can read (palette, RGB, big-endian,
// semi-planar, packed), FORMAT being the source's descriptor. Same contract as above.
bool convertAnyToVideoFrame(const AVFrame& source, const AVPixFmtDescriptor& format,
                            VideoFrame& out, std::string& error);

// Sets fullRange, matrix and transfer of OUT from the decoded SOURCE (not from any converted
// copy of it); called right after a successful conversion.
void applyColourTags(const AVFrame& source, VideoFrame& out);

}  // namespace CorvelaneVideo
