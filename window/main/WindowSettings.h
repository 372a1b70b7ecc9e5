// The settings keys of the player and the checks made when a stored value is read. Pure
// functions of a stored value (an invalid QVariant when the key is absent); any thread.
#pragma once

#include <QVariant>

#include <cstdint>

namespace CorvelaneVideo::settingKeys {

inline constexpr char kGeometry[] = "window/geometry";
inline constexpr char kAlwaysOnTop[] = "window/alwaysOnTop";
inline constexpr char kVolume[] = "audio/volume";
inline constexpr char kSound[] = "audio/sound";
inline constexpr char kHardware[] = "video/hardware";
inline constexpr char kImage[] = "video/image";
inline constexpr char kSubtitleLook[] = "video/subtitleLook";
inline constexpr char kSeekMode[] = "playback/seekMode";
inline constexpr char kSubtitleLanguage[] = "subtitles/language";
inline constexpr char kAutoNext[] = "player/autoNext";
inline constexpr char kTvMode[] = "player/tvMode";
inline constexpr char kSeekStep[] = "player/seekStep";
inline constexpr char kAutomaticUpdates[] = "updates/automatic";
inline constexpr char kReportOffers[] = "report/offers";

}  // namespace CorvelaneVideo::settingKeys

namespace CorvelaneVideo {

// 0 or below gives 1, above 120 gives 120; absent or not a number gives 5.
std::int32_t readSeekStep(const QVariant& stored);
// Below 0 gives 0, above 2 gives 2; absent gives 0.
std::int32_t readSeekMode(const QVariant& stored);
// Absent, not a number or not finite gives 0.8; the range is clamped when applied.
float readVolume(const QVariant& stored);

}  // namespace CorvelaneVideo
