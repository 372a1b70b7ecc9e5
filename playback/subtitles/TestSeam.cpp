/*
 * Holds the load budget and the observer in function-local statics, made on first use; the setters
 * overwrite them for all later loads. With nothing set, the budget is an empty optional.
 */
#include "playback/subtitles/TestSeam.h"

namespace CorvelaneVideo {

namespace {

std::optional<ExtractBudget>& budgetForTests()
{
    static std::optional<ExtractBudget> budget;
    return budget;
}

SubtitleLoadObserver& observerForTests()
{
    static SubtitleLoadObserver observer;
    return observer;
}

}  // namespace

void setSubtitleLoadBudgetForTests(std::optional<ExtractBudget> budget)
{
    budgetForTests() = budget;
}

std::optional<ExtractBudget> subtitleLoadBudget()
{
    return budgetForTests();
}

void setSubtitleLoadObserverForTests(SubtitleLoadObserver observer)
{
    observerForTests() = std::move(observer);
}

void notifySubtitleLoadStarted(std::int32_t trackId, double position)
{
    // An empty std::function tests false; calling it would throw.
    if (const SubtitleLoadObserver& observer = observerForTests())
        observer(trackId, position);
}

}  // namespace CorvelaneVideo
