// Test seam of the machine description: every field set stands in for what the machine says;
// unset fields read the machine. Set from the test thread before the code under test runs
// (guarded by a mutex). Adapters come from the picture layer's seam (setGpuDisplays).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace platform::seam {

struct SystemFacts {
    bool ntdllMissing = false;
    bool rtlGetVersionMissing = false;
    std::optional<std::array<std::uint32_t, 3>> windowsVersion;  // major, minor, build
    // CPUID leaves by number (sub-leaf 0); a leaf not listed reads as zeros.
    std::optional<std::map<std::uint32_t, std::array<std::uint32_t, 4>>> cpuidLeaves;
    std::optional<std::uint32_t> processorCount;
    std::optional<std::uint64_t> totalMemory;
    bool memoryStatusFails = false;
    std::optional<std::u16string> userName;  // empty: GetUserNameW fails
    std::optional<std::tm> localTime;
};

void setSystemFacts(const SystemFacts& facts);
void resetSystemFacts();

// The CPUID leaves that give BRAND (at most 48 bytes) as the processor's brand string.
std::map<std::uint32_t, std::array<std::uint32_t, 4>> brandLeaves(const std::string& brand);

}  // namespace platform::seam
