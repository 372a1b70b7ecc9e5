// The problem report's work: the tail of a 200 MB seek log against tail(1), the file-name mask
// over a 10 MB log line by line against perl running the same expression, the user-name mask
// over 4 MiB of one occurrence after another against perl's substitution of the same rule, one
// report build with 60 log lines of 200 bytes, and 100 uploads to the tests' loopback server
// against a bare libcurl loop making the same requests.
#include "bench/support/Bench.h"

#include "reports/LastLines.h"
#include "reports/Masking.h"
#include "reports/ProblemReport.h"
#include "reports/ReportUpload.h"

#include "platform/net/Net.h"
#include "platform/sysinfo/TestSeam.h"

#include <csignal>
#include <curl/curl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Results are stored here because a volatile write must happen, which keeps the compiler from
// dropping measured calls whose results nobody else reads.
volatile std::size_t sink = 0;

// Widens byte by byte without decoding, so the path has to be plain ASCII.
std::wstring widePath(const std::filesystem::path& path)
{
    const std::string narrow = path.string();
    return std::wstring(narrow.begin(), narrow.end());
}

std::vector<std::string> linesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    // getline strips only the line feed, so lines from writeLog keep their carriage return.
    // Reusing the moved-from string is fine because getline clears it first.
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return lines;
}

// Seek-log lines as the controller writes them: time, tab, fields, a path with a media file.
void writeLog(const std::filesystem::path& path, std::uintmax_t bytes)
{
    // With an error code a missing file does not throw; it falls through to the writing below. A
    // file already long enough is kept.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size >= bytes)
        return;
    std::ofstream out(path, std::ios::binary);
    std::uintmax_t written = 0;
    // Lines are written whole, so the file may pass the wanted size by less than one line.
    for (long i = 0; written < bytes; ++i) {
        const std::string line = "2026-12-27 01:00:00\tseek\t" + std::to_string(i) +
                                 ".5\tD:\\Videos\\Holiday 2024\\Some Film 1080p.mkv\tkey\r\n";
        out << line;
        written += line.size();
    }
}

// The tests' loopback server on a fresh folder; its plain http port, or 0.
struct Server {
    // Stays -1 until the fork. The destructor's test for a positive value matters, since kill with
    // -1 would signal every process it may reach.
    pid_t pid = -1;
    int port = 0;
    std::string dir;
    // Stops the server and waits for it before removing its folder, so that nothing is still
    // writing there and no zombie is left.
    ~Server()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};

