/*
 * Keeps the installed virtual world and passes test controls on to it. The same object is also
 * installed as the audio backing, so stepping, hang release and captures act on the streams the
 * program opened. Without a world the controls do nothing and the queries return zero or an empty
 * list.
 */
#include "platform/audio/VirtualEndpoints.h"

#include "platform/audio/detail/VirtualWorld.h"

#include <mutex>

namespace win::virtualaudio {

namespace {

std::mutex worldMutex;
std::shared_ptr<detail::VirtualWorld> installedWorld;

// Returns a counted copy, so callers work on the world after worldMutex is released and a
// concurrent uninstall can't destroy it under them.
std::shared_ptr<detail::VirtualWorld> world()
{
    std::lock_guard lock(worldMutex);
    return installedWorld;
}

}  // namespace

void install(const Configuration& configuration)
{
    auto made = std::make_shared<detail::VirtualWorld>(configuration);
    {
        std::lock_guard lock(worldMutex);
        installedWorld = made;
    }
    detail::installBacking(made);
}

void uninstall()
{
    std::shared_ptr<detail::VirtualWorld> old;
    {
        std::lock_guard lock(worldMutex);
        // The move empties installedWorld but keeps the world alive for the hang release below.
        old = std::move(installedWorld);
    }
    detail::installBacking(nullptr);
    // A thread still hung in a call of the old configuration must not stay blocked for ever.
    if (old)
        old->releaseHangs();
}

void releaseHangs()
{
    if (auto current = world())
        current->releaseHangs();
}

int hungCalls()
{
    auto current = world();
    return current ? current->hungCalls() : 0;
}

void step(int periods)
{
    if (auto current = world())
        current->step(periods);
}

std::vector<Capture> captures()
{
    auto current = world();
    return current ? current->captures() : std::vector<Capture>{};
}

Endpoint standardEndpoint(const std::string& id, const std::string& name)
{
    Endpoint endpoint;
    endpoint.id = id;
    endpoint.name = name;
    // Six rates, three channel counts and five sample layouts give 90 formats.
    for (UINT32 rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
        for (WORD channels : {WORD(2), WORD(6), WORD(8)}) {
            endpoint.exclusiveFormats.push_back({rate, channels, 16, 16, false, 0, 0});
            endpoint.exclusiveFormats.push_back({rate, channels, 24, 24, false, 0, 0});
            // 24 valid bits in a 32-bit container, unlike the packed 24-bit entry above; the
            // trailing zeros accept any channel mask and mean plain samples.
            endpoint.exclusiveFormats.push_back({rate, channels, 32, 24, false, 0, 0});
            endpoint.exclusiveFormats.push_back({rate, channels, 32, 32, false, 0, 0});
            endpoint.exclusiveFormats.push_back({rate, channels, 32, 32, true, 0, 0});
        }
    return endpoint;
}

}  // namespace win::virtualaudio
