/*
 * Sends packet reads to av_read_frame, or to a hook while one is installed. The atomic flag is a
 * cheap first test; the hook pointer itself is read and replaced under the mutex.
 */
#include "tools/common/PacketReads.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <memory>
#include <mutex>

namespace CorvelaneVideo {

namespace {

std::mutex hookMutex;
std::shared_ptr<const PacketReadHook> installedHook;
std::atomic<bool> hookInstalled{false};  // keeps the lock off the path when no test scripts reads

}  // namespace

int readToolPacket(AVFormatContext* format, AVPacket* packet)
{
    if (hookInstalled.load(std::memory_order_acquire)) {
        std::shared_ptr<const PacketReadHook> hook;
        {
            // The copied pointer keeps the hook alive while it runs outside the lock, even if it
            // is replaced meanwhile.
            std::lock_guard lock(hookMutex);
            hook = installedHook;
        }
        // Null when the hook was removed after the flag was read.
        if (hook)
            return (*hook)(format, packet);
    }
    return av_read_frame(format, packet);
}

void setToolPacketReadHook(PacketReadHook hook)
{
    std::lock_guard lock(hookMutex);
    installedHook = hook ? std::make_shared<const PacketReadHook>(std::move(hook)) : nullptr;
    hookInstalled.store(installedHook != nullptr, std::memory_order_release);
}

}  // namespace CorvelaneVideo
