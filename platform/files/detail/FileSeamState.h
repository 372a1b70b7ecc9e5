// The file layer's seam state as its calls read it.
#pragma once

#include "platform/text/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::detail {

bool underRemoteRoot(const std::filesystem::path& absolutePath);
std::optional<win::UINT> declaredDriveType(char16_t letter);
std::optional<std::uint64_t> readFailureOffset();
// Whether reads of a file opened under this name are slowed; and by how much, read at each
// read so that a test can let a busy reader go.
bool slowedPath(const std::filesystem::path& path);
std::chrono::milliseconds slowReadDelay();
void countReadFailure();
void countCreateFile();
void countWfopen();
void countRegularFileOpen();
void countReadFile(std::uint64_t bytesToRead);
bool directoryOpenFails(const std::filesystem::path& folder);
bool walkFailsAfterEntry(std::uint64_t entry);
std::filesystem::path fileSystemTable();
std::filesystem::path mountTable();
std::filesystem::path blockDeviceFolder();

}  // namespace platform::detail
