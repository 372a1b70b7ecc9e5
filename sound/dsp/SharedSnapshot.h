// An immutable value published by one thread and picked up by another: publish stores a new
// shared constant copy, load hands out a reference that keeps its copy alive. Any thread.
// Only the pointer copy is guarded, never the work done with the value. (libstdc++ 12's
// std::atomic<std::shared_ptr> releases its internal lock after a load with relaxed order, which
// ThreadSanitizer reports against a concurrent store.)
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace Corvelane {

template <typename T>
class SharedSnapshot {
public:
    explicit SharedSnapshot(T initial) : current_(std::make_shared<const T>(std::move(initial))) {}

    void publish(T value)
    {
        std::shared_ptr<const T> next = std::make_shared<const T>(std::move(value));
        {
            std::lock_guard<std::mutex> guard(mutex_);
            current_.swap(next);
        }
        // The previous value is let go here, outside the guard.
    }

    std::shared_ptr<const T> load() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return current_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> current_;
};

}  // namespace Corvelane
