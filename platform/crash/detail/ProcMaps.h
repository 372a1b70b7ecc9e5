// Reading /proc/self/maps inside a signal handler: read() into fixed buffers on the caller's
// stack, one parsed line at a time. Signal-safe; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::detail {

struct MapsLine {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uint64_t offset = 0;  // into the mapped file
    bool readable = false;
    const char* path = "";     // zero-terminated; empty for anonymous memory
};

// Called for each piece of the file as read (to copy it) and for each whole line. A visitor
// returns false to stop early. Returns false when the file could not be opened.
class MapsVisitor {
public:
    virtual bool onPiece(const char* bytes, std::size_t size) = 0;
    virtual bool onLine(const MapsLine& line) = 0;

protected:
    ~MapsVisitor() = default;
};

bool visitProcMaps(MapsVisitor& visitor);

// The base address of the module whose mapping holds ADDRESS (the start of that file's mapping
// at offset 0), or 0 when no file mapping holds it. PATH, when given, receives the file's path
// as UTF-16, cut to PATHSIZE - 1 units.
std::uintptr_t findModule(std::uintptr_t address, char16_t* path, std::size_t pathSize);

// The path of the module whose base address is BASE; 0 units when none starts there.
std::size_t moduleFileNameAt(std::uintptr_t base, char16_t* path, std::size_t pathSize);

}  // namespace platform::detail
