/*
 * Turns HDR side data and the transfer characteristic into StreamInfo fields. readStreamHdr works
 * from the stream's own data and also sets hdrKind; readFrameLightLevels later refines the light
 * levels from a decoded frame and leaves hdrKind alone. Both go through the same two helpers,
 * which write only when their record is usable.
 */
#include "media/probe/detail/HdrMetadata.h"

extern "C" {
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace CorvelaneVideo::detail {

namespace {

void takeContentLight(const AVContentLightMetadata* light, StreamInfo& info)
{
    // Absent data keeps the values already in info, so a frame without levels does not wipe those
    // of the stream.
    if (!light)
        return;
    info.maxCll = static_cast<std::int32_t>(light->MaxCLL);
    info.maxFall = static_cast<std::int32_t>(light->MaxFALL);
}

void takeMasteringPeak(const AVMasteringDisplayMetadata* mastering, StreamInfo& info)
{
    // The peak is a rational: 10000000/10000 gives 1000.0. The den test prevents a division by
    // zero.
    if (mastering && mastering->has_luminance && mastering->max_luminance.den > 0)
        info.masteringPeak = static_cast<double>(mastering->max_luminance.num) / mastering->max_luminance.den;
}

std::string hdrKindOfTransfer(AVColorTransferCharacteristic transfer)
{
    switch (transfer) {
    case AVCOL_TRC_SMPTE2084:
        return "HDR10";
    case AVCOL_TRC_ARIB_STD_B67:
        return "HLG";
    default:
        return {};
    }
}

}  // namespace

void readStreamHdr(const AVStream& stream, StreamInfo& info)
{
    takeContentLight(streamSideData<AVContentLightMetadata>(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL), info);
    takeMasteringPeak(streamSideData<AVMasteringDisplayMetadata>(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA), info);
    // A Dolby Vision stream names its profile even when its base layer is PQ or HLG.
    if (const auto* dovi = streamSideData<AVDOVIDecoderConfigurationRecord>(stream, AV_PKT_DATA_DOVI_CONF)) {
        info.doviProfile = dovi->dv_profile;
        // Profile 8 with compatibility id 1 gives "Dolby Vision 8.1".
        info.hdrKind = "Dolby Vision " + std::to_string(dovi->dv_profile) + "." +
                       std::to_string(dovi->dv_bl_signal_compatibility_id);
        // Going on would overwrite hdrKind with the transfer's name.
        return;
    }
    info.hdrKind = hdrKindOfTransfer(stream.codecpar->color_trc);
}

void readFrameLightLevels(const AVFrame& frame, StreamInfo& info)
{
    takeContentLight(frameSideData<AVContentLightMetadata>(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL), info);
    takeMasteringPeak(frameSideData<AVMasteringDisplayMetadata>(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA), info);
}

}  // namespace CorvelaneVideo::detail
