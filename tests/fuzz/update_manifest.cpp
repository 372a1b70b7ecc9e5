// Outside bytes as the update manifest. Invariants: a result is either understood (a version that
// parses, a download address on the maker's site or the product page, no message) or carries the
// one sentence with nothing else; the hand-written member lookup and version reader agree with
// the regular expressions they replaced on texts of up to 200 bytes.
#include "reports/MakerSite.h"
#include "reports/UpdateCheck.h"

#include "tests/fuzz/FuzzChecks.h"
#include "tests/reports/RegexOracle.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using CorvelaneFuzz::require;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const CorvelaneVideo::UpdateCheckResult result = CorvelaneVideo::evaluateUpdateAnswer(answer, "2.2.0");
    int major = 0, minor = 0, patch = 0;
    if (result.ok) {
        require(CorvelaneVideo::parseVersion(result.version, major, minor, patch));
        require(result.message.empty());
        require(result.downloadUrl == CorvelaneVideo::productPageUrl ||
                CorvelaneVideo::isAcceptedDownloadUrl(result.downloadUrl));
        require(result.newer == (major > 2 || (major == 2 && (minor > 2 || (minor == 2 && patch > 0)))));
    } else {
        require(result.message == "The answer of the server was not understood.");
        require(!result.newer && result.version.empty() && result.downloadUrl.empty());
    }
    if (size <= 200) {
        for (const char* name : {"version", "download_url"})
            require(CorvelaneVideo::jsonStringValue(answer, name) == CorvelaneTest::oracleJsonStringValue(answer, name));
        require(CorvelaneVideo::parseVersion(answer, major, minor, patch) == CorvelaneTest::oracleParseVersion(answer));
    }
    return 0;
}
