// The text of a C runtime error number, always in English as the Windows runtime gives it
// (glibc's strerror follows the process's message locale). Pure function, any thread.
#pragma once

#include <string>

namespace platform {

std::string systemErrorText(int errorNumber);

}  // namespace platform
