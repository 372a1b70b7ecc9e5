// The settings and read-outs of a benchmark's sound output that plays into nothing: a subclass
// supplies start, pause, resume and stop and adds what it takes to consumed_. Called as the
// engine calls any output; consumed_ is the one field its render thread shares.
#pragma once

#include "sound/output/IAudioBackend.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace CorvelaneBench {

class NullOutput : public Corvelane::IAudioBackend {
public:
    explicit NullOutput(std::string name) : name_(std::move(name)) {}

    void setMode(Corvelane::OutputMode) override {}
    void setVolume(float) override {}
    void setHighQualityResampling(bool) override {}
    void setDevice(const std::string&) override {}
    Corvelane::OutputMode mode() const override { return Corvelane::OutputMode::Shared; }
    Corvelane::OutputStatus status() const override { return {}; }
    std::string deviceName() const override { return name_; }
    std::uint64_t bytesConsumed() const override { return consumed_.load(); }
    std::uint64_t underrunCount() const override { return 0; }

protected:
    std::atomic<std::uint64_t> consumed_{0};

private:
    std::string name_;
};

}  // namespace CorvelaneBench
