// Reading HDR side data into a StreamInfo. Side data is taken only when it is at least as large
// as the record read from it, so a short or malformed entry is ignored rather than over-read.
#pragma once

#include "media/probe/MediaInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace CorvelaneVideo::detail {

template <typename Record>
const Record* sizedSideData(const std::uint8_t* data, std::size_t size)
{
    return data && size >= sizeof(Record) ? reinterpret_cast<const Record*>(data) : nullptr;
}

template <typename Record>
const Record* streamSideData(const AVStream& stream, AVPacketSideDataType type)
{
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(&stream, type, &size);
    return sizedSideData<Record>(data, size);
}

template <typename Record>
const Record* frameSideData(const AVFrame& frame, AVFrameSideDataType type)
{
    const AVFrameSideData* entry = av_frame_get_side_data(&frame, type);
    return entry ? sizedSideData<Record>(entry->data, entry->size) : nullptr;
}

// The stream's content light level, mastering peak and Dolby Vision record, and hdrKind.
void readStreamHdr(const AVStream& stream, StreamInfo& info);

// Light levels carried by a decoded frame replace those found before.
void readFrameLightLevels(const AVFrame& frame, StreamInfo& info);

}  // namespace CorvelaneVideo::detail
