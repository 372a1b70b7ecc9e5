// The update check: reading the manifest (versions, the download address's acceptance rule, the
// member lookup against the expression it replaces) and fetching it from the loopback server.
#include "reports/UpdateCheck.h"

#include "tests/reports/LoopbackServer.h"
#include "tests/reports/RegexOracle.h"

#include "platform/net/TestSeam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace CorvelaneVideo {
namespace {

const std::string site = "https://" CORVELANE_MAKER_HOST "/";
const std::string productPage = site + "corvelane-video.html";
const char* const notUnderstood = "The answer of the server was not understood.";
const char* const unreachable =
    "The update information could not be reached (the server does not answer or there is no network).";

std::string manifest(const std::string& version, const std::string& url = "https://" CORVELANE_MAKER_HOST "/download")
{
    return "{\n  \"version\": \"" + version + "\",\n  \"download_url\": \"" + url + "\"\n}\n";
}

struct VersionCase {
    std::string remote;
    std::string own;
    bool ok;
    bool newer;
};

class UpdateVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UpdateVersions, ComparedAsNumbers)
{
    const VersionCase c = GetParam();
    const UpdateCheckResult result = evaluateUpdateAnswer(manifest(c.remote), c.own);
    EXPECT_EQ(result.ok, c.ok) << c.remote;
    EXPECT_EQ(result.newer, c.newer) << c.remote << " against " << c.own;
    EXPECT_EQ(result.version, c.ok ? c.remote : "");
    EXPECT_EQ(result.message, c.ok ? "" : notUnderstood);
    EXPECT_EQ(result.downloadUrl, c.ok ? site + "download" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateVersions,
    ::testing::Values(VersionCase{"2.2.0", "2.2.0", true, false}, VersionCase{"2.10.0", "2.9.9", true, true},
                      VersionCase{"3.0.0", "2.99.99", true, true}, VersionCase{"2.2.0", "2.2.1", true, false},
                      VersionCase{"02.2.1", "2.2.0", true, true}, VersionCase{"9999.9999.9999", "2.2.0", true, true},
                      VersionCase{"2.3.0", "two", true, false}, VersionCase{"2.2", "2.2.0", false, false},
                      VersionCase{"2.2.0.1", "2.2.0", false, false}, VersionCase{"2.3.0-beta", "2.2.0", false, false},
                      VersionCase{"12345.0.0", "2.2.0", false, false}, VersionCase{"v2.3.0", "2.2.0", false, false},
                      VersionCase{" 2.3.0", "2.2.0", false, false}, VersionCase{"2.3.0 ", "2.2.0", false, false},
                      VersionCase{"2..3", "2.2.0", false, false}, VersionCase{"", "2.2.0", false, false}));

TEST(UpdateAnswer, VersionWrittenAsNumberOrMissingIsNotUnderstood)
{
    EXPECT_EQ(evaluateUpdateAnswer("{\"version\": 2.3}", "2.2.0").message, notUnderstood);
    EXPECT_EQ(evaluateUpdateAnswer("{}", "2.2.0").message, notUnderstood);
    EXPECT_EQ(evaluateUpdateAnswer("", "2.2.0").message, notUnderstood);
}

TEST(UpdateAnswer, FirstVersionMemberCounts)
{
    const UpdateCheckResult result =
        evaluateUpdateAnswer("{\"version\":\"2.4.0\",\"old\":{\"version\":\"9.9.9\"}}", "2.2.0");
    EXPECT_EQ(result.version, "2.4.0");
}

TEST(UpdateAnswer, DownloadAddressMustStayOnTheMakersSite)
{
    const std::string host = CORVELANE_MAKER_HOST;
    std::string upper = host;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::pair<std::string, bool>> cases = {
        {site + "download/corvelane-video-2.3.0.exe", true},
        {site, true},
        {site + "\xC3\xA9t\xC3\xA9", true},
        {site + std::string(300 - site.size(), 'a'), true},
        {site + std::string(301 - site.size(), 'a'), false},
        {"http://" + host + "/download", false},
        {"https://" + host + ".evil.example/download", false},
        {"https://" + host, false},
        {"https://evil.example/" + host + "/", false},
        {"https://" + upper + "/download", false},
        {site + "a b", false},
        {site + "a\tb", false},
        {site + "x@evil.example", false},
        {site + "a\\b", false},
        {"", false},
    };
    for (const auto& [url, accepted] : cases) {
        const UpdateCheckResult result = evaluateUpdateAnswer(manifest("2.3.0", url), "2.2.0");
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.downloadUrl, accepted ? url : productPage) << url;
    }
    EXPECT_EQ(evaluateUpdateAnswer("{\"version\":\"2.3.0\",\"download_url\":\"https:\\/\\/" + host + "\\/x\"}", "2.2.0")
                  .downloadUrl,
              productPage);
    EXPECT_EQ(evaluateUpdateAnswer("{\"version\":\"2.3.0\"}", "2.2.0").downloadUrl, productPage);
}

