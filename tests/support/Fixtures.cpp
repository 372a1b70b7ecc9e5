/*
 * Finds the tests' media, moves whole files to and from memory, runs shell commands and keeps
 * temporary folders. Paths default to folders compiled in as macros; environment variables are
 * read afresh at each call. A missing fixture is recorded as a gtest failure without leaving the
 * test, so the caller still gets the path and goes on.
 */
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace CorvelaneTest {

namespace fs = std::filesystem;

fs::path fixtureDir()
{
    const char* env = std::getenv("CORVELANE_FIXTURE_DIR");
    // An empty variable counts as unset.
    return fs::path(env && *env ? env : CORVELANE_FIXTURE_DIR);
}

fs::path fixture(const std::string& name)
{
    fs::path path = fixtureDir() / name;
    std::error_code ec;
    if (!fs::exists(path, ec))
        ADD_FAILURE() << "fixture missing: " << path << " (run the suite through ctest)";
    return path;
}

fs::path testData(const std::string& name)
{
    return fs::path(CORVELANE_SOURCE_DIR) / "tests" / "data" / name;
}

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    std::string full = command + " 2>/dev/null";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 65536> chunk{};
    std::size_t n = 0;
    // Read to the end before pclose: closing earlier would cut the output off and could end the
    // command by SIGPIPE.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    int status = pclose(pipe);
    // A shell ended by a signal gives -1, the same as a popen that failed.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped within single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void writeText(const fs::path& path, const std::string& text)
{
    writeBytes(path, text.data(), text.size());
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "corvelane-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so path_ is set only afterwards.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form, because a destructor must not throw.
    fs::remove_all(path_, ec);
}

bool sanitized()
{
#if defined(CORVELANE_SANITIZED)
    return true;
#else
    return false;
#endif
}

double timingScale()
{
    return sanitized() ? 4.0 : 1.0;
}

bool germanRun()
{
    const char* env = std::getenv("CORVELANE_GERMAN_RUN");
    return env && *env == '1';
}

}  // namespace CorvelaneTest
