#include "window/main/WindowSettings.h"

#include <algorithm>
#include <cmath>

namespace CorvelaneVideo {

std::int32_t readSeekStep(const QVariant& stored)
{
    if (!stored.isValid())
        return 5;
    return std::clamp(stored.toInt(), 1, 120);
}

std::int32_t readSeekMode(const QVariant& stored)
{
    return std::clamp(stored.toInt(), 0, 2);
}

float readVolume(const QVariant& stored)
{
    bool ok = false;
    const float value = stored.toFloat(&ok);
    // QVariant reads the text "nan" as a number; a NaN gain must not reach the engine.
    return ok && std::isfinite(value) ? value : 0.8f;
}

}  // namespace CorvelaneVideo
