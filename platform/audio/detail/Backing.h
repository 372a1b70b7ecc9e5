// What stands behind the device enumerator: the virtual endpoints installed by a test, else the
// machine's backing chosen once (ALSA when a sound card exists, else one virtual endpoint).
// Any thread; objects keep their backing alive through the shared pointer.
#pragma once

#include "platform/audio/CoreAudio.h"

#include <memory>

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

std::shared_ptr<Backing> currentBacking();
void installBacking(std::shared_ptr<Backing> backing);  // null: back to the machine's

// The machine's backings.
std::shared_ptr<Backing> makeAlsaBacking();  // null when ALSA finds no sound card
std::shared_ptr<Backing> makeDefaultVirtualBacking();

}  // namespace win::detail
