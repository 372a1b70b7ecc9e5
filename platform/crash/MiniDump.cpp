/*
 * Writes a crash dump as tagged records straight to an open file, building its texts in fixed
 * buffers instead of on the heap. MiniDumpWriteDump checks its arguments, then sends each record
 * through one DumpWriter, where the first failed write suppresses the later ones and decides the
 * result. MapsCopier does two jobs in one pass over the memory map: it forwards the raw pieces and
 * works out the stack range, so the stack record has to come after that pass. Absent exception
 * data gives zeros and empty payloads, not a failure.
 */
#include "platform/crash/WinCrash.h"

#include "platform/crash/DumpFormat.h"
#include "platform/crash/TestSeam.h"
#include "platform/crash/detail/CrashState.h"
#include "platform/crash/detail/ProcMaps.h"
#include "platform/crash/detail/SignalContext.h"

namespace win {

namespace {

using platform::FixedText;
namespace format = platform::dumpformat;

using Line = FixedText<char, 160>;

// Writes records and remembers whether every write got through.
class DumpWriter {
public:
    explicit DumpWriter(const platform::CrashFile& file) : file_(file) {}

    // The length stands before the payload, so a payload may itself contain newlines. FIELD
    // follows the length: the version record, with no payload and field "1", comes out as
    // "corvelane-dump 0 1", a newline, and the newline that ends the empty payload.
    void record(std::string_view tag, const void* payload, std::size_t size, const char* field = nullptr)
    {
        Line header;
        appendView(header, tag);
        header.append(" ").appendDecimal(size);
        if (field)
            header.append(" ").append(field);
        header.append("\n");
        write(header.data(), header.size());
        write(payload, size);
        write("\n", 1);
    }

    bool ok() const { return ok_; }

    static void appendView(Line& line, std::string_view text)
    {
        // append wants zero-terminated text, which a string_view does not promise, so each
        // character goes through a small terminated array.
        char one[2] = {0, 0};
        for (char c : text) {
            one[0] = c;
            line.append(one);
        }
    }

private:
    void write(const void* data, std::size_t size)
    {
        // Once false, ok_ stays false, so nothing is written after a gap. Empty payloads stop here
        // too, which lets the stack record pass a null address when no range was found.
        if (ok_ && size > 0)
            ok_ = platform::writeCrashFile(file_, data, size);
    }

    const platform::CrashFile& file_;
    bool ok_ = true;
};

// WIDTH counts for hexadecimal only: value 0x1F with width 8 gives "0x0000001F".
template <std::size_t N>
void appendLine(FixedText<char, N>& text, const char* name, std::uint64_t value, bool hex, int width = 1)
{
    text.append(name).append(" ");
    if (hex)
        text.append("0x").appendHex(value, width);
    else
        text.appendDecimal(value);
    text.append("\n");
}

// Copies the map into "maps" records while finding the mapped part of the stack window.
class MapsCopier final : public platform::detail::MapsVisitor {
public:
    MapsCopier(DumpWriter& writer, std::uintptr_t stackPointer) : writer_(writer), from_(stackPointer) {}

    bool onPiece(const char* bytes, std::size_t size) override
    {
        writer_.record(format::mapsTag, bytes, size);
        return true;
    }
    bool onLine(const platform::detail::MapsLine& line) override
    {
        const std::uintptr_t to = from_ + format::stackBytes;
        // The first readable mapping that overlaps the window wins, since stackEnd is then no
        // longer 0; a later neighbour does not extend it. With the stack pointer at 0x70010000 the
        // window ends at 0x70020000, so a mapping 0x70000000-0x70018000 yields
        // 0x70010000-0x70018000, 32 KiB.
        if (stackEnd == 0 && from_ != 0 && line.readable && line.end > from_ && line.start < to) {
            stackStart = line.start > from_ ? line.start : from_;
            stackEnd = line.end < to ? line.end : to;
        }
        return true;
    }

    // Both stay 0 without a match, which makes the stack record empty.
    std::uintptr_t stackStart = 0;
    std::uintptr_t stackEnd = 0;

private:
    DumpWriter& writer_;
    std::uintptr_t from_;
};

}  // namespace

BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, const platform::CrashFile& file,
                       MINIDUMP_TYPE dumpType, const MINIDUMP_EXCEPTION_INFORMATION* exceptionParam,
                       const void* userStreamParam, const void* callbackParam)
{
    // Only the calling process can be dumped, and user streams or callbacks are refused rather
    // than ignored. Nothing has been written at this point.
    if (!file.isOpen() || process != GetCurrentProcess() || processId != GetCurrentProcessId() ||
        userStreamParam || callbackParam)
        return FALSE;
    // Each pointer is taken only if the one before it exists, so the code below tests just the
    // last one it needs.
    const EXCEPTION_POINTERS* pointers = exceptionParam ? exceptionParam->ExceptionPointers : nullptr;
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    const CONTEXT* context = pointers ? pointers->ContextRecord : nullptr;
    const auto* info = context ? static_cast<const siginfo_t*>(context->signalInfo) : nullptr;
    const void* signalContext = context ? context->signalContext : nullptr;

    DumpWriter writer(file);
    Line version;
    version.appendDecimal(format::version);
    writer.record(format::magicTag, "", 0, version.data());

    FixedText<char, 512> signal;
    appendLine(signal, "number", context ? std::uint64_t(context->signalNumber) : 0, false);
    // Going through 32 bits keeps a negative si_code from widening to 64 bits: -6 is written as
    // 4294967290.
    appendLine(signal, "code", info ? std::uint64_t(std::uint32_t(info->si_code)) : 0, false);
    appendLine(signal, "fault-address", info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0, true, 16);
    appendLine(signal, "exception-code", record ? record->ExceptionCode : 0, true, 8);
    appendLine(signal, "exception-address", record ? reinterpret_cast<std::uintptr_t>(record->ExceptionAddress) : 0,
               true, 16);
    appendLine(signal, "thread", exceptionParam ? exceptionParam->ThreadId : 0, false);
    appendLine(signal, "process", processId, false);
    appendLine(signal, "dump-type", dumpType, true, 8);
    writer.record(format::signalTag, signal.data(), signal.size());

    FixedText<char, 2048> registers;
    if (signalContext) {
        for (std::size_t i = 0; i < platform::detail::registerCount(); ++i)
            appendLine(registers, platform::detail::registerName(i),
                       platform::detail::registerValue(signalContext, i), true, 16);
    }
    writer.record(format::registersTag, registers.data(), registers.size());

    // A stack pointer of 0 matches no mapping, so the maps are still copied but no stack range is
    // chosen.
    MapsCopier maps(writer, signalContext ? platform::detail::stackPointer(signalContext) : 0);
    platform::detail::visitProcMaps(maps);
    Line stackStart;
    stackStart.append("0x").appendHex(maps.stackStart, 16);
    // The range was readable in the map just read; write() reports memory that is not as an error
    // instead of faulting, so a stack unmapped since then only makes the dump incomplete.
    writer.record(format::stackTag, reinterpret_cast<const void*>(maps.stackStart), maps.stackEnd - maps.stackStart,
                  stackStart.data());

    // Reaches the file only if every earlier write succeeded.
    writer.record(format::endTag, "", 0);
    // Tested after the last record, so the injected fault comes when all records have already been
    // handed to the file.
    if (platform::detail::injectedFault.load(std::memory_order_relaxed) ==
        int(platform::seam::CrashFault::inDumpWriter))
        platform::detail::faultHere();
    return writer.ok() ? TRUE : FALSE;
}

}  // namespace win
