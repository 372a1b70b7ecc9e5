// A blob of bytes handed out by D3DCompile (byte code or error text).
#pragma once

#include "platform/gpu/D3DCompiler.h"
#include "platform/gpu/detail/ComObject.h"

#include <vector>

namespace platform::gpu {

class Blob final : public ComObject<win::ID3D10Blob, win::IUnknown> {
public:
    explicit Blob(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void* GetBufferPointer() override { return bytes_.data(); }
    win::SIZE_T GetBufferSize() override { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace platform::gpu
