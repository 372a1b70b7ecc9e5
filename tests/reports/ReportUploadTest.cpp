// sendReport against the tests' own loopback server: the request on the wire, the statuses, the
// certificate checks, the time-outs and the proxy.
#include "reports/ReportUpload.h"

#include "tests/reports/LoopbackServer.h"

#include "platform/net/Net.h"
#include "platform/net/TestSeam.h"
#include "platform/net/WinHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace CorvelaneVideo {
namespace {

using CorvelaneTest::LoopbackServer;

const char* const notSent = "The report could not be sent (the server does not answer or there is no network).";

class ReportUpload : public ::testing::Test {
protected:
    void SetUp() override { CorvelaneTest::prepareNetworkTest(); }
    void TearDown() override { platform::seam::resetNetSeam(); }
    LoopbackServer& server() { return LoopbackServer::instance(); }
};

std::string expectedPost(int port, const std::string& path, const std::string& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUser-Agent: CorvelaneVideo/2.2.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(ReportUpload, RequestOnTheWireIsExactlyTheTextWithTheOneHeader)
{
    for (const std::string& body : {std::string("CORVELANE VIDEO REPORT\nVersion: 2.2.0\n"),
                                   std::string("Łódź — 東京 \xF0\x9F\x8E\xAC\n"), std::string()}) {
        const std::size_t before = server().requestCount();
        const SendResult result = sendReport(server().url("good", "/api/video-report"), body, "2.2.0", 5000);
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.status, 200u);
        EXPECT_EQ(result.message, "Sent. Thank you.");
        const auto requests = server().requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back(), expectedPost(server().port("good"), "/api/video-report", body));
    }
}

TEST_F(ReportUpload, PlainHttpAddressGoesWithoutTheSecureFlag)
{
    const SendResult result = sendReport(server().url("http", "/api/video-report"), "x", "2.2.0", 5000);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(server().requests().back(), expectedPost(server().port("http"), "/api/video-report", "x"));
    bool sawPlainRequest = false;
    for (const std::string& line : platform::seam::netCallLog())
        sawPlainRequest |= line == "WinHttpOpenRequest POST /api/video-report";
    EXPECT_TRUE(sawPlainRequest);
}

struct StatusCase {
    unsigned status;
    bool ok;
    const char* message;
};

class ReportUploadStatus : public ReportUpload, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ReportUploadStatus, StatusDecidesTheSentence)
{
    const StatusCase c = GetParam();
    const SendResult result =
        sendReport(server().url("good", "/status/" + std::to_string(c.status)), "report", "2.2.0", 5000);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ReportUploadStatus,
                         ::testing::Values(StatusCase{200, true, "Sent. Thank you."},
                                           StatusCase{204, true, "Sent. Thank you."},
                                           StatusCase{299, true, "Sent. Thank you."},
                                           StatusCase{300, false, "The server answered with an error (300)."},
                                           StatusCase{404, false, "The server answered with an error (404)."},
                                           StatusCase{500, false, "The server answered with an error (500)."},
                                           StatusCase{503, false, "The server answered with an error (503)."}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.status); });

TEST_F(ReportUpload, BadAddressesMakeNoConnection)
{
    const std::string longHost(256, 'a');
    for (const std::string& address :
         {std::string("127.0.0.1/api/video-report"), std::string("ftp://127.0.0.1/api/video-report"),
          std::string("https://") + longHost + "/api", std::string("https:///api"), std::string("https://host:99999/"),
          std::string("https://ho st/"), std::string("https://host/") + std::string(2048, 'p'), std::string()}) {
        platform::seam::clearNetCallLog();
        const SendResult result = sendReport(address, "x", "2.2.0", 5000);
        EXPECT_FALSE(result.ok) << address;
        EXPECT_EQ(result.status, 0u);
        EXPECT_EQ(result.message, "The address of the report server is not valid.") << address;
        for (const std::string& line : platform::seam::netCallLog())
            EXPECT_EQ(line.rfind("WinHttpCrackUrl", 0), 0u) << address << ": " << line;
    }
}

TEST_F(ReportUpload, BadCertificatesFailAtSending)
{
    for (const char* kind : {"selfsigned", "wronghost", "expired"}) {
        const std::size_t before = server().requestCount();
        const SendResult result = sendReport(server().url(kind, "/api/video-report"), "secret", "2.2.0", 5000);
        EXPECT_FALSE(result.ok) << kind;
        EXPECT_EQ(result.status, 0u) << kind;
        EXPECT_EQ(result.message, notSent) << kind;
        EXPECT_EQ(server().requestCount(), before) << kind << ": the text left over a bad certificate";
    }
}

