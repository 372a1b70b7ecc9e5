#include "platform/gpu/D3D11.h"
#include "platform/gpu/D3DCompiler.h"
#include "platform/gpu/TestSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

// Fills the rectangle given in clip space by P.rect with texture t0 sampled at its corners'
// uv from P.uv, or with P.colour when P.mode is 1.
const char* testShader = R"(
cbuffer P : register(b0) { float4 rect; float4 uv; float4 colour; float4 mode; };
Texture2D tex : register(t0);
SamplerState smp : register(s0);
struct VsOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VsOut vs(uint id : SV_VertexID)
{
    float2 q = float2(id & 1, id >> 1);
    VsOut o;
    o.pos = float4(lerp(rect.x, rect.z, q.x), lerp(rect.y, rect.w, q.y), 0, 1);
    o.uv = float2(lerp(uv.x, uv.z, q.x), lerp(uv.y, uv.w, q.y));
    return o;
}
float4 ps(VsOut i) : SV_Target
{
    if (mode.x > 0.5) return colour;
    return tex.Sample(smp, i.uv);
}
)";

// Mirrors the constant buffer P in the shader field by field, so order and sizes must change
// together. Four groups of 16 bytes make 64, which meets Direct3D's rule that a constant buffer's
// size is a multiple of 16.
struct Params {
    float rect[4];
    float uv[4];
    float colour[4];
    float mode[4];
};

