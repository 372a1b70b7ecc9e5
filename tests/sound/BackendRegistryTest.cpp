/*
 * Tests the registry that stores a requested format, a requested output mode and a backend status
 * for a key, and merges them into one OutputStatus. The address of an AudioFormat is the key, not
 * its contents: the keys here are all equal in value and still have separate records. The tests
 * share a single registry instance, so they clear their keys before they end; otherwise a later
 * local object at the same address could find old data.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "sound/registry/BackendRegistry.h"

namespace Corvelane {
namespace {

SourceFormat source(std::uint32_t rate, std::uint16_t channels)
{
    SourceFormat format;
    format.sampleRate = rate;
    format.channels = channels;
    format.validBits = 24;
    format.containerBits = 32;
    format.lossless = true;
    return format;
}

// Sets the flags and the mode to values other than the defaults, so that a field lost on the way
// into OutputStatus shows up.
BackendStatus opened(std::uint32_t rate)
{
    BackendStatus status;
    status.sampleRate = rate;
    status.channels = 2;
    status.exclusive = true;
    status.actualMode = OutputMode::Exclusive;
    status.srcActive = true;
    status.windowsMixerActive = true;
    status.bitPerfect = true;
    status.failed = true;
    status.endpointId = "endpoint";
    return status;
}

// The record expected when no request is stored: shared mode, zero rate and channels, 64-bit float
// and no flag set.
void expectDefault(const OutputStatus& status)
{
    EXPECT_EQ(status.requestedMode, OutputMode::Shared);
    EXPECT_EQ(status.actualMode, OutputMode::Shared);
    EXPECT_EQ(status.engineSampleRate, 0u);
    EXPECT_EQ(status.engineChannels, 0u);
    EXPECT_EQ(status.engineBits, 64u);
    EXPECT_TRUE(status.engineIsFloat);
    EXPECT_FALSE(status.valid);
    EXPECT_FALSE(status.srcActive || status.windowsMixerActive || status.processingActive
                 || status.bitPerfect || status.failed);
    EXPECT_TRUE(status.backend.endpointId.empty());
}

TEST(BackendRegistry, NullKeyAndStatusWithoutRequestGiveTheDefaultRecord)
{
    auto& registry = BackendRegistry::instance();
    expectDefault(registry.outputStatus(nullptr));

    const AudioFormat key{};
    // Mode and status are stored, but without a request they must not show in the merged record.
    registry.setStatus(&key, opened(48000));
    registry.setRequestedMode(&key, OutputMode::Exclusive);
    expectDefault(registry.outputStatus(&key));
    registry.clear(&key);
}

TEST(BackendRegistry, OutputStatusBundlesRequestModeAndStatus)
{
    auto& registry = BackendRegistry::instance();
    const AudioFormat key{};
    registry.setRequest(&key, source(96000, 6));
    OutputStatus status = registry.outputStatus(&key);
    // The engine's rate and channels already come from the request, but the record becomes valid
    // only with a status.
    EXPECT_FALSE(status.valid);
    EXPECT_EQ(status.engineSampleRate, 96000u);
    EXPECT_EQ(status.engineChannels, 6u);
    EXPECT_EQ(status.request.validBits, 24u);

    registry.setRequestedMode(&key, OutputMode::AutoDirect);
    registry.setStatus(&key, opened(96000));
    status = registry.outputStatus(&key);
    EXPECT_TRUE(status.valid);
    EXPECT_EQ(status.requestedMode, OutputMode::AutoDirect);
    EXPECT_EQ(status.actualMode, OutputMode::Exclusive);
    EXPECT_TRUE(status.srcActive && status.windowsMixerActive && status.bitPerfect && status.failed);
    // opened() does not set this flag, so it must stay false.
    EXPECT_FALSE(status.processingActive);
    EXPECT_EQ(status.backend.endpointId, "endpoint");

    registry.eraseStatus(&key);
    // Erasing the status takes back validity and leaves the requested mode alone.
    EXPECT_FALSE(registry.outputStatus(&key).valid);
    EXPECT_EQ(registry.requestedMode(&key), OutputMode::AutoDirect);
    registry.clear(&key);
}

TEST(BackendRegistry, NewRequestLeavesOnlyItselfAndClearRemovesAll)
{
    auto& registry = BackendRegistry::instance();
    const AudioFormat key{};
    registry.setRequest(&key, source(44100, 2));
    registry.setRequestedMode(&key, OutputMode::Exclusive);
    registry.setStatus(&key, opened(44100));
    // A new request resets the mode to Shared and drops the status, so a caller must set the
    // request first and the other two after it.
    registry.setRequest(&key, source(48000, 2));

    SourceFormat request;
    ASSERT_TRUE(registry.request(&key, request));
    EXPECT_EQ(request.sampleRate, 48000u);
    EXPECT_EQ(registry.requestedMode(&key), OutputMode::Shared);
    EXPECT_FALSE(registry.outputStatus(&key).valid);

    registry.clear(&key);
    EXPECT_FALSE(registry.request(&key, request));
    expectDefault(registry.outputStatus(&key));
}

// Six users at once, each on keys of its own and one shared key, as the decoders, the engine and
// several render threads of a multi-view window are.
TEST(BackendRegistry, SixConcurrentUsers)
{
    auto& registry = BackendRegistry::instance();
    std::array<AudioFormat, 6> own{};
    const AudioFormat shared{};
    std::vector<std::thread> users;
    for (int u = 0; u < 6; ++u) {
        users.emplace_back([&, u] {
            const AudioFormat* key = &own[static_cast<std::size_t>(u)];
            for (int i = 0; i < 2000; ++i) {
                // The rate changes on every pass, so a stale record is noticed: user 3 in pass 7
                // expects 3007.
                const auto rate = static_cast<std::uint32_t>(1000 * u + i);
                registry.setRequest(key, source(rate, 2));
                registry.setRequestedMode(key, OutputMode::Exclusive);
                registry.setStatus(key, opened(rate));
                const OutputStatus status = registry.outputStatus(key);
                ASSERT_TRUE(status.valid);
                ASSERT_EQ(status.engineSampleRate, rate);
                ASSERT_EQ(status.backend.sampleRate, rate);
                registry.setStatus(&shared, opened(rate));
                // The result is not checked, because another thread may have replaced the shared
                // status in between.
                registry.outputStatus(&shared);
                // Makes the next pass create the record anew while other threads use the registry.
                if (i % 7 == 0)
                    registry.clear(key);
            }
            // The last pass, 1999, is not a multiple of 7 and leaves a record behind.
            registry.clear(key);
        });
    }
    // The threads use own and shared by reference, so they must finish before the final checks and
    // before those objects go.
    for (auto& user : users)
        user.join();
    registry.clear(&shared);
    for (const auto& key : own)
        expectDefault(registry.outputStatus(&key));
}

}  // namespace
}  // namespace Corvelane
