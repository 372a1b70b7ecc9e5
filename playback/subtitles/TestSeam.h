// What the tests may change in the controller's background subtitle loads: the extractor's
// pacing (by default its own, chosen by the path) and a callback told of every load started.
// GUI thread only; set before the loads they concern.
#pragma once

#include "media/subtitles/EmbeddedSubtitles.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace CorvelaneVideo {

void setSubtitleLoadBudgetForTests(std::optional<ExtractBudget> budget);
std::optional<ExtractBudget> subtitleLoadBudget();

using SubtitleLoadObserver = std::function<void(std::int32_t trackId, double position)>;
void setSubtitleLoadObserverForTests(SubtitleLoadObserver observer);
void notifySubtitleLoadStarted(std::int32_t trackId, double position);

}  // namespace CorvelaneVideo
