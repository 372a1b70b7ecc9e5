// Whether one absolute, normalised path lies inside (or is) another, element by element.
#pragma once

#include <algorithm>
#include <filesystem>

namespace platform::detail {

inline bool pathContains(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    auto [folderAt, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A trailing separator of the folder shows up as one empty last element.
    return folderAt == folder.end() || (std::next(folderAt) == folder.end() && folderAt->empty());
}

}  // namespace platform::detail
