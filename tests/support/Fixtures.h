// Helpers every test suite shares: where the generated media lies, running the ffmpeg CLI as a
// reference, temporary folders and timing allowances under sanitizers. Any thread may call them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace CorvelaneTest {

// The file NAME made by a fixture recipe (tests/fixtures/recipes); fails the test when missing.
std::filesystem::path fixture(const std::string& name);

// The fixture folder itself, for tests that make files of their own beside the recipes'.
std::filesystem::path fixtureDir();

// A file of the source tree under tests/data.
std::filesystem::path testData(const std::string& name);

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output, byte for byte
};

// Runs COMMAND through /bin/sh and captures its standard output (standard error is dropped).
CommandResult runCommand(const std::string& command);

// Quotes TEXT for /bin/sh.
std::string shellQuote(const std::string& text);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const void* data, std::size_t size);
void writeText(const std::filesystem::path& path, const std::string& text);

// A fresh folder that is removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// True in the sanitizer builds, where timing bounds are widened.
bool sanitized();

// Scales a real-time bound (milliseconds) for the build: 1x normally, more under sanitizers.
double timingScale();

// True when the suite runs under the German locale.
bool germanRun();

}  // namespace CorvelaneTest
