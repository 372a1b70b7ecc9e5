// The HLSL compiler stand-in (D3DCompile of d3dcompiler_47.dll): HLSL is really compiled,
// through glslang's HLSL front end to SPIR-V and SPIRV-Cross to GLSL 4.50, which is the byte
// code the device's shader creation takes. The program's own sources were translated so at build
// time: for them the call only looks the result up. Any thread; results are blobs.
#pragma once

#include "platform/gpu/WinCom.h"

namespace win {
inline namespace gpu {

struct D3D_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
class ID3DInclude;

class ID3D10Blob : public IUnknown {
public:
    static constexpr IID iid = layerIid(300);
    static constexpr const char* name = "ID3D10Blob";
    virtual void* GetBufferPointer() = 0;
    virtual SIZE_T GetBufferSize() = 0;
};
using ID3DBlob = ID3D10Blob;

// TARGET "vs_5_0" or "ps_5_0". On a compile error the result is E_FAIL and ERRORS (when asked
// for) holds the compiler's log as text.
HRESULT D3DCompile(LPCVOID srcData, SIZE_T srcDataSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entrypoint, LPCSTR target, UINT flags1, UINT flags2,
                   ID3DBlob** code, ID3DBlob** errorMsgs);

}  // namespace gpu
}  // namespace win