TEST(JsonStringValue, FollowsTheExpressionsRules)
{
    EXPECT_EQ(jsonStringValue("{\"version\" \n:\t \"1.2.3\"}", "version"), "1.2.3");
    EXPECT_EQ(jsonStringValue("{\"version\":\"a\\\"b\",\"version\":\"2.0.0\"}", "version"), "2.0.0");
    EXPECT_EQ(jsonStringValue("{\"version\":\"\"}", "version"), "");
    EXPECT_EQ(jsonStringValue("{\"xversion\":\"1\"}", "version"), "");
    EXPECT_EQ(jsonStringValue("[{\"version\":\"1.0.0\"}]", "version"), "1.0.0");
}

// Random texts over the characters that matter to the expression, short enough for std::regex.
std::string randomJsonish(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {"\"version\"", "\"", ":", " ", "\n", "\\", "1.2.3", "a", "{", "}",
                                                    "\"version", "version\"", "\t", ",", "\"download_url\""};
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 14)(random);
    for (int i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

TEST(JsonStringValue, AgreesWithTheRegularExpressionOnShortTexts)
{
    std::mt19937 random(2207);
    for (int i = 0; i < 5000; ++i) {
        const std::string text = randomJsonish(random);
        for (const char* name : {"version", "download_url"})
            ASSERT_EQ(jsonStringValue(text, name), CorvelaneTest::oracleJsonStringValue(text, name)) << text;
    }
}

TEST(ParseVersion, AgreesWithTheRegularExpression)
{
    std::mt19937 random(77);
    const std::string alphabet = "0123456789..\n -a";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 16)(random);
        for (int k = 0; k < length; ++k)
            text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        int a = -1, b = -1, c = -1;
        ASSERT_EQ(parseVersion(text, a, b, c), CorvelaneTest::oracleParseVersion(text)) << text;
    }
    int a = 0, b = 0, c = 0;
    ASSERT_TRUE(parseVersion("0010.0200.3", a, b, c));
    EXPECT_EQ(a * 1000000 + b * 1000 + c, 10200003);
}

