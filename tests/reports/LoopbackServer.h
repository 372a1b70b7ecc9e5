// The HTTP tests' loopback server (tests/reports/loopback_server.py) with its certificates made
// at test time, started once per test process and stopped at its end; and the per-test set-up of
// the network layer around it. Test thread only.
#pragma once

#include <string>
#include <vector>

namespace CorvelaneTest {

class LoopbackServer {
public:
    // Starts the server on first use; a failure to start fails the calling test.
    static LoopbackServer& instance();

    // KIND: "http", "good", "selfsigned", "wronghost", "expired", "mute", "proxy".
    int port(const std::string& kind) const;
    // "http://127.0.0.1:PORT/PATH" for "http" and "mute-http", https for the others.
    std::string url(const std::string& kind, const std::string& path) const;
    std::string caFile() const;

    // The raw requests received so far, oldest first.
    std::vector<std::string> requests() const;
    std::size_t requestCount() const;
    std::vector<std::string> proxyLog() const;

    // Served as /files/NAME.
    void putFile(const std::string& name, const std::string& bytes) const;

    ~LoopbackServer();

private:
    LoopbackServer();
    std::string dir_;
    int pid_ = -1;
    std::vector<std::pair<std::string, int>> ports_;
};

// For each network test: libcurl ready, the seam back to its start with the test authority
// trusted, and no proxy variables in the environment.
void prepareNetworkTest();

// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace CorvelaneTest
