// Subtitle media for the extraction tests, made once into the fixture folder: a PGS file from our
// own writer and, from it, DVD in Matroska, DVB in MPEG-TS and VobSub (.sub with a written .idx).
// Safe to call from several test processes at once (files appear by rename).
#pragma once

#include "tests/support/PgsWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace CorvelaneTest {

// The pictures of "subtitles/pgs.sup" (720 x 480).
const std::vector<PgsPicture>& bitmapPictures();

// The end each picture is shown until: its clearing set, else the next picture, else 3 s.
std::vector<double> bitmapPictureEnds();

// "pgs.sup", "dvd.mkv", "dvb.ts", "vobsub.idx" (with "vobsub.sub"), or "dvd-video.mkv" and
// "dvb-video.ts" (stream 1 beside a 64 x 48 video), made when missing.
std::filesystem::path bitmapSubtitleFile(const std::string& name);

// A .sup of its own from PICTURES, made when missing.
std::filesystem::path pgsFile(const std::string& name, int videoWidth, int videoHeight,
                              const std::vector<PgsPicture>& pictures);

}  // namespace CorvelaneTest
