// The crash dump's format, as MiniDumpWriteDump writes it here and the tests read it back. Pure
// constants, any thread.
//
// A dump is a sequence of records. Each record is one header line, "<tag> <length>" and for some
// tags further fields, all separated by single blanks and ended by "\n"; then exactly <length>
// bytes of payload; then "\n". Numbers are decimal unless written with "0x" (hexadecimal,
// upper case). The records, in this order:
//   "corvelane-dump" version 1, payload empty.
//   "signal": text lines "number N", "code N" (the signal's si_code), "fault-address 0x..",
//       "exception-code 0x........", "exception-address 0x..", "thread N", "process N",
//       "dump-type 0x........".
//   "registers": text lines "<name> 0x<16 digits>", one per general register of the context.
//   "maps" (one or more): consecutive pieces of /proc/self/maps; joined they are the whole map.
//   "stack" with the field "0x<start address>": the bytes from the stack pointer up, at most
//       64 KiB and only as far as they are mapped.
//   "end", payload empty: the dump is complete.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::dumpformat {

constexpr std::string_view magicTag = "corvelane-dump";
constexpr int version = 1;
constexpr std::string_view signalTag = "signal";
constexpr std::string_view registersTag = "registers";
constexpr std::string_view mapsTag = "maps";
constexpr std::string_view stackTag = "stack";
constexpr std::string_view endTag = "end";
constexpr std::size_t stackBytes = 64 * 1024;

}  // namespace platform::dumpformat
