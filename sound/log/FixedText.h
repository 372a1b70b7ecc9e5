// Numbers in log texts with a fixed count of decimals, as "%.Nf" in the "C" locale would print
// them, whatever the process locale. Any thread.
#pragma once

#include <string>

namespace Corvelane {

// SIGNED puts "+" before values that are not negative, as "%+.Nf" does.
std::string fixedText(double value, int decimals, bool withSign = false);

}  // namespace Corvelane
