/*
 * Holds the HLSL text of one vertex stage and two pixel stages that share constant buffer b0,
 * whose eight float4 registers must keep the order and size of RegisterBlock. The vertex stage
 * reads no vertex buffer: ids 0 to 3 become the corners of rect, and the shown part of the picture
 * is mirrored and then turned to give texture coordinates. The picture stage sharpens luma and
 * converts Y'CbCr to RGB, then either returns PQ for an HDR output, or tone maps HDR input and
 * applies the colour adjustments. The overlay stage samples its image and encodes it to PQ for an
 * HDR output.
 */
#include "render/presenter/PresenterShader.h"

namespace CorvelaneVideo {

// Mirroring comes before the turn, so it acts on the viewer's axes. One quarter turn maps d (0, 0)
// to uv (0, 1): the picture's bottom-left lands top-left, which is clockwise. SDR white counts as
// 203 nits, so toneMap divides by 203 to make it 1. A mapped colour above 1 is divided by its peak
// to keep its hue and blended towards white, fully white from peak 5, as (5 - 1) * 0.25 = 1. The
// floor on yl keeps black from dividing by zero. The HDR branch returns before the geo.z block, so
// only sharpness reaches that output.
const std::string_view presenterShaderSource = R"hlsl(
cbuffer P : register(b0)
{
    float4 rect;  // left, top, right, bottom in clip space
    float4 a;     // quarter turns, luma offset, luma scale, chroma scale
    float4 b;     // chroma centre, Kr, Kb, texture scale
    float4 hdr;   // transfer, exposure, HDR output, 0
    float4 adj1;  // brightness, contrast, saturation, gamma
    float4 adj2;  // temperature, sharpness, 1 / picture width, 1 / picture height
    float4 uvr;   // shown part of the picture
    float4 geo;   // mirror horizontally, mirror vertically, adjustments on, 0
};

Texture2D texY : register(t0);
Texture2D texC : register(t1);
Texture2D texOv : register(t2);
SamplerState smp : register(s0);

struct VsOut
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

VsOut vs(uint id : SV_VertexID)
{
    float2 q = float2(id & 1, id >> 1);
    VsOut o;
    o.pos = float4(lerp(rect.x, rect.z, q.x), lerp(rect.y, rect.w, q.y), 0, 1);
    float2 d = float2(lerp(uvr.x, uvr.z, q.x), lerp(uvr.y, uvr.w, q.y));
    if (geo.x > 0.5) d.x = 1 - d.x;
    if (geo.y > 0.5) d.y = 1 - d.y;
    int r = (int)a.x;
    float2 uv = d;
    if (r == 1) uv = float2(d.y, 1 - d.x);
    else if (r == 2) uv = float2(1 - d.x, 1 - d.y);
    else if (r == 3) uv = float2(1 - d.y, d.x);
    o.uv = uv;
    return o;
}

static const float m1 = 0.1593017578125;
static const float m2 = 78.84375;
static const float c1 = 0.8359375;
static const float c2 = 18.8515625;
static const float c3 = 18.6875;

float3 pqToLinear(float3 e)
{
    float3 p = pow(max(e, 0), 1 / m2);
    return pow(max(p - c1, 0) / (c2 - c3 * p), 1 / m1);
}

float3 linearToPq(float3 nits)
{
    float3 p = pow(saturate(nits / 10000), m1);
    return pow((c1 + c2 * p) / (1 + c3 * p), m2);
}

float3 hlgToLinear(float3 e)
{
    const float ha = 0.17883277, hb = 0.28466892, hc = 0.55991073;
    return e <= 0.5 ? e * e / 3 : (exp((e - hc) / ha) + hb) / 12;
}

float3 hlgScene(float3 s, float peak)
{
    float3 scene = hlgToLinear(s);
    float ys = dot(scene, float3(0.2627, 0.6780, 0.0593));
    return scene * pow(max(ys, 1e-6), 0.2) * peak;
}

float3 toneMap(float3 s)
{
    s = saturate(s);
    float3 lin = hdr.x < 1.5 ? pqToLinear(s) * (10000.0 / 203.0) : hlgScene(s, 1000.0 / 203.0);
    float3 rgb = max(float3(dot(lin, float3(1.6605, -0.5876, -0.0728)),
                            dot(lin, float3(-0.1246, 1.1329, -0.0083)),
                            dot(lin, float3(-0.0182, -0.1006, 1.1187))), 0);
    float yl = dot(rgb, float3(0.2126, 0.7152, 0.0722));
    float x = yl * hdr.y;
    float mapped = x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14);
    float3 o = rgb * mapped / max(yl, 1e-5);
    float peak = max(o.r, max(o.g, o.b));
    if (peak > 1) o = lerp(o / peak, float3(1, 1, 1), saturate((peak - 1) * 0.25));
    return pow(saturate(o), 1 / 2.2);
}

float4 ps(VsOut i) : SV_Target
{
    float y = texY.Sample(smp, i.uv).r * b.w;
    if (adj2.y > 0.001) {
        float blur = (texY.Sample(smp, i.uv + float2(adj2.z, 0)).r + texY.Sample(smp, i.uv - float2(adj2.z, 0)).r +
                      texY.Sample(smp, i.uv + float2(0, adj2.w)).r + texY.Sample(smp, i.uv - float2(0, adj2.w)).r) *
                     0.25 * b.w;
        y = y + (y - blur) * adj2.y * 2;
    }
    float2 c = texC.Sample(smp, i.uv).rg * b.w;
    float Y = (y - a.y) * a.z;
    float Cb = (c.x - b.x) * a.w;
    float Cr = (c.y - b.x) * a.w;
    float Kr = b.y, Kb = b.z, Kg = 1 - Kr - Kb;
    float R = Y + 2 * (1 - Kr) * Cr;
    float B = Y + 2 * (1 - Kb) * Cb;
    float G = (Y - Kr * R - Kb * B) / Kg;
    float3 rgb = float3(R, G, B);

    if (hdr.z > 0.5) {
        float3 nits;
        if (hdr.x > 0.5 && hdr.x < 1.5) nits = pqToLinear(saturate(rgb)) * 10000;
        else if (hdr.x > 1.5) nits = hlgScene(saturate(rgb), 1000);
        else nits = pow(saturate(rgb), 2.2) * 203;
        if (hdr.x < 1.5 && Kr < 0.25)
            nits = float3(dot(nits, float3(0.6274, 0.3293, 0.0433)), dot(nits, float3(0.0691, 0.9195, 0.0114)),
                          dot(nits, float3(0.0164, 0.0880, 0.8956)));
        return float4(linearToPq(max(nits, 0)), 1);
    }

    if (hdr.x > 0.5) rgb = toneMap(rgb);
    rgb = saturate(rgb);
    if (geo.z > 0.5) {
        float t = adj2.x;
        rgb.r *= 1 + 0.12 * t;
        rgb.b *= 1 - 0.18 * t;
        float l = dot(rgb, float3(0.2126, 0.7152, 0.0722));
        rgb = lerp(float3(l, l, l), rgb, adj1.z);
        rgb = (rgb - 0.5) * adj1.y + 0.5 + adj1.x;
        rgb = pow(max(rgb, 0), 1 / adj1.w);
    }
    return float4(saturate(rgb), 1);
}

float4 psOverlay(VsOut i) : SV_Target
{
    float4 c = texOv.Sample(smp, i.uv);
    if (hdr.z > 0.5) c.rgb = linearToPq(pow(saturate(c.rgb), 2.2) * 203);
    return c;
}
)hlsl";

}  // namespace CorvelaneVideo
