// The one byte that the engine and the render thread both write to say whether sound is starting,
// playing, paused or stopped. It is shared without a lock as an atomic byte (EngineStateByte);
// nothing else is published through it, so relaxed order is enough for its users.
#pragma once

#include <atomic>
#include <cstdint>

namespace Corvelane {

enum class EngineState : std::uint8_t {
    Stopped = 0,   // no output runs
    Starting = 1,  // a full start has begun, the render thread has not reported yet
    Playing = 2,   // the render thread is rendering
    Paused = 3,    // the render thread holds the stream paused
};

using EngineStateByte = std::atomic<std::uint8_t>;

inline void storeState(EngineStateByte& byte, EngineState state)
{
    byte.store(static_cast<std::uint8_t>(state), std::memory_order_relaxed);
}

inline EngineState loadState(const EngineStateByte& byte)
{
    return static_cast<EngineState>(byte.load(std::memory_order_relaxed));
}

}  // namespace Corvelane
