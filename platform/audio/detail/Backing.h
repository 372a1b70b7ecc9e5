// What stands behind the device enumerator: the backing a test installed, else the machine's
// backing chosen once (ALSA when it has an output that opens, else no endpoints at all).
// Any thread; objects keep their backing alive through the shared pointer.
#pragma once

#include "platform/audio/CoreAudio.h"
#include "platform/audio/VirtualEndpoints.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win::detail {

class Backing {
public:
    virtual ~Backing() = default;
    virtual HRESULT createEnumerator(IMMDeviceEnumerator** enumerator) = 0;
    // Scripted start-up failures; the machine backings have none.
    virtual bool failCoInitialize() { return false; }
    virtual bool failClassRegistration() { return false; }
    virtual bool failCreateEvent() { return false; }
};

// One render endpoint as the enumerator lists it.
struct EndpointEntry {
    std::string id;                   // UTF-8
    std::optional<std::string> name;  // none: no friendly name
    DWORD state = DEVICE_STATE_ACTIVE;
};

// A backing made of a fixed list of endpoints: the enumerator, collections, devices and
// property stores are the same for all of them; only the audio client differs.
class EndpointBacking : public Backing, public std::enable_shared_from_this<EndpointBacking> {
public:
    HRESULT createEnumerator(IMMDeviceEnumerator** enumerator) override;
    virtual const std::vector<EndpointEntry>& endpoints() const = 0;
    virtual int defaultEndpoint() const = 0;  // index, -1 for none
    virtual void hangPoint(virtualaudio::Call) {}
    virtual bool failActivate() { return false; }
    // A new audio client for the endpoint at INDEX of endpoints().
    virtual IAudioClient* makeClient(std::size_t index) = 0;
};

std::shared_ptr<Backing> currentBacking();
void installBacking(std::shared_ptr<Backing> backing);  // null: back to the machine's

struct AlsaConfiguration;

// The machine's backings. ALSA over the system's configuration (or the one given): null when
// neither a card nor the default PCM opens. The silent backing lists no endpoint at all, as
// Windows does on a machine without sound.
std::shared_ptr<Backing> makeAlsaBacking(std::shared_ptr<AlsaConfiguration> configuration = nullptr);
std::shared_ptr<Backing> makeSilentBacking();

}  // namespace win::detail
