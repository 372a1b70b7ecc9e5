#include "tools/contactsheet/ContactSheet.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

ContactSheetGeometry contactSheetGeometry(const ContactSheetOptions& options, int streamWidth,
                                          int streamHeight, double sampleAspect)
{
    ContactSheetGeometry g;
    g.columns = std::clamp(options.columns, 1, 12);
    g.rows = std::clamp(options.rows, 1, 20);
    g.tileWidth = std::clamp(options.tileWidth, 80, 960);
    double aspect = 16.0 / 9.0;
    if (streamWidth > 0 && streamHeight > 0)
        aspect = streamWidth * (sampleAspect > 0.0 ? sampleAspect : 1.0) / streamHeight;
    // A pixel aspect from the file can ask for tiles tens of thousands of pixels high.
    const double height = std::min(std::round(g.tileWidth / aspect), 4.0 * g.tileWidth);
    g.tileHeight = std::max(40, static_cast<int>(height));
    g.width = g.columns * (g.tileWidth + 8) + 16;
    g.height = g.rows * (g.tileHeight + 8) + 100;
    return g;
}

}  // namespace CorvelaneVideo
