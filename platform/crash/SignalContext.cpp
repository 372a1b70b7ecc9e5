/*
 * Reads registers out of the ucontext_t that a signal handler receives, with the layout chosen at
 * compile time for x86-64 or AArch64. The name table and registerValue share one index order, so a
 * caller can count from 0 up to registerCount() and pair each name with its value. A null context
 * reads as 0, and an index past the end gives an empty name and the value 0.
 */
#include "platform/crash/detail/SignalContext.h"

#include <ucontext.h>

namespace platform::detail {

namespace {

const mcontext_t& machine(const void* signalContext)
{
    return static_cast<const ucontext_t*>(signalContext)->uc_mcontext;
}

#if defined(__x86_64__)
// In the order of the context's general registers.
constexpr const char* names[] = {"r8",  "r9",  "r10", "r11", "r12",    "r13", "r14", "r15",
                                 "rdi", "rsi", "rbp", "rbx", "rdx",    "rax", "rcx", "rsp",
                                 "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
// registerValue uses the same index for gregs, so a table of another length must not build.
static_assert(sizeof names / sizeof names[0] == NGREG);
#elif defined(__aarch64__)
// Indexes 0 to 30 are x0 to x30, then sp is 31, pc 32 and pstate 33; registerValue relies on these
// positions.
constexpr const char* names[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",
                                 "x9",  "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17",
                                 "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26",
                                 "x27", "x28", "x29", "x30", "sp",  "pc",  "pstate"};
#else
#error "the crash layer knows the registers of x86-64 and AArch64 only"
#endif

}  // namespace

std::uintptr_t programCounter(const void* signalContext)
{
    if (!signalContext)
        return 0;
#if defined(__x86_64__)
    return std::uintptr_t(machine(signalContext).gregs[REG_RIP]);
#else
    return std::uintptr_t(machine(signalContext).pc);
#endif
}

std::uintptr_t stackPointer(const void* signalContext)
{
    if (!signalContext)
        return 0;
#if defined(__x86_64__)
    return std::uintptr_t(machine(signalContext).gregs[REG_RSP]);
#else
    return std::uintptr_t(machine(signalContext).sp);
#endif
}

std::size_t registerCount()
{
    return sizeof names / sizeof names[0];
}

const char* registerName(std::size_t index)
{
    return index < registerCount() ? names[index] : "";
}

std::uint64_t registerValue(const void* signalContext, std::size_t index)
{
    if (!signalContext || index >= registerCount())
        return 0;
    const mcontext_t& m = machine(signalContext);
#if defined(__x86_64__)
    return std::uint64_t(m.gregs[index]);
#else
    // The context keeps sp, pc and pstate outside the regs array.
    if (index < 31)
        return m.regs[index];
    return index == 31 ? m.sp : index == 32 ? m.pc : m.pstate;
#endif
}

}  // namespace platform::detail
