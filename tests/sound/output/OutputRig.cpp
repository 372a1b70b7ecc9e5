/*
 * A test installs a virtual sound setup that records what is played, then builds the engine's end
 * of the stream around one format record. The address of that record is the key under which the
 * registry holds the source description, so the record must stay in place while a backend uses it.
 * Bytes go from the feeder thread into the ring, and start() hands the backend the ring, the end
 * flag and the state byte by pointer, so the backend has to be stopped before the EngineSide goes.
 */
#include "tests/sound/output/OutputRig.h"

#include "sound/output/OutputDeadlines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace CorvelaneTest {

using namespace Corvelane;

VirtualSound::VirtualSound(win::virtualaudio::Configuration configuration)
{
    configuration.captureDir = dir_.path();
    win::virtualaudio::install(configuration);
}

VirtualSound::~VirtualSound()
{
    // This runs before dir_ is destroyed, so the capture folder still exists while the virtual
    // setup is taken down.
    win::virtualaudio::uninstall();
    setOutputDeadlines({});
}

std::size_t VirtualSound::captureCount() const
{
    return win::virtualaudio::captures().size();
}

std::vector<std::uint8_t> VirtualSound::captureBytes(std::size_t index) const
{
    auto list = win::virtualaudio::captures();
    return index < list.size() ? readBytes(list[index].data) : std::vector<std::uint8_t>{};
}

std::string VirtualSound::sidecar(std::size_t index) const
{
    auto list = win::virtualaudio::captures();
    if (index >= list.size())
        return {};
    std::ifstream in(list[index].sidecar);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

EngineSide::EngineSide(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint64_t ringBytes)
    : ring(ringBytes)
{
    format.sampleRate = rate;
    format.channels = channels;
    format.bitsPerSample = bits;
    // With 2 channels of 64 bits a frame is 16 bytes, which at 48000 Hz gives 768000 bytes per
    // second.
    format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.bytesPerSecond = rate * format.blockAlign;
}

EngineSide::~EngineSide()
{
    // The flag comes before the join, because a feeder facing a full ring that nobody reads would
    // otherwise retry forever.
    stopFeeding_ = true;
    joinFeeder();
    BackendRegistry::instance().clear(&format);
}

void EngineSide::publish(const SourceFormat& source)
{
    BackendRegistry::instance().setRequest(&format, source);
}

void EngineSide::feed(std::vector<std::uint8_t> bytes, bool end)
{
    // Assigning over a thread that is still joinable would terminate the program, and the ring
    // takes one producer. A second feed therefore waits until the earlier bytes are all in the
    // ring.
    joinFeeder();
    feeder_ = std::thread([this, bytes = std::move(bytes), end] {
        std::size_t done = 0;
        while (done < bytes.size() && !stopFeeding_) {
            std::uint64_t n = ring.write({bytes.data() + done, bytes.size() - done});
            done += n;
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The release order lets a reader that acquires the flag also see the bytes written before
        // it.
        if (end)
            endOfStream.store(true, std::memory_order_release);
    });
}

void EngineSide::joinFeeder()
{
    if (feeder_.joinable())
        feeder_.join();
}

bool EngineSide::start(IAudioBackend& backend, std::string& error)
{
    setState(EngineState::Starting);
    return backend.start(format, &ring, &endOfStream, &state_, error);
}

std::vector<std::uint8_t> ffmpegBytes(const std::string& arguments)
{
    CommandResult result = runCommand("ffmpeg -hide_banner -nostdin -v error " + arguments + " -");
    EXPECT_EQ(result.exitCode, 0) << arguments;
    return {result.output.begin(), result.output.end()};
}

win::virtualaudio::Endpoint endpointAccepting(const std::string& id, std::vector<win::virtualaudio::Format> formats)
{
    win::virtualaudio::Endpoint endpoint;
    endpoint.id = id;
    endpoint.name = "Test output " + id;
    endpoint.exclusiveFormats = std::move(formats);
    return endpoint;
}

}  // namespace CorvelaneTest