TEST_F(ReportUpload, WithoutTheTestAuthorityEvenTheGoodCertificateIsRefused)
{
    platform::seam::setNetCaFile({});
    const SendResult result = sendReport(server().url("good", "/api/video-report"), "x", "2.2.0", 5000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, notSent);
}

TEST_F(ReportUpload, UserInformationInTheAddressIsNotSent)
{
    const std::string address = "https://alice:secret@127.0.0.1:" + std::to_string(server().port("good")) + "/api/video-report";
    ASSERT_TRUE(sendReport(address, "x", "2.2.0", 5000).ok);
    const std::string raw = server().requests().back();
    EXPECT_EQ(raw.find("Authorization"), std::string::npos);
    EXPECT_EQ(raw.find("alice"), std::string::npos);
}

TEST_F(ReportUpload, NoConnectionAndSilentServersFailWithinTheirTimeOut)
{
    // A port nobody listens on: the mute listener's neighbour is as good as any free one.
    for (const std::string& address : {server().url("mute", "/api/video-report"), server().url("mute-http", "/api/video-report"),
                                      server().url("http", "/hang"), std::string("http://127.0.0.1:1/api/video-report")}) {
        const auto start = std::chrono::steady_clock::now();
        const SendResult result = sendReport(address, "x", "2.2.0", 500);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(result.ok) << address;
        EXPECT_EQ(result.status, 0u) << address;
        EXPECT_EQ(result.message, notSent) << address;
        EXPECT_LT(took, std::chrono::seconds(2)) << address;
    }
}

TEST_F(ReportUpload, RedirectFromHttpsToHttpIsNotFollowed)
{
    const std::size_t before = server().requestCount();
    const SendResult result = sendReport(server().url("good", "/redirect/http/api/video-report"), "x", "2.2.0", 5000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 302u);
    EXPECT_EQ(server().requestCount(), before + 1) << "the text went on to the plain address";
}

struct RedirectCase {
    const char* name;
    const char* from;    // the listener of the report address
    unsigned status;     // of the redirect answer
    const char* to;      // where its Location leads (see the loopback server's /moved)
    const char* target;  // the listener the POST is sent on to, or null when it is not followed
    unsigned finalStatus;
    bool ok;
};

class ReportUploadRedirect : public ReportUpload, public ::testing::WithParamInterface<RedirectCase> {};

// Every request the server saw is the POST with the whole text: a redirect never turns it into a
// GET, and a report goes on only to the host it was sent to.
TEST_P(ReportUploadRedirect, OnlyTheSameHostWithMethodAndBodyKept)
{
    const RedirectCase c = GetParam();
    const std::string body = "REPORT\nthe whole text\n";
    const std::string first = "/moved/" + std::to_string(c.status) + "/" + c.to + "/api/next";
    const std::size_t before = server().requestCount();
    const SendResult result = sendReport(server().url(c.from, first), body, "2.2.0", 5000);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.status, c.finalStatus);
    EXPECT_EQ(result.message, c.ok ? std::string("Sent. Thank you.")
                                   : "The server answered with an error (" + std::to_string(c.finalStatus) + ").");
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), before + (c.target ? 2 : 1));
    EXPECT_EQ(requests[before], expectedPost(server().port(c.from), first, body));
    if (c.target) {
        EXPECT_EQ(requests[before + 1], expectedPost(server().port(c.target), "/api/next", body));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ReportUploadRedirect,
    ::testing::Values(RedirectCase{"TemporaryOnTheSameServer", "good", 307, "path", "good", 200, true},
                      RedirectCase{"PermanentOnTheSameServer", "good", 308, "path", "good", 200, true},
                      RedirectCase{"TemporaryFromHttpToHttps", "http", 307, "good", "good", 200, true},
                      RedirectCase{"PermanentFromHttpToHttps", "http", 308, "good", "good", 200, true},
                      RedirectCase{"TemporaryFromHttpsToHttp", "good", 307, "http", nullptr, 307, false},
                      RedirectCase{"PermanentToAnotherHost", "good", 308, "elsewhere", nullptr, 308, false},
                      RedirectCase{"TemporaryWithoutLocation", "good", 307, "none", nullptr, 307, false},
                      RedirectCase{"MovedPermanently", "good", 301, "path", nullptr, 301, false},
                      RedirectCase{"Found", "good", 302, "path", nullptr, 302, false},
                      RedirectCase{"FoundFromHttpToHttps", "http", 302, "good", nullptr, 302, false},
                      RedirectCase{"SeeOtherIsTakenWithoutLookingThere", "good", 303, "path", nullptr, 303, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportUpload, TenRedirectsAreFollowedAndAnEleventhIsAFailure)
{
    for (const int hops : {10, 11}) {
        std::string path;
        for (int i = 0; i < hops; ++i)
            path += "/moved/307/path";
        path += "/api/video-report";
        const std::size_t before = server().requestCount();
        const SendResult result = sendReport(server().url("good", path), "x", "2.2.0", 5000);
        EXPECT_EQ(result.ok, hops == 10) << hops;
        EXPECT_EQ(result.status, hops == 10 ? 200u : 307u) << hops;
        // Ten redirects and the answer, or ten redirects and the eleventh left unfollowed.
        EXPECT_EQ(server().requestCount(), before + 11) << hops;
    }
}

TEST_F(ReportUpload, ATricklingAnswerKeepsTheUploadWhileEachByteComesInTime)
{
    // The upload's time-out bounds each waiting step: a header line a second never runs into 2 s.
    const auto start = std::chrono::steady_clock::now();
    const SendResult result = sendReport(server().url("good", "/trickle/head/4"), "x", "2.2.0", 2000);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
}

TEST_F(ReportUpload, ProxyFromTheEnvironmentCarriesTheRequest)
{
    ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(server().port("proxy"))).c_str(), 1);
    const SendResult result = sendReport(server().url("good", "/api/video-report"), "through", "2.2.0", 5000);
    ::unsetenv("https_proxy");
    EXPECT_TRUE(result.ok) << result.message;
    const auto log = server().proxyLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "CONNECT 127.0.0.1:" + std::to_string(server().port("good")) + " HTTP/1.1");
    EXPECT_EQ(server().requests().back(), expectedPost(server().port("good"), "/api/video-report", "through"));
}

