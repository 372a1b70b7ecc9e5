// The registers of a signal's context (ucontext_t) as the dump and the exception record read
// them. Signal-safe, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::detail {

std::uintptr_t programCounter(const void* signalContext);
std::uintptr_t stackPointer(const void* signalContext);

std::size_t registerCount();
const char* registerName(std::size_t index);
std::uint64_t registerValue(const void* signalContext, std::size_t index);

}  // namespace platform::detail