// Gives each test a fresh device and context plus helpers for shaders, textures and swap chains. A
// test must let go of the objects it makes by the end of its body, because TearDown counts the
// live ones.
class GpuLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seam::resetGpuSeam();
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
        // A failure here is fatal, and GoogleTest then skips the test body, so tests may use
        // device unchecked.
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                    levels, 2, D3D11_SDK_VERSION, device.GetAddressOf(), nullptr,
                                    context.GetAddressOf()),
                  S_OK);
    }

    void TearDown() override
    {
        // Released here and not by the member destructors, which run after TearDown and would
        // leave both in the live count.
        context = nullptr;
        device = nullptr;
        // Comes before the reset, which clears the record. A test that provokes misuse on purpose
        // has to check and reset it itself.
        EXPECT_EQ(platform::seam::gpuMisuseCount(), 0) << misuses();
        EXPECT_EQ(platform::seam::liveGpuObjects(), 0);
        platform::seam::resetGpuSeam();
    }

    static std::string misuses()
    {
        std::string text;
        for (const std::string& m : platform::seam::gpuMisuses())
            text += m + "\n";
        return text;
    }

    // Compiles one entry point of the shared source. A failure is reported with the compiler's
    // message but does not stop the test, and the result is then null; on success the errors
    // pointer may be null, hence the check.
    ComPtr<ID3DBlob> compile(const char* entry, const char* target)
    {
        ComPtr<ID3DBlob> code, errors;
        const HRESULT hr = D3DCompile(testShader, std::strlen(testShader), nullptr, nullptr, nullptr, entry, target, 0,
                                      0, code.GetAddressOf(), errors.GetAddressOf());
        EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        return code;
    }

    // Returns through references because ASSERT needs a void function; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with null shaders.
    void makeShaders(ComPtr<ID3D11VertexShader>& vs, ComPtr<ID3D11PixelShader>& ps)
    {
        ComPtr<ID3DBlob> vsCode = compile("vs", "vs_5_0");
        ComPtr<ID3DBlob> psCode = compile("ps", "ps_5_0");
        ASSERT_EQ(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr,
                                             vs.GetAddressOf()),
                  S_OK);
        ASSERT_EQ(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr,
                                            ps.GetAddressOf()),
                  S_OK);
    }

    // Point filtering returns texel values unblended, so tests can compare exact bytes.
    ComPtr<ID3D11SamplerState> pointSampler()
    {
        D3D11_SAMPLER_DESC sd{};
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        ComPtr<ID3D11SamplerState> sampler;
        EXPECT_EQ(device->CreateSamplerState(&sd, sampler.GetAddressOf()), S_OK);
        return sampler;
    }

    // Makes one mip level and no multisampling, without initial contents; callers upload or clear
    // before they read.
    ComPtr<ID3D11Texture2D> texture(UINT w, UINT h, DXGI_FORMAT format, UINT bind)
    {
        D3D11_TEXTURE2D_DESC d{};
        d.Width = w;
        d.Height = h;
        d.MipLevels = 1;
        d.ArraySize = 1;
        d.Format = format;
        d.SampleDesc = {1, 0};
        d.BindFlags = bind;
        ComPtr<ID3D11Texture2D> t;
        EXPECT_EQ(device->CreateTexture2D(&d, nullptr, t.GetAddressOf()), S_OK);
        return t;
    }

    // Climbs from the device to its DXGI device, adapter and parent factory, so that swap chains
    // come from the factory the device belongs to.
    ComPtr<IDXGIFactory2> factory()
    {
        ComPtr<IDXGIDevice> dxgiDevice;
        EXPECT_EQ(device.As(&dxgiDevice), S_OK);
        ComPtr<IDXGIAdapter> adapter;
        EXPECT_EQ(dxgiDevice->GetAdapter(adapter.GetAddressOf()), S_OK);
        ComPtr<IDXGIFactory2> result;
        EXPECT_EQ(adapter->GetParent(uuidOf<IDXGIFactory2>(), reinterpret_cast<void**>(result.GetAddressOf())), S_OK);
        return result;
    }

    static DXGI_SWAP_CHAIN_DESC1 chainDesc(UINT size, UINT buffers, DXGI_SWAP_EFFECT effect)
    {
        return {size, size, DXGI_FORMAT_B8G8R8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, buffers,
                DXGI_SCALING_STRETCH, effect, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
    }

    // TARGET copied into the back buffer of a new stand-in window's swap chain, and presented.
    platform::seam::BackBuffer copyToWindow(ID3D11Texture2D* target, UINT size, HWND* windowOut = nullptr)
    {
        const HWND window = platform::seam::createStandInWindow({0, 0, static_cast<LONG>(size), static_cast<LONG>(size)});
        const DXGI_SWAP_CHAIN_DESC1 desc = chainDesc(size, 1, DXGI_SWAP_EFFECT_DISCARD);
        ComPtr<IDXGISwapChain1> chain;
        EXPECT_EQ(factory()->CreateSwapChainForHwnd(device.Get(), window, &desc, nullptr, nullptr, chain.GetAddressOf()),
                  S_OK);
        ComPtr<ID3D11Texture2D> back;
        EXPECT_EQ(chain->GetBuffer(0, uuidOf<ID3D11Texture2D>(), reinterpret_cast<void**>(back.GetAddressOf())), S_OK);
        // Needs the target to match the back buffer in size and format, so it must be size x size
        // and B8G8R8A8.
        context->CopyResource(back.Get(), target);
        back = nullptr;
        EXPECT_EQ(chain->Present(1, 0), S_OK);
        EXPECT_EQ(platform::seam::swapChainOf(window)->presents, 1);
        if (windowOut)
            *windowOut = window;
        // Read while chain is still held, since the window loses its swap chain when the last
        // reference goes. If nothing can be read, a default image comes back instead of an
        // exception.
        return platform::seam::readBackBuffer(window).value_or(platform::seam::BackBuffer{});
    }

    // Clears TARGET to black and draws one strip of four vertices into it with P in slot 0.
    void drawQuad(ID3D11RenderTargetView* target, UINT size, ID3D11VertexShader* vs, ID3D11PixelShader* ps,
                  ID3D11Buffer* buffer, const Params& p)
    {
        context->UpdateSubresource(buffer, 0, nullptr, &p, 0, 0);
        ID3D11RenderTargetView* targets[] = {target};
        context->OMSetRenderTargets(1, targets, nullptr);
        const FLOAT black[4] = {0, 0, 0, 1};
        context->ClearRenderTargetView(target, black);
        const D3D11_VIEWPORT vp{0, 0, static_cast<FLOAT>(size), static_cast<FLOAT>(size), 0, 1};
        context->RSSetViewports(1, &vp);
        // With no input layout or vertex buffer set, the shader builds the corners from the vertex
        // id: 0 to 3 give (0,0), (1,0), (0,1) and (1,1), which a strip joins into two triangles.
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
        ID3D11Buffer* buffers[] = {buffer};
        // Both stages read P: the vertex shader takes rect and uv, the pixel shader mode and
        // colour.
        context->VSSetConstantBuffers(0, 1, buffers);
        context->PSSetConstantBuffers(0, 1, buffers);
        context->Draw(4, 0);
    }

    // The context lets go of everything bound to it.
    void unbindAll()
    {
        context->OMSetRenderTargets(0, nullptr, nullptr);
        // A count of 0 would touch no slot here, so slot 0 is cleared with an array that holds
        // null.
        ID3D11ShaderResourceView* none[] = {nullptr};
        context->PSSetShaderResources(0, 1, none);
        context->VSSetShader(nullptr, nullptr, 0);
        context->PSSetShader(nullptr, nullptr, 0);
        ID3D11Buffer* noBuffer[] = {nullptr};
        context->VSSetConstantBuffers(0, 1, noBuffer);
        context->PSSetConstantBuffers(0, 1, noBuffer);
        ID3D11SamplerState* noSampler[] = {nullptr};
        context->PSSetSamplers(0, 1, noSampler);
    }

    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};

