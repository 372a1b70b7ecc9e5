// Jobs run one after another, in the order given, on one worker thread that starts with the
// first job. Owned by one thread (in practice the GUI thread's LibraryService), which gives the
// jobs; they report back by themselves (queued functors). The destructor lets the jobs given run
// to their end and joins the thread. When no thread can be started a job runs on the caller.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace CorvelaneVideo {

class SerialJobs {
public:
    SerialJobs() = default;
    ~SerialJobs();
    SerialJobs(const SerialJobs&) = delete;
    SerialJobs& operator=(const SerialJobs&) = delete;

    void run(std::function<void()> job);

private:
    void work();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread worker;
};

}  // namespace CorvelaneVideo
