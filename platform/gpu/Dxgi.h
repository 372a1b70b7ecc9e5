// The DXGI stand-in: the adapter behind a device, its outputs (the displays of the X screen, or
// of a test configuration) with their colour descriptions, and swap chains that present into a
// window. GUI thread; objects are reference-counted.
#pragma once

#include "platform/gpu/WinCom.h"
#include "platform/gpu/WinDisplay.h"

namespace win {
inline namespace gpu {

// The digits are bits per channel, and their sum gives the pixel size needed for row pitches:
// R10G10B10A2 has 32 bits or 4 bytes, R16 and R8G8 have 2 bytes. A 1920-pixel R16G16 row thus
// takes 7680 bytes.
enum DXGI_FORMAT : UINT {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

// The first is ordinary gamma 2.2 output with BT.709 primaries, the second HDR10 output: the PQ
// curve (ST 2084) with BT.2020 primaries.
enum DXGI_COLOR_SPACE_TYPE : UINT {
    DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709 = 0,
    DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 = 12,
};

enum DXGI_MODE_ROTATION : UINT { DXGI_MODE_ROTATION_UNSPECIFIED = 0, DXGI_MODE_ROTATION_IDENTITY = 1 };
enum DXGI_SCALING : UINT { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1 };
// In DXGI the two FLIP effects need a BufferCount of at least 2 and buffers without multisampling.
enum DXGI_SWAP_EFFECT : UINT {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};
enum DXGI_ALPHA_MODE : UINT { DXGI_ALPHA_MODE_UNSPECIFIED = 0 };
enum DXGI_HDR_METADATA_TYPE : UINT { DXGI_HDR_METADATA_TYPE_NONE = 0, DXGI_HDR_METADATA_TYPE_HDR10 = 1 };

using DXGI_USAGE = UINT;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
// A bit in the value CheckColorSpaceSupport writes, so test it with & rather than ==.
constexpr UINT DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT = 0x1;

// These codes have the top bit set, which makes them negative as a signed HRESULT; that is how
// FAILED recognises them.
constexpr HRESULT DXGI_ERROR_INVALID_CALL = hresultOf(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = hresultOf(0x887A0002u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = hresultOf(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = hresultOf(0x887A0005u);

// No multisampling is Count 1 with Quality 0, not a zero-filled struct.
struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

struct DXGI_OUTPUT_DESC {
    WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    DXGI_MODE_ROTATION Rotation;
    HMONITOR Monitor;
};

// Repeats the members of DXGI_OUTPUT_DESC in the same order but does not derive from it, so a
// pointer to one cannot stand for the other. Primaries and white point are CIE x, y pairs;
// luminances are in nits.
struct DXGI_OUTPUT_DESC1 {
    WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    DXGI_MODE_ROTATION Rotation;
    HMONITOR Monitor;
    UINT BitsPerColor;
    DXGI_COLOR_SPACE_TYPE ColorSpace;
    FLOAT RedPrimary[2];
    FLOAT GreenPrimary[2];
    FLOAT BluePrimary[2];
    FLOAT WhitePoint[2];
    FLOAT MinLuminance;
    FLOAT MaxLuminance;
    FLOAT MaxFullFrameLuminance;
};

struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;

#pragma pack(push, 1)
// Scaled integers, unlike the floats of DXGI_OUTPUT_DESC1. Chromaticities count in steps of
// 0.00002, so x = 0.708 is stored as 35400. MaxMasteringLuminance is in whole nits but
// MinMasteringLuminance in 0.0001 nit, so 0.005 nit is 50.
struct DXGI_HDR_METADATA_HDR10 {
    UINT16 RedPrimary[2];
    UINT16 GreenPrimary[2];
    UINT16 BluePrimary[2];
    UINT16 WhitePoint[2];
    UINT MaxMasteringLuminance;
    UINT MinMasteringLuminance;
    UINT16 MaxContentLightLevel;
    UINT16 MaxFrameAverageLightLevel;
};
#pragma pack(pop)
// Eight 2-byte values, two 4-byte ones and two more 2-byte ones: 16 + 8 + 4 = 28. SetHDRMetaData
// receives the struct as untyped bytes with a size, so the compiler would not notice a changed
// layout there.
static_assert(sizeof(DXGI_HDR_METADATA_HDR10) == 28);

class IDXGIObject : public IUnknown {
public:
    static constexpr IID iid = layerIid(100);
    static constexpr const char* name = "IDXGIObject";
    virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

class IDXGIOutput : public IDXGIObject {
public:
    static constexpr IID iid = layerIid(101);
    static constexpr const char* name = "IDXGIOutput";
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
};

// Reached by QueryInterface from an IDXGIOutput, which may fail; callers then have only GetDesc,
// without colour data.
class IDXGIOutput6 : public IDXGIOutput {
public:
    static constexpr IID iid = layerIid(102);
    static constexpr const char* name = "IDXGIOutput6";
    virtual HRESULT GetDesc1(DXGI_OUTPUT_DESC1* desc) = 0;
};

class IDXGIAdapter : public IDXGIObject {
public:
    static constexpr IID iid = layerIid(103);
    static constexpr const char* name = "IDXGIAdapter";
    // Outputs are counted from 0, and DXGI_ERROR_NOT_FOUND marks the end of the list. An adapter
    // may have no outputs, so even index 0 can give it.
    virtual HRESULT EnumOutputs(UINT output, IDXGIOutput** result) = 0;
};

constexpr UINT DXGI_ADAPTER_FLAG_SOFTWARE = 2;

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

struct DXGI_ADAPTER_DESC1 {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};

class IDXGIAdapter1 : public IDXGIAdapter {
public:
    static constexpr IID iid = layerIid(110);
    static constexpr const char* name = "IDXGIAdapter1";
    virtual HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

// The way from a Direct3D device to its adapter. ID3D11Device does not derive from this interface,
// so it takes a QueryInterface, not a cast.
class IDXGIDevice : public IDXGIObject {
public:
    static constexpr IID iid = layerIid(104);
    static constexpr const char* name = "IDXGIDevice";
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

class IDXGISwapChain : public IDXGIObject {
public:
    static constexpr IID iid = layerIid(105);
    static constexpr const char* name = "IDXGISwapChain";
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
    // DXGI refuses to resize while references to the back buffers remain. Release the textures
    // from GetBuffer and the views made on them first, then fetch and create them again.
    virtual HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT newFormat,
                                  UINT swapChainFlags) = 0;
};

class IDXGISwapChain1 : public IDXGISwapChain {
public:
    static constexpr IID iid = layerIid(106);
    static constexpr const char* name = "IDXGISwapChain1";
    virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
};

class IDXGISwapChain3 : public IDXGISwapChain1 {
public:
    static constexpr IID iid = layerIid(107);
    static constexpr const char* name = "IDXGISwapChain3";
    // Ask this before SetColorSpace1. A successful HRESULT says only that the question was
    // answered; whether the space can be presented is in SUPPORT.
    virtual HRESULT CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colorSpace, UINT* support) = 0;
    virtual HRESULT SetColorSpace1(DXGI_COLOR_SPACE_TYPE colorSpace) = 0;
};

class IDXGISwapChain4 : public IDXGISwapChain3 {
public:
    static constexpr IID iid = layerIid(108);
    static constexpr const char* name = "IDXGISwapChain4";
    // For HDR10, metaData points to a DXGI_HDR_METADATA_HDR10 and size is its 28 bytes.
    virtual HRESULT SetHDRMetaData(DXGI_HDR_METADATA_TYPE type, UINT size, void* metaData) = 0;
};

// Not related to IDXGIFactory1 by inheritance, and CreateDXGIFactory1 does not answer it. The new
// swap chain comes as IDXGISwapChain1; colour space and HDR calls need a QueryInterface for the
// later interfaces.
class IDXGIFactory2 : public IDXGIObject {
public:
    static constexpr IID iid = layerIid(109);
    static constexpr const char* name = "IDXGIFactory2";
    // RESTRICT_TO_OUTPUT and the full-screen description must be null.
    virtual HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                           const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                           IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain) = 0;
};

class IDXGIFactory1 : public IDXGIObject {
public:
    static constexpr IID iid = layerIid(111);
    static constexpr const char* name = "IDXGIFactory1";
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters1(UINT adapter, IDXGIAdapter1** result) = 0;
};

// A factory for listing the adapters; it needs no device and no OpenGL context. Only
// IDXGIFactory1 is answered.
HRESULT CreateDXGIFactory1(REFIID riid, void** factory);

}  // namespace gpu
}  // namespace win
