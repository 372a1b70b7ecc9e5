#include "tests/support/Fifos.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CorvelaneTest {

namespace {

constexpr std::chrono::milliseconds pollInterval{1};

void makeFifo(const std::filesystem::path& path)
{
    // A reader that leaves between the open and the write must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (::mkfifo(path.c_str(), 0600) != 0)
        ADD_FAILURE() << "mkfifo " << path << ": " << std::strerror(errno);
}

}  // namespace

FifoFeeder::FifoFeeder(std::filesystem::path path, std::string content)
    : path_(std::move(path)), content_(std::move(content))
{
    makeFifo(path_);
    thread_ = std::thread([this] { run(); });
}

FifoFeeder::~FifoFeeder()
{
    stop_ = true;
    thread_.join();
}

void FifoFeeder::run()
{
    while (!stop_.load()) {
        // Without a reader this fails at once (ENXIO); with one it is the writer it waits for.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status {};
        // The code under test may have put a file of its own in the FIFO's place meanwhile.
        if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode))) {
            ::close(fd);
        } else if (fd >= 0) {
            ++fed_;
            // What does not fit or finds the reader gone is of no concern: the reader goes on.
            [[maybe_unused]] const ssize_t wrote = ::write(fd, content_.data(), content_.size());
            ::close(fd);
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

FifoDrain::FifoDrain(std::filesystem::path path) : path_(std::move(path))
{
    makeFifo(path_);
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0)
        ADD_FAILURE() << "open " << path_ << ": " << std::strerror(errno);
    thread_ = std::thread([this] { run(); });
}

FifoDrain::~FifoDrain()
{
    stop();
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void FifoDrain::stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

long FifoDrain::readAvailable()
{
    char buffer[4096];
    long got = 0;
    for (ssize_t n; descriptor_ >= 0 && (n = ::read(descriptor_, buffer, sizeof buffer)) > 0;)
        got += n;
    return got;
}

long FifoDrain::bytesWritten()
{
    stop();
    taken_ += readAvailable();
    return taken_.load();
}

void FifoDrain::run()
{
    while (!stop_.load()) {
        const long got = readAvailable();
        taken_ += got;
        if (got == 0)
            std::this_thread::sleep_for(pollInterval);
    }
}

}  // namespace CorvelaneTest
