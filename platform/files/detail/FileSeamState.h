// The file layer's seam state as its calls read it.
#pragma once

#include "platform/text/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::detail {

bool underRemoteRoot(const std::filesystem::path& absolutePath);
std::optional<win::UINT> declaredDriveType(char16_t letter);
std::optional<std::uint64_t> readFailureOffset();
void countReadFailure();
void countCreateFile();
void countWfopen();
void countReadFile(std::uint64_t bytesToRead);
bool directoryOpenFails(const std::filesystem::path& folder);
bool walkFailsAfterEntry(std::uint64_t entry);
std::filesystem::path fileSystemTable();

}  // namespace platform::detail
