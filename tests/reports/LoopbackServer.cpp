#include "tests/reports/LoopbackServer.h"

#include "platform/net/Net.h"
#include "platform/net/TestSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace CorvelaneTest {

namespace fs = std::filesystem;

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

LoopbackServer& LoopbackServer::instance()
{
    static LoopbackServer server;
    return server;
}

LoopbackServer::LoopbackServer()
{
    char pattern[] = "/tmp/corvelane-loopback-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        ADD_FAILURE() << "no temporary folder for the loopback server";
        return;
    }
    dir_ = made;
    const std::string source = std::string(CORVELANE_SOURCE_DIR) + "/tests/reports/";
    const std::string certs = dir_ + "/certs";
    const std::string make = "bash " + source + "make_certs.sh " + certs;
    if (std::system(make.c_str()) != 0) {
        ADD_FAILURE() << "make_certs.sh failed";
        return;
    }
    const std::string script = source + "loopback_server.py";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execlp("python3", "python3", script.c_str(), dir_.c_str(), certs.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string portsFile = dir_ + "/ports.json";
    for (int i = 0; i < 400 && !fs::exists(portsFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const std::string ports = readWholeFile(portsFile);
    if (ports.empty()) {
        ADD_FAILURE() << "the loopback server did not start";
        return;
    }
    // {"http": 41234, "good": 41235, ...}
    std::size_t at = 0;
    while ((at = ports.find('"', at)) != std::string::npos) {
        const std::size_t end = ports.find('"', at + 1);
        const std::string kind = ports.substr(at + 1, end - at - 1);
        const std::size_t colon = ports.find(':', end);
        ports_.emplace_back(kind, std::atoi(ports.c_str() + colon + 1));
        at = ports.find_first_of(",}", colon);
    }
}

LoopbackServer::~LoopbackServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

int LoopbackServer::port(const std::string& kind) const
{
    for (const auto& [name, number] : ports_) {
        if (name == kind)
            return number;
    }
    ADD_FAILURE() << "no loopback port " << kind;
    return 1;
}

std::string LoopbackServer::url(const std::string& kind, const std::string& path) const
{
    const bool plain = kind == "http" || kind == "mute-http";
    const std::string listener = kind == "mute-http" ? "mute" : kind;
    return std::string(plain ? "http" : "https") + "://127.0.0.1:" + std::to_string(port(listener)) + path;
}

std::string LoopbackServer::caFile() const
{
    return dir_ + "/certs/ca.pem";
}

std::vector<std::string> LoopbackServer::requests() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir_ + "/requests", error)) {
        if (entry.path().extension() == ".bin")
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> raw;
    for (const std::string& name : names)
        raw.push_back(readWholeFile(name));
    return raw;
}

std::size_t LoopbackServer::requestCount() const
{
    return requests().size();
}

std::vector<std::string> LoopbackServer::proxyLog() const
{
    std::istringstream in(readWholeFile(dir_ + "/proxy.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void LoopbackServer::putFile(const std::string& name, const std::string& bytes) const
{
    const std::string path = dir_ + "/files/" + name;
    std::ofstream(path + ".part", std::ios::binary) << bytes;
    fs::rename(path + ".part", path);
}

void prepareNetworkTest()
{
    platform::net::initialise();
    platform::seam::resetNetSeam();
    platform::seam::setNetCaFile(LoopbackServer::instance().caFile());
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
}

}  // namespace CorvelaneTest
