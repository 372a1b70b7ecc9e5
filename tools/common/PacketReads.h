// The packet reads of the tool engines (the converter's sound input, the trimmer), gathered so
// tests can script read errors. Any thread; a test sets the hook before a job starts.
#pragma once

#include <functional>

struct AVFormatContext;
struct AVPacket;

namespace CorvelaneVideo {

// av_read_frame, unless a test installed a hook.
int readToolPacket(AVFormatContext* format, AVPacket* packet);

using PacketReadHook = std::function<int(AVFormatContext* format, AVPacket* packet)>;

// Test seam: reads from now on go through HOOK; an empty one restores av_read_frame.
void setToolPacketReadHook(PacketReadHook hook);

}  // namespace CorvelaneVideo
