// Files and texts for a crash filter, which runs inside a signal handler on the crashing thread:
// everything here is signal-safe (no lock, no heap, no C library stream). The Windows file calls
// are not, since their handles are heap objects. Any thread; a file belongs to its opener.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct CrashFile {
    int descriptor = -1;
    bool isOpen() const { return descriptor >= 0; }
};

// Creates the file at PATH (UTF-16, zero-terminated) for writing, readable by the user alone,
// or empties the regular file of that name. A link in its place is not followed, and a FIFO or a
// device is refused without blocking and left as it is. Not open on failure.
CrashFile createCrashFile(const char16_t* path);
// Writes all SIZE bytes; false when the system took fewer.
bool writeCrashFile(const CrashFile& file, const void* data, std::size_t size);
void closeCrashFile(CrashFile& file);

// The full path (UTF-16) of the module whose base address is MODULE, as GetModuleHandleExW
// gave it, cut to SIZE - 1 units and zero-terminated; returns the units written, 0 when no
// module starts there.
std::size_t crashModuleFileName(const void* module, char16_t* buffer, std::size_t size);

// A zero-terminated text in a fixed array, for building names and lines without the heap. Text
// past the capacity is dropped and marks the whole text as cut, so that a cut path is never used.
template <typename Char, std::size_t Capacity>
class FixedText {
public:
    FixedText& append(const Char* text)
    {
        while (text && *text)
            put(*text++);
        return *this;
    }
    template <std::size_t Other>
    FixedText& append(const FixedText<Char, Other>& text)
    {
        return append(text.data());
    }
    // Decimal, at least WIDTH digits with leading zeros.
    FixedText& appendDecimal(std::uint64_t value, int width = 1) { return appendNumber(value, 10, width); }
    // Upper-case hexadecimal, at least WIDTH digits with leading zeros.
    FixedText& appendHex(std::uint64_t value, int width = 1) { return appendNumber(value, 16, width); }
    const Char* data() const { return text_; }
    std::size_t size() const { return size_; }
    bool isCut() const { return cut_; }

private:
    FixedText& appendNumber(std::uint64_t value, unsigned base, int width)
    {
        Char digits[20];
        int count = 0;
        do {
            digits[count++] = Char("0123456789ABCDEF"[value % base]);
            value /= base;
        } while (value != 0);
        for (int i = count; i < width; ++i)
            put(Char('0'));
        while (count > 0)
            put(digits[--count]);
        return *this;
    }

    void put(Char c)
    {
        if (size_ + 1 < Capacity) {
            text_[size_++] = c;
            text_[size_] = Char(0);
        } else {
            cut_ = true;
        }
    }

    Char text_[Capacity] = {};
    std::size_t size_ = 0;
    bool cut_ = false;
};

// Appends UTF-16 TEXT to an 8-bit text as UTF-8; a lone surrogate becomes U+FFFD.
template <std::size_t Capacity>
void appendUtf8(FixedText<char, Capacity>& out, const char16_t* text)
{
    char bytes[4];
    while (text && *text) {
        char32_t c = *text++;
        if (c >= 0xD800 && c < 0xDC00 && *text >= 0xDC00 && *text < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*text++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        std::size_t count = 0;
        if (c < 0x80) {
            bytes[count++] = char(c);
        } else if (c < 0x800) {
            bytes[count++] = char(0xC0 | (c >> 6));
            bytes[count++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[count++] = char(0xE0 | (c >> 12));
            bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[count++] = char(0xF0 | (c >> 18));
            bytes[count++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = char(0x80 | (c & 0x3F));
        }
        char one[2] = {0, 0};
        for (std::size_t i = 0; i < count; ++i) {
            one[0] = bytes[i];
            out.append(one);
        }
    }
}

}  // namespace platform
