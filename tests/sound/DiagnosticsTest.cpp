/*
 * Runs writeDiagnostics against a real folder and compares the report it leaves there byte for
 * byte. The fixture moves the module file name into a temporary folder, a test sets the
 * environment variable that switches the report on, and the text is read back from disk. Both
 * settings belong to the whole process, so they are put back after a test. The later tests check
 * the two pieces the report is built on: the folder taken from the module path and the one-line
 * text for a wave format.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/files/ModuleFileName.h"
#include "sound/registry/Diagnostics.h"
#include "sound/registry/WaveFormatText.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

// Widens one char to one UTF-16 unit without decoding, so it is right for ASCII alone. A path with
// UTF-8 bytes above 0x7F would come out as different characters.
std::u16string utf16(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

// Points the program file into a temporary folder and restores everything afterwards.
class DiagnosticsFile : public ::testing::Test {
protected:
    // Leaves the variable as it was found, so a test has to set or unset it before it calls
    // writeDiagnostics.
    void SetUp() override
    {
        // The text behind getenv may be overwritten by a later setenv, so it is copied into saved_
        // rather than kept as a pointer.
        const char* old = std::getenv("CORVELANE_AUDIO_DIAGNOSTICS");
        if (old)
            saved_ = old;
        // No such program file is created. The folder part of the name is what decides where the
        // report goes.
        win::setModuleFileNameForTest(utf16((dir_.path() / "corvelanevideo").string()));
    }
    void TearDown() override
    {
        // An empty optional ends the override, and programDirectory() then answers with the real
        // executable's folder again.
        win::setModuleFileNameForTest(std::nullopt);
        // An empty saved_ means the variable did not exist before. Setting it to "" instead would
        // leave a different environment behind.
        if (saved_)
            setenv("CORVELANE_AUDIO_DIAGNOSTICS", saved_->c_str(), 1);
        else
            unsetenv("CORVELANE_AUDIO_DIAGNOSTICS");
    }
    std::filesystem::path file() const { return dir_ / "wasapi-runtime-diagnostics.txt"; }
    // Returns no value when the file cannot be opened, which keeps "nothing written" apart from
    // "written but empty".
    std::optional<std::string> contents() const
    {
        std::ifstream in(file(), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        // Inserting an empty buffer sets the fail bit on text, but str() still returns "", so an
        // empty file needs no special case.
        text << in.rdbuf();
        return text.str();
    }

    // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the
    // module name points into it.
    CorvelaneTest::TempDir dir_;
    std::optional<std::string> saved_;
};

// Leaves exclusive and eventDriven at their defaults, which sharedGolden shows as the SHARED mode
// and event_driven=NO. windowsMixerActive is set, yet this layout has no line for it.
BackendStatus sharedStream()
{
    BackendStatus status;
    status.sampleRate = 48000;
    status.channels = 2;
    status.validBits = 32;
    status.containerBits = 32;
    status.isFloat = true;
    status.initializeResult = 0;
    status.endpointId = "{0.0.0.00000000}.{virtual-1}";
    status.requestedFormat = "44100 Hz / 16 valid / 16 container / 2 ch";
    status.actualFormat = "48000 Hz / 32 valid / 32 container / 2 ch";
    status.fallback = true;
    status.reason = "The device is in use. Falling back to WASAPI Shared.";
    status.windowsMixerActive = true;
    return status;
}

// The exact text for sharedStream() requested as AutoDirect. The result 0 prints as 0x0 without
// padding, and the reason line follows fallback=YES; a report without a fallback stops at
// fallback=NO.
const char* const sharedGolden =
    "mode=AUDCLNT_SHAREMODE_SHARED\n"
    "IAudioClient::Initialize HRESULT=0x0\n"
    "event_driven=NO\n"
    "endpoint_id={0.0.0.00000000}.{virtual-1}\n"
    "requested_format=44100 Hz / 16 valid / 16 container / 2 ch\n"
    "actual_format=48000 Hz / 32 valid / 32 container / 2 ch\n"
    "sample_rate=48000\n"
    "channels=2\n"
    "valid_bits=32\n"
    "container_bits=32\n"
    "requested_mode=AutoDirect\n"
    "fallback=YES\n"
    "fallback_reason=The device is in use. Falling back to WASAPI Shared.\n";

struct VariableCase {
    const char* value;  // null: unset
    bool written;
};

// Streaming a null char pointer is undefined, so the unset case needs its own text.
void PrintTo(const VariableCase& c, std::ostream* out)
{
    *out << (c.value ? c.value : "(unset)");
}

// Looked up by parameter index, so the order must match the Values list below. The values
// themselves cannot serve as names, since a test name may not be empty.
const char* const variableNames[] = {"Unset", "Empty", "Zero", "One", "ZeroZero", "Yes"};

// DiagnosticsFile already derives from Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DiagnosticsVariable : public DiagnosticsFile, public ::testing::WithParamInterface<VariableCase> {};

TEST_P(DiagnosticsVariable, WrittenOnlyForNonEmptyValuesOtherThanZero)
{
    // The variable may be inherited from the shell that started the tests, so the unset case has
    // to remove it.
    if (GetParam().value)
        setenv("CORVELANE_AUDIO_DIAGNOSTICS", GetParam().value, 1);
    else
        unsetenv("CORVELANE_AUDIO_DIAGNOSTICS");
    writeDiagnostics(sharedStream(), OutputMode::AutoDirect, false);
    const auto text = contents();
    if (GetParam().written) {
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, sharedGolden);
    } else {
        EXPECT_FALSE(text);
    }
}

// The value is compared as text and not as a number: "0" switches the report off, while "00"
// switches it on.
INSTANTIATE_TEST_SUITE_P(Values, DiagnosticsVariable,
                         ::testing::Values(VariableCase{nullptr, false}, VariableCase{"", false},
                                           VariableCase{"0", false}, VariableCase{"1", true},
                                           VariableCase{"00", true}, VariableCase{"yes", true}),
                         [](const auto& info) { return std::string(variableNames[info.index]); });

// The first report is the longer one, so appending to it or overwriting it without truncation
// would leave extra text and fail the comparison.
TEST_F(DiagnosticsFile, ExclusiveStreamAndASecondStartReplaceTheFirst)
{
    setenv("CORVELANE_AUDIO_DIAGNOSTICS", "1", 1);
    writeDiagnostics(sharedStream(), OutputMode::AutoDirect, false);

    BackendStatus status;
    status.sampleRate = 44100;
    status.channels = 2;
    status.validBits = 24;
    status.containerBits = 32;
    status.exclusive = true;
    status.eventDriven = true;
    // The code is above the int32 maximum and is stored as a negative number with the same 32
    // bits. The report must print those bits as unsigned hex, without a minus sign.
    status.initializeResult = static_cast<std::int32_t>(0x88890008u);
    status.endpointId = "dev";
    status.requestedFormat = "44100 Hz / 24 valid / 32 container / 2 ch";
    status.actualFormat = "44100 Hz / 24 valid / 32 container / 2 ch";
    // The mode is cast from a bare 7, and the report is expected to name it Shared.
    writeDiagnostics(status, static_cast<OutputMode>(7), false);
    // value_or turns a missing file into an ordinary mismatch instead of reading an empty
    // optional.
    EXPECT_EQ(contents().value_or(""),
              "mode=AUDCLNT_SHAREMODE_EXCLUSIVE\n"
              "IAudioClient::Initialize HRESULT=0x88890008\n"
              "event_driven=YES\n"
              "endpoint_id=dev\n"
              "requested_format=44100 Hz / 24 valid / 32 container / 2 ch\n"
              "actual_format=44100 Hz / 24 valid / 32 container / 2 ch\n"
              "sample_rate=44100\n"
              "channels=2\n"
              "valid_bits=24\n"
              "container_bits=32\n"
              "requested_mode=Shared\n"
              "fallback=NO\n");
}

// A failed start has its own layout: requested_mode comes first, the rate, channel and bit lines
// are absent, and the mode line says EXCLUSIVE although status.exclusive was not set.
TEST_F(DiagnosticsFile, RefusedExclusiveStart)
{
    setenv("CORVELANE_AUDIO_DIAGNOSTICS", "1", 1);
    BackendStatus status;
    status.initializeResult = static_cast<std::int32_t>(0x8889000Au);
    status.requestedFormat = "192000 Hz / 24 valid / 32 container / 2 ch";
    status.reason = "The device is in use by another application.";
    status.failed = true;
    writeDiagnostics(status, OutputMode::Exclusive, true);
    EXPECT_EQ(contents().value_or(""),
              "requested_mode=Exclusive\n"
              "mode=AUDCLNT_SHAREMODE_EXCLUSIVE (failed)\n"
              "IAudioClient::Initialize HRESULT=0x8889000a\n"
              "requested_format=192000 Hz / 24 valid / 32 container / 2 ch\n"
              "accepted_format=NO\n"
              "actual_format=Unsupported / not initialized\n"
              "src_active=NO\n"
              "windows_mixer_active=NO\n"
              "fallback=NO\n"
              "reason=The device is in use by another application.\n");
}

TEST_F(DiagnosticsFile, UnwritableFolderWritesNothingAndDoesNotThrow)
{
    setenv("CORVELANE_AUDIO_DIAGNOSTICS", "1", 1);
    // The folder "missing" is never created, so opening the report there fails. The writer must
    // neither throw nor create the folder.
    win::setModuleFileNameForTest(utf16((dir_.path() / "missing" / "corvelanevideo").string()));
    EXPECT_NO_THROW(writeDiagnostics(sharedStream(), OutputMode::Shared, false));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing"));
}

// The module path is UTF-16 and the expected folder is UTF-8, so a case covers the conversion as
// well as the cut.
struct DirectoryCase {
    std::u16string modulePath;
    std::string expected;
};

void PrintTo(const DirectoryCase& c, std::ostream* out)
{
    *out << c.expected;
}

const char* const directoryNames[] = {"BareName", "Posix", "Windows", "NonAscii", "Empty", "Fills260Units"};

class ProgramDirectory : public ::testing::TestWithParam<DirectoryCase> {
protected:
    void TearDown() override { win::setModuleFileNameForTest(std::nullopt); }
};

TEST_P(ProgramDirectory, PartBeforeTheLastSeparator)
{
    win::setModuleFileNameForTest(GetParam().modulePath);
    EXPECT_EQ(programDirectory(), GetParam().expected);
}

// A bare name gives "." and an empty path gives "". Both slash and backslash count as separators,
// and the separator itself is not part of the result. The last path is one slash plus 259 letters,
// exactly 260 units.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramDirectory,
    ::testing::Values(DirectoryCase{u"corvelanevideo", "."},
                      DirectoryCase{u"/opt/corvelane/corvelanevideo", "/opt/corvelane"},
                      DirectoryCase{u"C:\\Program Files\\Corvelane\\app.exe", "C:\\Program Files\\Corvelane"},
                      DirectoryCase{u"/opt/Grüße/\u266B/app", "/opt/Grüße/\u266B"},
                      DirectoryCase{u"", ""},
                      DirectoryCase{u"/" + std::u16string(259, u'a'), ""}),
    [](const auto& info) { return std::string(directoryNames[info.index]); });

// Depends on no override being active, which is why the fixtures above reset the module name.
TEST(ProgramDirectoryReal, IsTheTestExecutablesFolder)
{
    const std::string directory = programDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_EQ(diagnosticsPath(), directory + "/wasapi-runtime-diagnostics.txt");
}

TEST(DescribeWaveFormat, ExtensibleValidBitsOnlyWithAFullExtension)
{
    win::WAVEFORMATEXTENSIBLE format{};
    // Block align is 2 channels * 4 bytes = 8, and 8 * 48000 = 384000 bytes per second. The
    // closing 22 is the number of extension bytes after the basic header.
    format.Format = {win::WAVE_FORMAT_EXTENSIBLE, 2, 48000, 384000, 8, 32, 22};
    format.Samples.wValidBitsPerSample = 24;
    EXPECT_EQ(describeWaveFormat(&format.Format), "48000 Hz / 24 valid / 32 container / 2 ch");
    // With cbSize 0 the extension may not be read, so the valid bits fall back to the container's
    // 32 although the 24 is still in memory.
    format.Format.cbSize = 0;
    EXPECT_EQ(describeWaveFormat(&format.Format), "48000 Hz / 32 valid / 32 container / 2 ch");
    const win::WAVEFORMATEX plain{win::WAVE_FORMAT_PCM, 6, 44100, 529200, 12, 16, 0};
    EXPECT_EQ(describeWaveFormat(&plain), "44100 Hz / 16 valid / 16 container / 6 ch");
}

}  // namespace
}  // namespace Corvelane
