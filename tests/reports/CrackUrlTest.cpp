// The network layer's address split: what reaches the connection and the request line.
#include "platform/net/WinHttp.h"

#include "platform/text/Unicode.h"

#include <gtest/gtest.h>

namespace {

struct Split {
    bool ok = false;
    win::INTERNET_SCHEME scheme = 0;
    std::string host;
    win::INTERNET_PORT port = 0;
    std::string path;
};

Split split(const std::string& address)
{
    const std::u16string url = platform::utf8ToUtf16(address);
    win::WCHAR host[256] = {};
    win::WCHAR path[2048] = {};
    win::URL_COMPONENTS parts;
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    Split result;
    result.ok = win::WinHttpCrackUrl(url.c_str(), 0, 0, &parts);
    if (result.ok) {
        result.scheme = parts.nScheme;
        result.host = platform::utf16ToUtf8(host);
        result.port = parts.nPort;
        result.path = platform::utf16ToUtf8(path);
    }
    return result;
}

TEST(WinHttpCrackUrl, SplitsWhatTheRequestNeeds)
{
    struct Case {
        std::string address;
        win::INTERNET_SCHEME scheme;
        std::string host;
        win::INTERNET_PORT port;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"https://corvelane.com/api/video-report", win::INTERNET_SCHEME_HTTPS, "corvelane.com", 443, "/api/video-report"},
        {"HTTP://Example.org", win::INTERNET_SCHEME_HTTP, "Example.org", 80, "/"},
        {"http://127.0.0.1:8080/a?b=c#frag", win::INTERNET_SCHEME_HTTP, "127.0.0.1", 8080, "/a?b=c"},
        {"https://user:pass@host.example:444/x", win::INTERNET_SCHEME_HTTPS, "host.example", 444, "/x"},
        {"https://[::1]:8443/p", win::INTERNET_SCHEME_HTTPS, "[::1]", 8443, "/p"},
        {"https://[::1]/p", win::INTERNET_SCHEME_HTTPS, "[::1]", 443, "/p"},
        {"https://host.example?q", win::INTERNET_SCHEME_HTTPS, "host.example", 443, "/?q"},
        {"https://h\xC3\xA9.example/\xC3\xA9", win::INTERNET_SCHEME_HTTPS, "h\xC3\xA9.example", 443, "/\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const Split s = split(c.address);
        ASSERT_TRUE(s.ok) << c.address;
        EXPECT_EQ(s.scheme, c.scheme) << c.address;
        EXPECT_EQ(s.host, c.host) << c.address;
        EXPECT_EQ(s.port, c.port) << c.address;
        EXPECT_EQ(s.path, c.path) << c.address;
    }
}

TEST(WinHttpCrackUrl, RefusesWhatIsNoHttpAddress)
{
    for (const std::string address :
         {"", "corvelane.com/x", "ftp://host/x", "file:///etc/passwd", "https:/host/x", "https://", "https://:80/x",
          "https://host:0/", "https://host:65536/", "https://host:8a/", "https://ho\\st/", "https://a b/",
          "https://host/\r\nX: y", "https://[::1/x", "https://[zz]/x", "https://host%2f/x"}) {
        EXPECT_FALSE(split(address).ok) << address;
    }
    EXPECT_FALSE(split("https://" + std::string(256, 'h') + "/").ok);
    EXPECT_TRUE(split("https://" + std::string(255, 'h') + "/").ok);
    EXPECT_FALSE(split("https://h/" + std::string(2047, 'p')).ok);
    EXPECT_TRUE(split("https://h/" + std::string(2046, 'p')).ok);
}

}  // namespace
