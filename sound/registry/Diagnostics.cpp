/*
 * Writes a text file of key=value lines about one stream start when an environment variable asks
 * for it. writeDiagnostics tests that switch first, then derives the path from the program's own
 * module path, and finally writes one of two sets of lines, for a stream or for a refused start.
 * An unknown folder or a file that cannot be opened ends the call without an error, so callers get
 * no sign that nothing was written.
 */
#include "sound/registry/Diagnostics.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files/ModuleFileName.h"
#include "platform/text/Paths.h"
#include "platform/text/Unicode.h"

namespace Corvelane {
namespace {

constexpr std::uint32_t modulePathUnits = 260;

bool diagnosticsRequested()
{
    const char* value = std::getenv("CORVELANE_AUDIO_DIAGNOSTICS");
    // The null test must come before the dereference. Only the exact text "0" counts as off, so
    // "00" or "false" turns the file on.
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::string hresultHex(std::int32_t result)
{
    char digits[16];
    // The cast to unsigned prints a negative result by its bit pattern: -2147467259 becomes
    // 0x80004005. There is no padding, so 0 becomes 0x0. Eight digits at most fit easily in the
    // buffer.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(result), 16).ptr;
    return "0x" + std::string(digits, end);
}

const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

const char* modeName(OutputMode mode)
{
    switch (mode) {
    case OutputMode::AutoDirect:
        return "AutoDirect";
    case OutputMode::Exclusive:
        return "Exclusive";
    default:
        return "Shared";
    }
}

void writeStreamLines(std::ostream& out, const BackendStatus& status, OutputMode requestedMode)
{
    // This mode is the one the stream got, while requested_mode below is the one the caller asked
    // for; after a fallback the two can differ.
    out << "mode=" << (status.exclusive ? "AUDCLNT_SHAREMODE_EXCLUSIVE" : "AUDCLNT_SHAREMODE_SHARED") << '\n'
        << "IAudioClient::Initialize HRESULT=" << hresultHex(status.initializeResult) << '\n'
        << "event_driven=" << yesNo(status.eventDriven) << '\n'
        << "endpoint_id=" << status.endpointId << '\n'
        << "requested_format=" << status.requestedFormat << '\n'
        << "actual_format=" << status.actualFormat << '\n'
        << "sample_rate=" << std::to_string(status.sampleRate) << '\n'
        << "channels=" << std::to_string(status.channels) << '\n'
        << "valid_bits=" << std::to_string(status.validBits) << '\n'
        << "container_bits=" << std::to_string(status.containerBits) << '\n'
        << "requested_mode=" << modeName(requestedMode) << '\n'
        << "fallback=" << yesNo(status.fallback) << '\n';
    if (!status.reason.empty())
        out << "fallback_reason=" << status.reason << '\n';
}

void writeRefusedLines(std::ostream& out, const BackendStatus& status)
{
    // No stream exists after a refusal, so most values are fixed texts; only the result code, the
    // requested format and the reason are taken from the status.
    out << "requested_mode=Exclusive\n"
        << "mode=AUDCLNT_SHAREMODE_EXCLUSIVE (failed)\n"
        << "IAudioClient::Initialize HRESULT=" << hresultHex(status.initializeResult) << '\n'
        << "requested_format=" << status.requestedFormat << '\n'
        << "accepted_format=NO\n"
        << "actual_format=Unsupported / not initialized\n"
        << "src_active=NO\n"
        << "windows_mixer_active=NO\n"
        << "fallback=NO\n"
        << "reason=" << status.reason << '\n';
}

}  // namespace

std::string programDirectory()
{
    char16_t buffer[modulePathUnits] = {};
    const std::uint32_t length = win::GetModuleFileNameW(nullptr, buffer, modulePathUnits);
    // Zero means the call failed, and a length equal to the buffer size means the path was cut
    // off. A cut path could name a wrong folder, so both cases give an empty result.
    if (length == 0 || length >= modulePathUnits)
        return {};
    const std::u16string path(buffer, length);
    // Either kind of slash ends the folder part, and the slash itself is dropped:
    // "/opt/player/app" gives "/opt/player".
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos)
        return ".";
    return platform::utf16ToUtf8(std::u16string_view(path).substr(0, separator));
}

std::string diagnosticsPath()
{
    const std::string directory = programDirectory();
    if (directory.empty())
        return {};
    // Joined with the platform's own separator: a literal "\" would be part of the name here.
    return platform::pathToUtf8(platform::pathFromUtf8(directory) / "wasapi-runtime-diagnostics.txt");
}

void writeDiagnostics(const BackendStatus& status, OutputMode requestedMode, bool refused)
{
    if (!diagnosticsRequested())
        return;
    const std::string path = diagnosticsPath();
    if (path.empty())
        return;
    std::ofstream out(platform::pathFromUtf8(path), std::ios::out | std::ios::trunc);
    if (!out)
        return;
    if (refused)
        writeRefusedLines(out, status);
    else
        writeStreamLines(out, status, requestedMode);
}

}  // namespace Corvelane
