// FIFOs for tests of code that must never open one: opening a FIFO blocks until its other end is
// opened, so code that does would hang for ever. Each helper makes the FIFO and, on a thread of
// its own, plays the other end, so that such code goes on (and the test can tell) instead of
// hanging the suite. Made and destroyed on the test thread; the FIFO stays at its path.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace CorvelaneTest {

// For code that would read: whenever someone has the FIFO open for reading, writes CONTENT into
// it and closes it, so that the reader sees CONTENT and then the end.
class FifoFeeder {
public:
    explicit FifoFeeder(std::filesystem::path path, std::string content = {});
    ~FifoFeeder();
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    // How often a reader was found (and fed).
    int readersFed() const { return fed_.load(); }

private:
    void run();

    std::filesystem::path path_;
    std::string content_;
    std::atomic<bool> stop_{false};
    std::atomic<int> fed_{0};
    std::thread thread_;
};

// For code that would write: holds the FIFO open for reading all along (so that a writer's
// open succeeds at once) and takes in what is written.
class FifoDrain {
public:
    explicit FifoDrain(std::filesystem::path path);
    ~FifoDrain();
    FifoDrain(const FifoDrain&) = delete;
    FifoDrain& operator=(const FifoDrain&) = delete;

    // Stops taking in and gives how many bytes were written into the FIFO until now, those still
    // waiting in it included.
    long bytesWritten();

private:
    void run();
    void stop();
    long readAvailable();

    std::filesystem::path path_;
    int descriptor_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<long> taken_{0};
    std::thread thread_;
};

}  // namespace CorvelaneTest
