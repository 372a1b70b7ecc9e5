// What the render thread really opened for one output start. Plain value, filed in the output
// registry; a default record is all zero, false and empty.
#pragma once

#include <cstdint>
#include <string>

#include "sound/records/OutputMode.h"

namespace Corvelane {

struct BackendStatus {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t containerBits = 0;
    std::uint16_t validBits = 0;
    bool isFloat = false;
    bool exclusive = false;
    bool eventDriven = false;
    bool formatAccepted = false;
    bool bitPerfect = false;
    std::int32_t formatSupportResult = 0;  // HRESULT; 1 when nothing was asked
    std::int32_t exclusiveInitResult = 0;  // HRESULT; 1 when none was tried
    OutputMode actualMode = OutputMode::Shared;
    std::int32_t initializeResult = 0;  // HRESULT of the last Initialize
    std::string endpointId;
    std::string requestedFormat;
    std::string actualFormat;
    bool srcActive = false;
    bool windowsMixerActive = false;
    bool fallback = false;
    std::string reason;
    std::string exclusiveFormat;
    bool failed = false;  // a refused Exclusive start
};

}  // namespace Corvelane
