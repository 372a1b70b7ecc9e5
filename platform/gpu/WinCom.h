// The COM basics the Direct3D 11 and DXGI stand-ins are built on: result codes, interface ids,
// the reference-counted interface base and a ComPtr in the shape of WRL's. The graphics objects
// belong to the GUI thread (no locks), as the program uses them.
//
// The picture layer's names live in the inline namespace win::gpu: callers write win::IUnknown,
// while the sound layer's own COM base stays a different type.
#pragma once

#include "platform/text/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace win {
inline namespace gpu {

using HRESULT = std::int32_t;
using SIZE_T = std::size_t;
using LPCVOID = const void*;
using LPCSTR = const char*;
using FLOAT = float;
using UINT8 = std::uint8_t;
using UINT16 = std::uint16_t;
using INT = int;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT hresultOf(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = hresultOf(0x80004005u);
constexpr HRESULT E_POINTER = hresultOf(0x80004003u);
constexpr HRESULT E_NOINTERFACE = hresultOf(0x80004002u);
constexpr HRESULT E_NOTIMPL = hresultOf(0x80004001u);
constexpr HRESULT E_INVALIDARG = hresultOf(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = hresultOf(0x8007000Eu);
constexpr HRESULT E_ACCESSDENIED = hresultOf(0x80070005u);

// An interface id. Each interface carries its own as the static member `iid`, with its name for
// the call log.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}

// Ids of this layer: only their distinctness matters.
constexpr IID layerIid(std::uint16_t n) { return IID{0xC0E1A4E0u, 0x0D3D, n, {0, 0, 0, 0, 0, 0, 0, 1}}; }

template <typename T>
constexpr REFIID uuidOf() { return T::iid; }

class IUnknown {
public:
    static constexpr IID iid = layerIid(0);
    static constexpr const char* name = "IUnknown";

    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual UINT AddRef() = 0;
    virtual UINT Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// Holds one reference; As() asks the object for another interface.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* object) : ptr_(object) { addRef(); }
    ComPtr(const ComPtr& other) : ptr_(other.ptr_) { addRef(); }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr copy(other);
        swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr moved(std::move(other));
        swap(moved);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    T** GetAddressOf() { return &ptr_; }
    T** ReleaseAndGetAddressOf()
    {
        Reset();
        return &ptr_;
    }
    void Reset()
    {
        if (T* old = std::exchange(ptr_, nullptr))
            old->Release();
    }
    // Takes over a reference the caller already holds.
    void Attach(T* object)
    {
        Reset();
        ptr_ = object;
    }
    T* Detach() { return std::exchange(ptr_, nullptr); }

    template <typename U>
    HRESULT As(ComPtr<U>* other) const
    {
        if (!ptr_)
            return E_POINTER;
        return ptr_->QueryInterface(uuidOf<U>(), reinterpret_cast<void**>(other->ReleaseAndGetAddressOf()));
    }

    void swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

private:
    void addRef()
    {
        if (ptr_)
            ptr_->AddRef();
    }

    T* ptr_ = nullptr;
};

}  // namespace gpu
}  // namespace win