// Leaves port at 0 on every early return, which is what main tests. The folder is recorded before
// the certificates are made, so the destructor removes it even when that step fails.
void startServer(Server& server)
{
    char pattern[] = "/tmp/corvelane-bench-loopback-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    server.dir = pattern;
    const std::string& dir = server.dir;
    const std::string tests = std::string(CORVELANE_SOURCE_DIR) + "/tests/reports/";
    if (std::system(("bash " + tests + "make_certs.sh " + dir + "/certs").c_str()) != 0)
        return;
    // If exec fails, the child leaves through _exit, so it neither runs the parent's destructors
    // nor flushes its copied output buffers.
    server.pid = ::fork();
    if (server.pid == 0) {
        const std::string script = tests + "loopback_server.py";
        const std::string certs = dir + "/certs";
        ::execlp("python3", "python3", script.c_str(), dir.c_str(), certs.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Polls for the port file for about 10 s, 400 tries 25 ms apart.
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(dir + "/ports.json");
        std::stringstream text;
        text << in.rdbuf();
        const std::string ports = text.str();
        const std::size_t at = ports.find("\"http\":");
        if (at != std::string::npos) {
            // The searched key is 7 characters long with its quotes and colon, so atoi starts
            // right behind it and skips any space.
            server.port = std::atoi(ports.c_str() + at + 7);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

void bareUpload(const std::string& url, const std::string& body)
{
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    // A header name with nothing after the colon makes libcurl leave out the Accept line it would
    // send by itself.
    headers = curl_slist_append(headers, "Accept:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "CorvelaneVideo/2.2.0");
    // The option is read as a curl_off_t through variable arguments, so the cast is needed.
    // libcurl does not copy the body given next; it must outlive the transfer.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Discards the answer, which libcurl would otherwise print among the figures. Returning less
    // than the full count would abort the transfer. The plus turns the lambda into the plain
    // function pointer that the variable arguments need.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t count, void*) {
        return size * count;
    });
    curl_easy_perform(easy);
    // The list may be freed only after the transfer, as the handle merely points to it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

}  // namespace

int main()
{
    using namespace CorvelaneBench;
    const std::filesystem::path bigLog = mediaDir() / "seek-200mb.log";
    const std::filesystem::path smallLog = mediaDir() / "seek-10mb.log";
    writeLog(bigLog, 200'000'000);
    writeLog(smallLog, 10'000'000);

    const double tailOurs = bestSeconds(7, [&] { sink = CorvelaneVideo::readLastLines(widePath(bigLog), 60).size(); });
    const double tailPeer = bestCommandSeconds(7, "tail -n 60 " + quote(bigLog.string()) + " > /dev/null");
    printRatio("report-last-60-lines-200mb-time", tailOurs * 1e3, "tail", tailPeer * 1e3, "ms");

    // Read and split outside the clock, so our time covers the masking alone.
    const std::vector<std::string> lines = linesOf(smallLog);
    const double maskOurs = bestSeconds(3, [&] {
        std::size_t total = 0;
        for (const std::string& l : lines)
            total += CorvelaneVideo::maskFileNames(l).size();
        sink = total;
    });
    // The name part cannot cross a backslash, so the match in a log path starts after the last
    // folder: "Some Film 1080p.mkv" becomes "file-00000000.mkv". A field such as "7.5" stays, as
    // an extension needs at least two characters.
    const std::string perl = "perl -pe 's/([^\\t\\\\\\/\"<>|*?]+)\\.([A-Za-z0-9]{2,5})(?=$|[\\t\"\\s,;)])/file-00000000.$2/g' " +
                             quote(smallLog.string()) + " > /dev/null";
    const double maskPeer = bestCommandSeconds(3, perl);
    printRatio("report-mask-10mb-log-time", maskOurs * 1e3, "perl", maskPeer * 1e3, "ms");

    const std::filesystem::path names = mediaDir() / "user-names-4mib.txt";
    std::string occurrences;
    // 2^20 times four bytes is 4 MiB. The underscore is neither letter nor digit, so each "bob"
    // counts as a whole word in the peer's rule.
    for (int i = 0; i < (1 << 20); ++i)
        occurrences += "bob_";
    std::ofstream(names, std::ios::binary) << occurrences;
    // The user name is set before the clock and reset right after it, so it applies to this
    // measurement alone.
    platform::seam::SystemFacts facts;
    facts.userName = u"bob";
    platform::seam::setSystemFacts(facts);
    const double userOurs = bestSeconds(3, [&] { sink = CorvelaneVideo::maskUserName(occurrences).size(); });
    platform::seam::resetSystemFacts();
    const double userPeer = bestCommandSeconds(
        3, "perl -pe 's/(?<![A-Za-z0-9])bob(?![A-Za-z0-9])/<user>/g' " + quote(names.string()) + " > /dev/null");
    printRatio("report-mask-user-4mib-time", userOurs * 1e3, "perl", userPeer * 1e3, "ms");

    CorvelaneVideo::ProblemReport report;
    report.version = "2.2.0";
    report.reason = "sent by the user";
    report.playback = "matroska,webm, video h264 1920x1080 yuv420p, audio ac3 6 ch, duration 5400 s, local drive";
    for (int i = 0; i < 60; ++i)
        report.logLines.push_back(std::string(150, 'x') + "\tD:\\Videos\\Some Film 1080p.mkv\t" + std::to_string(i));
    const double build = bestSeconds(50, [&] { sink = CorvelaneVideo::buildReport(report).size(); });
    printFigure("report-build-60-lines-time", build * 1e3, "ms", 2);

    platform::net::initialise();
    Server server;
    startServer(server);
    // Returning, rather than calling exit, still runs the Server destructor.
    if (server.port == 0) {
        std::fprintf(stderr, "bench: the loopback server did not start\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/api/video-report";
    // Built once outside the clock; both sides send these same bytes.
    const std::string body = CorvelaneVideo::buildReport(report);
    // The server's first answers are slower (its threads and caches start): they warm it for
    // both. The rounds take turns, so that the other work on the machine weighs on both alike.
    for (int i = 0; i < 20; ++i)
        bareUpload(url, body);
    // Seven rounds, each of 100 uploads one after another per side.
    const auto [uploadOurs, uploadPeer] = bestSecondsInTurn(
        7,
        [&] {
            for (int i = 0; i < 100; ++i)
                sink = CorvelaneVideo::sendReport(url, body, "2.2.0", 15000).status;
        },
        [&] {
            for (int i = 0; i < 100; ++i)
                bareUpload(url, body);
        });
    printRatio("report-upload-100-time", uploadOurs * 1e3, "libcurl", uploadPeer * 1e3, "ms");
    return 0;
}
