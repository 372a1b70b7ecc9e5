#include "platform/audio/detail/Backing.h"

#include <mutex>

namespace win::detail {

namespace {

std::mutex backingMutex;
std::shared_ptr<Backing> installed;

std::shared_ptr<Backing> machineBacking()
{
    static const std::shared_ptr<Backing> machine = [] {
        std::shared_ptr<Backing> alsa = makeAlsaBacking();
        return alsa ? alsa : makeDefaultVirtualBacking();
    }();
    return machine;
}

}  // namespace

std::shared_ptr<Backing> currentBacking()
{
    {
        std::lock_guard lock(backingMutex);
        if (installed)
            return installed;
    }
    return machineBacking();
}

void installBacking(std::shared_ptr<Backing> backing)
{
    std::lock_guard lock(backingMutex);
    installed = std::move(backing);
}

}  // namespace win::detail
