// Where a report's 307 or 308 may lead: the Location forms a server writes, read against the
// address the report went to, and the rule of the same host without a step down to http.
#include "reports/detail/RequestTarget.h"

#include "platform/text/Unicode.h"

#include <gtest/gtest.h>

namespace CorvelaneVideo::detail {
namespace {

struct LocationCase {
    const char* from;
    const char* location;
    const char* to;  // scheme://host:port/path of the target, or null when it is not followed
};

std::string describe(const RequestTarget& target)
{
    return std::string(target.secure ? "https://" : "http://") + platform::utf16ToUtf8(target.host) + ":" +
           std::to_string(target.port) + platform::utf16ToUtf8(target.path);
}

class SameHostRedirect : public ::testing::TestWithParam<LocationCase> {};

TEST_P(SameHostRedirect, FollowsOnlyToTheSameHostWithoutSteppingDown)
{
    const LocationCase c = GetParam();
    const std::optional<RequestTarget> from = splitAddress(platform::utf8ToUtf16(c.from));
    ASSERT_TRUE(from) << c.from;
    const std::optional<RequestTarget> to = sameHostRedirect(*from, platform::utf8ToUtf16(c.location));
    if (!c.to) {
        EXPECT_FALSE(to) << c.location << " led to " << describe(*to);
        return;
    }
    ASSERT_TRUE(to) << c.location;
    EXPECT_EQ(describe(*to), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SameHostRedirect,
    ::testing::Values(
        LocationCase{"https://maker.example/api/video-report", "https://maker.example/api/v2", "https://maker.example:443/api/v2"},
        LocationCase{"http://maker.example/api/video-report", "https://maker.example/api/v2", "https://maker.example:443/api/v2"},
        LocationCase{"http://maker.example:8080/a", "http://maker.example:8081/b?x=1", "http://maker.example:8081/b?x=1"},
        LocationCase{"https://maker.example/api/video-report", "HTTPS://MAKER.Example/up", "https://MAKER.Example:443/up"},
        LocationCase{"https://maker.example:8443/api/video-report", "/api/v2?id=7", "https://maker.example:8443/api/v2?id=7"},
        LocationCase{"https://maker.example/api/video-report?old=1", "v2", "https://maker.example:443/api/v2"},
        LocationCase{"http://maker.example/api/video-report", "//maker.example/api/v2", "http://maker.example:80/api/v2"},
        LocationCase{"https://maker.example/api/video-report", "https://user:secret@maker.example/up", "https://maker.example:443/up"},
        LocationCase{"https://maker.example/api/video-report", "https://maker.example/up#part", "https://maker.example:443/up"},
        LocationCase{"https://maker.example/api/video-report", "http://maker.example/api/v2", nullptr},
        LocationCase{"https://maker.example/api/video-report", "//other.example/api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "https://other.example/api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "https://maker.example.other.example/api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "https://other.example@maker.example.evil/api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "ftp://maker.example/api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "https://maker.example:99999/api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "https:///api", nullptr},
        LocationCase{"https://maker.example/api/video-report", "", nullptr}));

}  // namespace
}  // namespace CorvelaneVideo::detail
