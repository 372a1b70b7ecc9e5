/*
 * Decides which backing serves the caller: the installed one if there is one, else a machine
 * backing that is built on first need and kept for the life of the process.
 */
#include "platform/audio/detail/Backing.h"

#include <mutex>

namespace win::detail {

namespace {

std::mutex backingMutex;
std::shared_ptr<Backing> installed;

// No sound output: the enumerator lists nothing and has no default endpoint.
class SilentBacking : public EndpointBacking {
public:
    const std::vector<EndpointEntry>& endpoints() const override { return none_; }
    int defaultEndpoint() const override { return -1; }
    IAudioClient* makeClient(std::size_t) override { return nullptr; }

private:
    std::vector<EndpointEntry> none_;
};

std::shared_ptr<Backing> machineBacking()
{
    // The static's initialiser runs once even when several threads arrive together, so ALSA is
    // probed a single time and its outcome stays.
    static const std::shared_ptr<Backing> machine = [] {
        std::shared_ptr<Backing> alsa = makeAlsaBacking();
        return alsa ? alsa : makeSilentBacking();
    }();
    return machine;
}

}  // namespace

std::shared_ptr<Backing> makeSilentBacking()
{
    return std::make_shared<SilentBacking>();
}

std::shared_ptr<Backing> currentBacking()
{
    {
        std::lock_guard lock(backingMutex);
        if (installed)
            return installed;
    }
    // Reached with the lock released, so a slow first probe does not block installBacking.
    return machineBacking();
}

void installBacking(std::shared_ptr<Backing> backing)
{
    std::lock_guard lock(backingMutex);
    installed = std::move(backing);
}

}  // namespace win::detail
