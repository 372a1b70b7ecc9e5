// The maker's addresses, all built from the one build setting for the maker's host
// (CORVELANE_MAKER_HOST, defined for the whole build). Constants; any thread.
#pragma once

namespace CorvelaneVideo {

inline constexpr const char* makerHost = CORVELANE_MAKER_HOST;
inline constexpr const char* builtInReportUrl = "https://" CORVELANE_MAKER_HOST "/api/video-report";
inline constexpr const char* builtInManifestUrl = "https://" CORVELANE_MAKER_HOST "/corvelane-video-update.json";
// Download addresses from the manifest must begin with this.
inline constexpr const char* makerSitePrefix = "https://" CORVELANE_MAKER_HOST "/";
inline constexpr const char* productPageUrl = "https://" CORVELANE_MAKER_HOST "/corvelane-video.html";

}  // namespace CorvelaneVideo
