/*
 * Keeps the path and duration last passed to setSource; each call replaces both, and the duration
 * is stored unchecked.
 */
#include "window/controls/TimelinePreviews.h"

namespace CorvelaneVideo {

TimelinePreviews::TimelinePreviews(QObject* parent) : QObject(parent) {}

TimelinePreviews::~TimelinePreviews() = default;

void TimelinePreviews::setSource(const QString& path, double duration)
{
    path_ = path;
    duration_ = duration;
}

QImage TimelinePreviews::previewAt(double) const { return {}; }

}  // namespace CorvelaneVideo
