// The bytes of a CUE sheet as UTF-8 text: UTF-8 with or without a byte-order mark, else the
// system's ANSI code page. Pure function, any thread.
#pragma once

#include <string>

namespace Corvelane {

std::string decodeCueText(const std::string& bytes);

}  // namespace Corvelane
