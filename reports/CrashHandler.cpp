#include "reports/CrashHandler.h"

// First cut: nothing is installed and no marker is read until the handler lands.
namespace CorvelaneVideo {

void installCrashHandler(const std::wstring&, const std::string&) {}

std::wstring takePendingCrashReport(const std::wstring&) { return {}; }

} // namespace CorvelaneVideo