TEST(JsonStringValue, LongUnquotedValueFinishesQuickly)
{
    // The expression it replaces overflowed the stack here.
    const std::string answer = "{\"version\":\"" + std::string(69000, '9');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(jsonStringValue(answer, "version"), "");
    EXPECT_EQ(evaluateUpdateAnswer(answer, "2.2.0").message, notUnderstood);
    const std::string spaces = "\"version\"" + std::string(69000, ' ');
    EXPECT_EQ(jsonStringValue(spaces, "version"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

class UpdateFetch : public ::testing::Test {
protected:
    void SetUp() override { CorvelaneTest::prepareNetworkTest(); }
    void TearDown() override { platform::seam::resetNetSeam(); }
    CorvelaneTest::LoopbackServer& server() { return CorvelaneTest::LoopbackServer::instance(); }
};

TEST_F(UpdateFetch, GetCarriesOnlyHostAndAgent)
{
    server().putFile("manifest.json", manifest("2.3.0"));
    const UpdateCheckResult result = fetchUpdateManifest(server().url("good", "/files/manifest.json"), "2.2.0", 5000);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.newer);
    EXPECT_EQ(result.version, "2.3.0");
    EXPECT_EQ(result.downloadUrl, site + "download");
    EXPECT_EQ(server().requests().back(), "GET /files/manifest.json HTTP/1.1\r\nHost: 127.0.0.1:" +
                                              std::to_string(server().port("good")) +
                                              "\r\nUser-Agent: CorvelaneVideo/2.2.0\r\n\r\n");
}

TEST_F(UpdateFetch, MemberPastTheReadLimitIsNotFound)
{
    // Pieces of 4096 bytes stop once 65536 or more have arrived: at most 69631 bytes are read.
    std::string big(69631, ' ');
    big += "\"version\":\"2.3.0\"";
    big += std::string(70 * 1024 - big.size(), ' ');
    server().putFile("big.json", big);
    const UpdateCheckResult result = fetchUpdateManifest(server().url("good", "/files/big.json"), "2.2.0", 5000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, notUnderstood);

    std::string early(1000, ' ');
    early += "\"version\":\"2.3.0\"";
    early += std::string(70 * 1024 - early.size(), ' ');
    server().putFile("early.json", early);
    EXPECT_TRUE(fetchUpdateManifest(server().url("good", "/files/early.json"), "2.2.0", 5000).ok);
}

TEST_F(UpdateFetch, ErrorStatusWithBodyGivesItsSentence)
{
    const UpdateCheckResult result = fetchUpdateManifest(server().url("good", "/files/missing.json"), "2.2.0", 5000);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.newer);
    EXPECT_EQ(result.message, "The server answered with an error (404).");
    EXPECT_TRUE(result.version.empty());
    EXPECT_TRUE(result.downloadUrl.empty());
}

TEST_F(UpdateFetch, FailuresOfTheExchange)
{
    EXPECT_EQ(fetchUpdateManifest("corvelane-video-update.json", "2.2.0", 5000).message,
              "The address of the update information is not valid.");
    for (const char* kind : {"selfsigned", "wronghost", "expired"})
        EXPECT_EQ(fetchUpdateManifest(server().url(kind, "/files/manifest.json"), "2.2.0", 5000).message, unreachable)
            << kind;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetchUpdateManifest(server().url("mute", "/x.json"), "2.2.0", 500).message, unreachable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    platform::seam::failNetCalls("WinHttpOpen", 1);
    EXPECT_EQ(fetchUpdateManifest(server().url("good", "/x.json"), "2.2.0", 5000).message, "No network access.");
    platform::seam::failNetCalls("WinHttpOpenRequest", 1);
    EXPECT_EQ(fetchUpdateManifest(server().url("good", "/x.json"), "2.2.0", 5000).message, unreachable);
}

TEST_F(UpdateFetch, ReadErrorKeepsWhatArrived)
{
    server().putFile("ok.json", manifest("2.3.0"));
    platform::seam::failNetCalls("WinHttpReadData", 1);
    const UpdateCheckResult result = fetchUpdateManifest(server().url("good", "/files/ok.json"), "2.2.0", 5000);
    EXPECT_EQ(result.message, notUnderstood);
}

class UpdateFetchRedirect : public UpdateFetch, public ::testing::WithParamInterface<unsigned> {};

TEST_P(UpdateFetchRedirect, FromHttpToHttpsIsFollowed)
{
    server().putFile("manifest.json", manifest("2.3.0"));
    const std::string path = "/moved/" + std::to_string(GetParam()) + "/good/files/manifest.json";
    const UpdateCheckResult result = fetchUpdateManifest(server().url("http", path), "2.2.0", 5000);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.version, "2.3.0");
    EXPECT_EQ(server().requests().back().rfind("GET /files/manifest.json HTTP/1.1\r\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, UpdateFetchRedirect, ::testing::Values(301u, 302u, 303u, 307u, 308u),
                         [](const auto& info) { return "Status" + std::to_string(info.param); });

TEST_F(UpdateFetch, NoRedirectLeadsFromHttpsBackToHttp)
{
    server().putFile("manifest.json", manifest("2.3.0"));
    struct Case {
        std::string address;
        std::size_t requests;  // those that reached the server
    };
    const Case cases[] = {
        {server().url("good", "/moved/302/http/files/manifest.json"), 1},
        {server().url("http", "/moved/302/good/moved/302/http/files/manifest.json"), 2},
        {server().url("http", "/moved/307/good/moved/308/http/files/manifest.json"), 2},
    };
    for (const Case& c : cases) {
        const std::size_t before = server().requestCount();
        const UpdateCheckResult result = fetchUpdateManifest(c.address, "2.2.0", 5000);
        EXPECT_FALSE(result.ok) << c.address;
        EXPECT_NE(result.message.find("The server answered with an error (30"), std::string::npos) << result.message;
        EXPECT_EQ(server().requestCount(), before + c.requests) << c.address;
    }
}

// The check's time-out bounds the whole request: a server that sends a byte a second keeps it
// no longer, whether it trickles the headers or the body.
TEST_F(UpdateFetch, ATricklingServerKeepsTheCheckNoLongerThanItsTimeOut)
{
    struct Case {
        const char* path;
        const char* message;
    };
    for (const Case c : {Case{"/trickle/head/6", unreachable}, Case{"/trickle/body/6", notUnderstood}}) {
        const auto start = std::chrono::steady_clock::now();
        const UpdateCheckResult result = fetchUpdateManifest(server().url("good", c.path), "2.2.0", 2000);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(result.ok) << c.path;
        EXPECT_EQ(result.message, c.message) << c.path;
        EXPECT_GE(took, std::chrono::milliseconds(1900)) << c.path;
        EXPECT_LT(took, std::chrono::milliseconds(3500)) << c.path;
    }
}

TEST(UpdateManifestUrl, EnvironmentOverridesUnlessEmpty)
{
    ::setenv("CORVELANE_UPDATE_URL", "", 1);
    EXPECT_EQ(updateManifestUrl(), "https://" CORVELANE_MAKER_HOST "/corvelane-video-update.json");
    ::setenv("CORVELANE_UPDATE_URL", "http://127.0.0.1:9/m.json", 1);
    EXPECT_EQ(updateManifestUrl(), "http://127.0.0.1:9/m.json");
    ::unsetenv("CORVELANE_UPDATE_URL");
}

}  // namespace
}  // namespace CorvelaneVideo
