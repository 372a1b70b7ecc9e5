/*
 * Keeps one process-wide set of deadlines behind a mutex and hands out copies, so no reader sees a
 * half-written set.
 */
#include "sound/output/OutputDeadlines.h"

#include <mutex>

namespace Corvelane {

namespace {
std::mutex deadlinesMutex;
OutputDeadlines current;
}  // namespace

OutputDeadlines outputDeadlines()
{
    std::lock_guard lock(deadlinesMutex);
    return current;
}

void setOutputDeadlines(const OutputDeadlines& deadlines)
{
    std::lock_guard lock(deadlinesMutex);
    current = deadlines;
}

}  // namespace Corvelane
