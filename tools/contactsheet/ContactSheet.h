// The contact sheet: a grid of pictures taken at evenly spaced times of a video under a header
// of facts. renderContactSheet runs to completion on the caller's worker thread with a
// software decoder of its own; only the stop flag is shared, and progress is called on the
// worker thread. The records are plain values.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CorvelaneVideo {

struct ContactSheetOptions {
    int columns = 4;      // 1..12
    int rows = 6;         // 1..20
    int tileWidth = 320;  // 80..960 pixels
};

struct ContactSheetTile {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ContactSheetImage {
    int width = 0;
    int height = 0;
    int headerHeight = 0;               // 84 on success: the grid begins 96 pixels from the top
    std::vector<std::uint8_t> pixels;   // rows top first, B, G, R, 255 per pixel
    std::vector<ContactSheetTile> tiles;  // in drawing order
};

// The clamped options and the sizes that follow from them and the picture's shape.
struct ContactSheetGeometry {
    int columns = 0, rows = 0;
    int tileWidth = 0, tileHeight = 0;
    int width = 0, height = 0;  // of the sheet
};

// STREAMWIDTH and STREAMHEIGHT are the coded size (0 when unknown), SAMPLEASPECT the width of a
// sample over its height (not positive: square).
ContactSheetGeometry contactSheetGeometry(const ContactSheetOptions& options, int streamWidth,
                                          int streamHeight, double sampleAspect);

using ContactSheetProgress = std::function<void(int done, int total)>;

// True with OUT filled; false with ERROR set, or false with ERROR empty when STOP was raised.
// STOP may be null; PROGRESS may be empty.
bool renderContactSheet(const std::wstring& path, const ContactSheetOptions& options,
                        ContactSheetImage* out, std::string* error, const std::atomic<bool>* stop,
                        const ContactSheetProgress& progress);

}  // namespace CorvelaneVideo
