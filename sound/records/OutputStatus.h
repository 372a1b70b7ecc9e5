// The entries of one registry key bundled for IAudioBackend::status. Plain value.
#pragma once

#include <cstdint>

#include "sound/records/BackendStatus.h"
#include "sound/records/OutputMode.h"
#include "sound/records/SourceFormat.h"

namespace Corvelane {

struct OutputStatus {
    OutputMode requestedMode = OutputMode::Shared;
    OutputMode actualMode = OutputMode::Shared;
    SourceFormat request;
    std::uint32_t engineSampleRate = 0;
    std::uint16_t engineChannels = 0;
    std::uint16_t engineBits = 64;
    bool engineIsFloat = true;
    BackendStatus backend;
    bool srcActive = false;
    bool windowsMixerActive = false;
    bool processingActive = false;
    bool bitPerfect = false;
    bool failed = false;
    bool valid = false;  // a BackendStatus was found for the key
};

}  // namespace Corvelane
