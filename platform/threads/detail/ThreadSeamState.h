// The thread layer's seam state as its calls read and count it.
#pragma once

#include "platform/threads/TestSeam.h"

#include <string>

namespace platform::detail {

seam::Winmm winmmAvailability();
void countMmcssJoin(const std::string& task);
void countMmcssRevert();
void countPriority(int priority);
void countTimeBeginPeriod();
void countTimeEndPeriod();

}  // namespace platform::detail
