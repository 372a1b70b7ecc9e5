// Outside text through the M3U reader in both path styles. Invariants: no entry holds a NUL or
// is empty, every entry is in lexical normal form, and with an absolute base every POSIX entry
// is absolute.
#include "library/playlists/M3uFiles.h"

#include "FuzzChecks.h"

#include <string_view>

using namespace CorvelaneVideo;
using CorvelaneFuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& entry : parseM3u(bytes, "/lists/sub", PathStyle::posix)) {
        require(!entry.empty() && entry.find('\0') == std::string::npos);
        require(isAbsolutePath(entry, PathStyle::posix));
        require(lexicallyNormal(entry, PathStyle::posix) == entry);
    }
    for (const std::string& entry : parseM3u(bytes, "C:\\Lists", PathStyle::windows)) {
        require(!entry.empty() && entry.find('\0') == std::string::npos);
        require(lexicallyNormal(entry, PathStyle::windows) == entry);
    }
    return 0;
}