TEST_F(GpuLayer, DrawsAQuadWithDirect3DOriginAndReadsItBack)
{
    ComPtr<ID3D11VertexShader> vs;
    ComPtr<ID3D11PixelShader> ps;
    ASSERT_NO_FATAL_FAILURE(makeShaders(vs, ps));

    // A 2x2 R8 texture: 0, 64 / 128, 255, uploaded with a padded pitch of 4.
    ComPtr<ID3D11Texture2D> source = texture(2, 2, DXGI_FORMAT_R8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    // Each row is 2 texels and 2 padding bytes; a 9 in the result would mean the pitch was
    // ignored.
    const std::uint8_t texels[8] = {0, 64, 9, 9, 128, 255, 9, 9};
    context->UpdateSubresource(source.Get(), 0, nullptr, texels, 4, 0);
    ComPtr<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(source.Get(), nullptr, view.GetAddressOf()), S_OK);

    ComPtr<ID3D11Texture2D> target = texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ComPtr<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(target.Get(), nullptr, rtv.GetAddressOf()), S_OK);

    D3D11_BUFFER_DESC bd{sizeof(Params), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    ASSERT_EQ(device->CreateBuffer(&bd, nullptr, buffer.GetAddressOf()), S_OK);
    ComPtr<ID3D11SamplerState> sampler = pointSampler();

    ID3D11ShaderResourceView* views[] = {view.Get()};
    context->PSSetShaderResources(0, 1, views);
    ID3D11SamplerState* samplers[] = {sampler.Get()};
    context->PSSetSamplers(0, 1, samplers);
    // Top-left quarter of the target, whole texture.
    drawQuad(rtv.Get(), 4, vs.Get(), ps.Get(), buffer.Get(), {{-1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});

    const platform::seam::BackBuffer image = copyToWindow(target.Get(), 4);
    // 4 x 4 pixels of 4 bytes, with no padding between rows; checked first because red indexes
    // without a bounds check.
    ASSERT_EQ(image.bytes.size(), 64u);
    // Bytes run blue, green, red, alpha, so red(1, 1) reads byte (1 * 4 + 1) * 4 + 2 = 22.
    auto red = [&](int x, int y) { return image.bytes[(y * 4 + x) * 4 + 2]; };
    // Row 0 is the top of both texture and target, so an image flipped on either side would fail
    // here.
    EXPECT_EQ(red(0, 0), 0);
    EXPECT_EQ(red(1, 0), 64);
    EXPECT_EQ(red(0, 1), 128);
    EXPECT_EQ(red(1, 1), 255);
    EXPECT_EQ(image.bytes[(1 * 4 + 1) * 4 + 3], 255);
    EXPECT_EQ(red(2, 0), 0);
    EXPECT_EQ(red(0, 2), 0);
    unbindAll();
}

TEST_F(GpuLayer, ReportsDirect3DRulesBrokenAndRefusesBadDescriptions)
{
    ComPtr<ID3D11Texture2D> t = texture(4, 4, DXGI_FORMAT_R8G8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    const std::uint8_t bytes[64] = {};
    context->UpdateSubresource(t.Get(), 0, nullptr, bytes, 7, 0);  // a row is 8 bytes
    EXPECT_EQ(platform::seam::gpuMisuseCount(), 1);
    EXPECT_NE(platform::seam::gpuMisuses().at(0).find("shorter than a row"), std::string::npos);

    D3D11_TEXTURE2D_DESC d{};
    d.Width = 4;
    d.Height = 4;
    d.MipLevels = 1;
    d.ArraySize = 1;
    d.Format = DXGI_FORMAT_R8_UNORM;
    d.SampleDesc = {1, 0};
    d.BindFlags = D3D11_BIND_RENDER_TARGET;  // R8 is not a render target here
    ComPtr<ID3D11Texture2D> refused;
    EXPECT_EQ(device->CreateTexture2D(&d, nullptr, refused.GetAddressOf()), E_INVALIDARG);
    // 100 is not a multiple of 16, so it is refused as a constant buffer.
    D3D11_BUFFER_DESC bd{100, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    EXPECT_EQ(device->CreateBuffer(&bd, nullptr, buffer.GetAddressOf()), E_INVALIDARG);
    // One for the short pitch and one for each refused creation.
    EXPECT_EQ(platform::seam::gpuMisuseCount(), 3);
    // Clears the misuses provoked here, which TearDown would otherwise report as failures.
    platform::seam::resetGpuSeam();
}

// The presenter asks so ahead of its first device, from a thread of its own: the driver is
// loaded there, nothing is made or logged, an armed failure waits for the device creation, and
// the display set up on that thread serves a desktop OpenGL context on this one.
TEST(GpuDriverCheck, AskingForNeitherDeviceNorContextOnlyLoadsTheDriver)
{
    platform::seam::resetGpuSeam();
    platform::seam::setGpuCallLog(true);
    // Armed for one call only; the check below must not use it up.
    platform::seam::failGpuCalls("D3D11CreateDevice HARDWARE", 1);
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
    HRESULT checked = E_FAIL;
    D3D_FEATURE_LEVEL level{};
    std::thread([&] {
        checked = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                    levels, 2, D3D11_SDK_VERSION, nullptr, &level, nullptr);
    }).join();
    EXPECT_EQ(checked, S_OK);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_1);
    EXPECT_TRUE(platform::seam::gpuCallLog().empty());
    EXPECT_EQ(platform::seam::liveGpuObjects(), 0);

    // Even a call that makes nothing checks its arguments: a level that cannot be met and the
    // reference driver type are both refused.
    const D3D_FEATURE_LEVEL tooHigh[] = {static_cast<D3D_FEATURE_LEVEL>(0xc000)};
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, tooHigh, 1, D3D11_SDK_VERSION, nullptr,
                                nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_REFERENCE, nullptr, 0, levels, 2, D3D11_SDK_VERSION, nullptr,
                                nullptr, nullptr),
              E_INVALIDARG);

    {
        ComPtr<ID3D11Device> device;
        ComPtr<ID3D11DeviceContext> context;
        // The armed failure strikes here, at the first call that asks for a device; the next one
        // succeeds because only one was armed.
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 2, D3D11_SDK_VERSION,
                                    device.GetAddressOf(), nullptr, context.GetAddressOf()),
                  DXGI_ERROR_UNSUPPORTED);
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 2, D3D11_SDK_VERSION,
                                    device.GetAddressOf(), nullptr, context.GetAddressOf()),
                  S_OK);
        // Both creation attempts are logged, the failed one too. The block ends before the live
        // count is taken, so both pointers have been released by then.
        EXPECT_EQ(platform::seam::gpuCallLog().size(), 2u);
    }
    EXPECT_EQ(platform::seam::gpuMisuseCount(), 0);
    EXPECT_EQ(platform::seam::liveGpuObjects(), 0);
    platform::seam::resetGpuSeam();
}