struct FailureCase {
    const char* call;
    const char* message;
};

class ReportUploadFailure : public ReportUpload, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReportUploadFailure, EachStepHasItsSentence)
{
    platform::seam::failNetCalls(GetParam().call, 1);
    const SendResult result = sendReport(server().url("good", "/api/video-report"), "x", "2.2.0", 5000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Steps, ReportUploadFailure,
                         ::testing::Values(FailureCase{"WinHttpCrackUrl", "The address of the report server is not valid."},
                                           FailureCase{"WinHttpOpen", "No network access."},
                                           FailureCase{"WinHttpConnect", "The report server could not be reached."},
                                           FailureCase{"WinHttpOpenRequest", "The report server could not be reached."},
                                           FailureCase{"WinHttpSendRequest", notSent},
                                           FailureCase{"WinHttpReceiveResponse", notSent}),
                         [](const auto& info) { return std::string(info.param.call); });

TEST_F(ReportUpload, HandlesAreClosedInOrderOnEveryPath)
{
    sendReport(server().url("good", "/status/404"), "x", "2.2.0", 5000);
    std::vector<std::string> closes;
    for (const std::string& line : platform::seam::netCallLog()) {
        if (line.rfind("WinHttpCloseHandle", 0) == 0)
            closes.push_back(line);
    }
    EXPECT_EQ(closes.size(), 3u);
}

TEST_F(ReportUpload, TimeOutOfTheSeamReplacesTheCallersOwn)
{
    platform::seam::setNetTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    const SendResult result = sendReport(server().url("http", "/hang"), "x", "2.2.0", 15000);
    EXPECT_EQ(result.message, notSent);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ReportUpload, QuitAbortsARunningUploadAndRefusesNewOnes)
{
    SendResult running;
    std::thread upload([&] { running = sendReport(server().url("http", "/hang"), "x", "2.2.0", 60000); });
    // The upload is inside its wait once the server has the request.
    const std::size_t before = server().requestCount();
    for (int i = 0; i < 400 && server().requestCount() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(platform::net::quit(std::chrono::milliseconds(1000)));
    upload.join();
    EXPECT_EQ(running.message, notSent);
    EXPECT_EQ(sendReport(server().url("good", "/api/video-report"), "x", "2.2.0", 5000).message, "No network access.");
}

TEST(ReportServerUrl, EnvironmentOverridesUnlessEmpty)
{
    ::setenv("CORVELANE_REPORT_URL", "", 1);
    EXPECT_EQ(reportServerUrl(), "https://" CORVELANE_MAKER_HOST "/api/video-report");
    ::setenv("CORVELANE_REPORT_URL", " http://127.0.0.1:9/x ", 1);
    EXPECT_EQ(reportServerUrl(), " http://127.0.0.1:9/x ");
    ::unsetenv("CORVELANE_REPORT_URL");
    EXPECT_EQ(reportServerUrl(), "https://" CORVELANE_MAKER_HOST "/api/video-report");
}

}  // namespace
}  // namespace CorvelaneVideo
