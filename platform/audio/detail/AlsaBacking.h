// The ALSA backing: the machine's sound cards as endpoints (or, with no card, the default PCM
// when it opens: a sound server's plugin), each with the PCM names it opens for
// shared mode, exclusive mode and IEC 61937 passthrough. Any thread.
#pragma once

#include "platform/audio/detail/Backing.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <memory>

namespace win::detail {

struct AlsaPcms {
    std::string shared;
    std::string exclusive;
    std::string passthrough;
};

// An ALSA configuration tree held for the PCM opens; null means the system's configuration.
struct AlsaConfiguration {
    snd_config_t* tree = nullptr;
    ~AlsaConfiguration();
};

class AlsaBacking : public EndpointBacking {
public:
    AlsaBacking(std::vector<EndpointEntry> entries, std::vector<AlsaPcms> pcms,
                std::shared_ptr<AlsaConfiguration> configuration);
    const std::vector<EndpointEntry>& endpoints() const override { return entries_; }
    int defaultEndpoint() const override { return entries_.empty() ? -1 : 0; }
    IAudioClient* makeClient(std::size_t index) override;

private:
    std::vector<EndpointEntry> entries_;
    std::vector<AlsaPcms> pcms_;
    std::shared_ptr<AlsaConfiguration> configuration_;
};

IAudioClient* makeAlsaClient(const AlsaPcms& pcms, std::shared_ptr<AlsaConfiguration> configuration);

// ALSA's error codes as the HRESULTs the output expects of the call that met them.
HRESULT hresultFromAlsa(int error);

std::atomic<unsigned long>& alsaXruns();

}  // namespace win::detail