TEST_F(GpuLayer, CompileErrorsCarryTheCompilersText)
{
    const char* broken = "float4 ps() : SV_Target { return missing; }";
    ComPtr<ID3DBlob> code, errors;
    EXPECT_EQ(D3DCompile(broken, std::strlen(broken), nullptr, nullptr, nullptr, "ps", "ps_5_0", 0, 0,
                         code.GetAddressOf(), errors.GetAddressOf()),
              E_FAIL);
    ASSERT_TRUE(errors);
    // Built with the blob's size, so it does not rely on a terminating null.
    const std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
    EXPECT_NE(text.find("missing"), std::string::npos) << text;
    EXPECT_FALSE(code);
    // Byte code is checked against the stage it is made for.
    ComPtr<ID3DBlob> vsCode = compile("vs", "vs_5_0");
    ComPtr<ID3D11PixelShader> wrongStage;
    // Refused without being counted as misuse: this test ends with no reset, and TearDown expects
    // none.
    EXPECT_EQ(device->CreatePixelShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr,
                                        wrongStage.GetAddressOf()),
              E_INVALIDARG);
}

TEST_F(GpuLayer, SwapChainsFollowDxgiRules)
{
    const HWND window = platform::seam::createStandInWindow({0, 0, 8, 8});
    const ComPtr<IDXGIFactory2> factory = this->factory();
    DXGI_SWAP_CHAIN_DESC1 desc = chainDesc(0, 1, DXGI_SWAP_EFFECT_FLIP_DISCARD);
    ComPtr<IDXGISwapChain1> chain;
    // The flip model needs two buffers.
    EXPECT_EQ(factory->CreateSwapChainForHwnd(device.Get(), window, &desc, nullptr, nullptr, chain.GetAddressOf()),
              DXGI_ERROR_INVALID_CALL);
    desc.BufferCount = 2;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(device.Get(), window, &desc, nullptr, nullptr, chain.GetAddressOf()), S_OK);
    EXPECT_EQ(platform::seam::swapChainOf(window)->desc.Width, 8u);  // 0 takes the window's size
    ComPtr<IDXGISwapChain1> second;
    // A window takes one swap chain at a time, and this refusal is not among the misuses counted
    // below.
    EXPECT_EQ(factory->CreateSwapChainForHwnd(device.Get(), window, &desc, nullptr, nullptr, second.GetAddressOf()),
              E_ACCESSDENIED);

    ComPtr<ID3D11Texture2D> back;
    ASSERT_EQ(chain->GetBuffer(0, uuidOf<ID3D11Texture2D>(), reinterpret_cast<void**>(back.GetAddressOf())), S_OK);
    // Fails while back still refers to a buffer of the chain. After its release the same call
    // succeeds; buffer count 0 and the unknown format keep the present values, as the format check
    // shows.
    EXPECT_EQ(chain->ResizeBuffers(0, 16, 16, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    back = nullptr;
    EXPECT_EQ(chain->ResizeBuffers(0, 16, 16, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    EXPECT_EQ(platform::seam::readBackBuffer(window)->width, 16u);
    EXPECT_EQ(platform::seam::readBackBuffer(window)->format, DXGI_FORMAT_B8G8R8A8_UNORM);

    // An 8-bit swap chain on an SDR display supports only the standard colour space.
    ComPtr<IDXGISwapChain3> chain3;
    ASSERT_EQ(chain.As(&chain3), S_OK);
    // Starts at a value other than the expected 0, so the check below proves that the call wrote
    // it.
    UINT support = 9;
    EXPECT_EQ(chain3->CheckColorSpaceSupport(DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, &support), S_OK);
    EXPECT_EQ(support, 0u);
    EXPECT_EQ(chain3->SetColorSpace1(DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020), DXGI_ERROR_UNSUPPORTED);
    // chain3 is a second reference to the same chain, so both must go before the window is free of
    // it.
    chain3 = nullptr;
    chain = nullptr;
    EXPECT_FALSE(platform::seam::swapChainOf(window));
    EXPECT_EQ(platform::seam::gpuMisuseCount(), 2);  // the refused description and the early resize
    platform::seam::resetGpuSeam();
}

TEST_F(GpuLayer, MonitorsAreFoundByTheWindowsCentre)
{
    using platform::seam::GpuAdapter;
    using platform::seam::GpuOutput;
    // Two monitors side by side on the first adapter and a third, below the first, on another
    // adapter. The first two touch, so a window can straddle them.
    platform::seam::setGpuDisplays(std::vector<GpuAdapter>{
        GpuAdapter{{GpuOutput{{0, 0, 100, 100}}, GpuOutput{{100, 0, 200, 100}}}},
        GpuAdapter{{GpuOutput{{0, 100, 100, 200}}}}});
    const HWND left = platform::seam::createStandInWindow({40, 40, 60, 60});
    const HWND straddling = platform::seam::createStandInWindow({60, 40, 160, 60});  // centre 110
    const HWND below = platform::seam::createStandInWindow({10, 150, 20, 160});
    const HWND outside = platform::seam::createStandInWindow({500, 500, 510, 510});
    const HMONITOR first = MonitorFromWindow(left, MONITOR_DEFAULTTONULL);
    const HMONITOR second = MonitorFromWindow(straddling, MONITOR_DEFAULTTONULL);
    const HMONITOR third = MonitorFromWindow(below, MONITOR_DEFAULTTONULL);
    EXPECT_TRUE(first && second && third);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(MonitorFromWindow(outside, MONITOR_DEFAULTTONULL), nullptr);
    // The centre is 505, 505. It lies 305 across and 405 down from the second monitor's corner,
    // 405 and 305 from the third's: a tie, which goes to the one listed earlier. The first monitor
    // is farther, at 405 and 405.
    EXPECT_EQ(MonitorFromWindow(outside, MONITOR_DEFAULTTONEAREST), second);
    EXPECT_EQ(MonitorFromWindow(outside, MONITOR_DEFAULTTOPRIMARY), first);

    ComPtr<IDXGIDevice> dxgiDevice;
    ASSERT_EQ(device.As(&dxgiDevice), S_OK);
    ComPtr<IDXGIAdapter> adapter;
    ASSERT_EQ(dxgiDevice->GetAdapter(adapter.GetAddressOf()), S_OK);
    ComPtr<IDXGIOutput> output;
    ASSERT_EQ(adapter->EnumOutputs(1, output.GetAddressOf()), S_OK);
    DXGI_OUTPUT_DESC desc{};
    ASSERT_EQ(output->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Monitor, second);
    EXPECT_EQ(desc.DesktopCoordinates.left, 100);
    ComPtr<IDXGIOutput> none;
    // Outputs are numbered within their adapter: index 2 fails although three monitors exist,
    // since the third belongs to the other adapter.
    EXPECT_EQ(adapter->EnumOutputs(2, none.GetAddressOf()), DXGI_ERROR_NOT_FOUND);
}

TEST_F(GpuLayer, BackFacesAreCulledAsDirect3DDoes)
{
    ComPtr<ID3D11VertexShader> vs;
    ComPtr<ID3D11PixelShader> ps;
    ASSERT_NO_FATAL_FAILURE(makeShaders(vs, ps));
    ComPtr<ID3D11Texture2D> target = texture(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ComPtr<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(target.Get(), nullptr, rtv.GetAddressOf()), S_OK);
    D3D11_BUFFER_DESC bd{sizeof(Params), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    ASSERT_EQ(device->CreateBuffer(&bd, nullptr, buffer.GetAddressOf()), S_OK);

    auto drawRect = [&](float left, float right) {
        // Mode 1 selects the plain white colour, so no texture or sampler has to be bound.
        drawQuad(rtv.Get(), 4, vs.Get(), ps.Get(), buffer.Get(), {{left, 1, right, -1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}});
        const int green = copyToWindow(target.Get(), 4).bytes[(1 * 4 + 1) * 4 + 1];
        context->OMSetRenderTargets(0, nullptr, nullptr);
        return green;
    };
    EXPECT_EQ(drawRect(-1, 1), 255);  // clockwise on screen: front
    // The white quad would give 255 if drawn, so 0 is the black clear left in place.
    EXPECT_EQ(drawRect(1, -1), 0);    // mirrored, so counter-clockwise: culled
    unbindAll();
}

}  // namespace

// The layer folds tests of constant-buffer values into shader variants: each draw must still
// take the branch that the buffer's contents at that draw choose, however often they change.
TEST_F(GpuLayer, BranchesOnBufferValuesFollowEachDraw)
{
    ComPtr<ID3D11VertexShader> vs;
    ComPtr<ID3D11PixelShader> ps;
    ASSERT_NO_FATAL_FAILURE(makeShaders(vs, ps));
    ComPtr<ID3D11Texture2D> source = texture(1, 1, DXGI_FORMAT_R8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    const std::uint8_t texel = 40;
    context->UpdateSubresource(source.Get(), 0, nullptr, &texel, 1, 0);
    ComPtr<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(source.Get(), nullptr, view.GetAddressOf()), S_OK);
    ComPtr<ID3D11Texture2D> target = texture(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ComPtr<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(target.Get(), nullptr, rtv.GetAddressOf()), S_OK);
    D3D11_BUFFER_DESC bd{sizeof(Params), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    ASSERT_EQ(device->CreateBuffer(&bd, nullptr, buffer.GetAddressOf()), S_OK);
    ComPtr<ID3D11SamplerState> sampler = pointSampler();
    ID3D11ShaderResourceView* views[] = {view.Get()};
    context->PSSetShaderResources(0, 1, views);
    ID3D11SamplerState* samplers[] = {sampler.Get()};
    context->PSSetSamplers(0, 1, samplers);

    // Mode 0.5 is the edge: "> 0.5" fails, as NaN does.
    const float nan = std::nanf("");
    // Goes back to a mode used before, so that a variant kept from an earlier draw must be chosen
    // again and a stale one shows. 200 is the buffer's colour, 40 the texel.
    const struct {
        float mode;
        std::uint8_t red;
    } draws[] = {{1, 200}, {0, 40}, {1, 200}, {0.5f, 40}, {nan, 40}, {0.51f, 200}};
    for (const auto& d : draws) {
        // 200.0f / 255 lands on byte 200 again in the 8-bit target, so the comparison can be
        // exact.
        drawQuad(rtv.Get(), 2, vs.Get(), ps.Get(), buffer.Get(),
                 {{-1, 1, 1, -1}, {0, 0, 1, 1}, {200.0f / 255, 0, 0, 1}, {d.mode, 0, 0, 0}});
        const std::vector<std::uint8_t> pixels = copyToWindow(target.Get(), 2).bytes;
        ASSERT_EQ(pixels.size(), 16u);
        EXPECT_EQ(pixels[2], d.red) << "mode " << d.mode;
    }
    unbindAll();
}
