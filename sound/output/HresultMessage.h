// English texts for the WASAPI error codes the output meets, and the speaker masks of a plain
// channel count. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Corvelane {

// CONTEXT (null or empty for none) leads only the generic sentence for codes without a text.
std::string hresultMessage(const char* context, std::int32_t hr);

// The speaker mask for a request without one and for the shared float format.
std::uint32_t defaultChannelMask(std::uint16_t channels);

// "0x%08X" of an HRESULT.
std::string hresultHex(std::int32_t hr);

}  // namespace Corvelane
