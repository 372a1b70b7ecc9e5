// Outside text through the report masks: the user name is the input's first line, the text the
// rest. Invariants: the file-name scanner agrees with the regular expression it replaced on texts
// of up to 200 bytes; the user-name mask agrees with the in-place form it replaced; with file
// names let through only the user name changes; a text without a full stop keeps every file name.
#include "reports/Masking.h"

#include "tests/fuzz/FuzzChecks.h"
#include "tests/reports/RegexOracle.h"
#include "tests/reports/UserNameOracle.h"

#include "platform/sysinfo/TestSeam.h"
#include "platform/text/Unicode.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using CorvelaneFuzz::require;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = bytes.find('\n');
    const std::string user = lineEnd == std::string::npos ? std::string() : bytes.substr(0, lineEnd);
    const std::string text = lineEnd == std::string::npos ? bytes : bytes.substr(lineEnd + 1);

    platform::seam::SystemFacts facts;
    facts.userName = platform::utf8ToUtf16(user);
    platform::seam::setSystemFacts(facts);

    const std::string fileMasked = CorvelaneVideo::maskFileNames(text);
    if (text.size() <= 200)
        require(fileMasked == CorvelaneTest::oracleMaskFileNames(text));
    if (text.find('.') == std::string::npos)
        require(fileMasked == text);

    const std::string userMasked = CorvelaneVideo::maskUserName(text);
    // The name as the mask gets it back from the system: bad UTF-8 turned into U+FFFD, up to its
    // first zero, and only names that fit the system's buffer.
    const std::u16string asGiven = facts.userName->substr(0, facts.userName->find(u'\0'));
    if (facts.userName->size() < 256)
        require(userMasked == CorvelaneTest::oracleMaskUserName(text, platform::utf16ToUtf8(asGiven)));
    require(CorvelaneVideo::maskReportText(text, true) == userMasked);
    require(CorvelaneVideo::maskReportText(text, false) == CorvelaneVideo::maskFileNames(userMasked));
    return 0;
}
