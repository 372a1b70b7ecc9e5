#pragma once
// The English interface texts that have translations: every table's keys, in the order the
// tables list their pairs (a text's number is its index + 1). Constant data, read from any thread.
#include <span>
#include <string_view>

namespace CorvelaneVideo {

std::span<const std::u16string_view> interfaceCatalogue();

} // namespace CorvelaneVideo
