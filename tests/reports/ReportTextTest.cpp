// The report text against golden texts, with the machine, the clock and the user name faked.
#include "reports/ProblemReport.h"
#include "reports/TextConversion.h"

#include "platform/gpu/TestSeam.h"
#include "platform/sysinfo/TestSeam.h"

#include <gtest/gtest.h>

#include <chrono>

namespace CorvelaneVideo {
namespace {

class ReportText : public ::testing::Test {
protected:
    void SetUp() override
    {
        facts.windowsVersion = std::array<std::uint32_t, 3>{10, 0, 22631};
        facts.cpuidLeaves = platform::seam::brandLeaves("  Brand X CPU @ 3.0GHz  ");
        facts.processorCount = 8;
        facts.totalMemory = (16ull << 30) - 1;
        facts.userName = u"bob";
        std::tm time{};
        time.tm_year = 2026 - 1900;
        time.tm_mon = 11;
        time.tm_mday = 27;
        time.tm_hour = 1;
        time.tm_min = 2;
        time.tm_sec = 3;
        facts.localTime = time;
        apply();
        platform::seam::GpuAdapter hardware;
        hardware.description = u"Vendor Graphics 4080";
        hardware.vendorId = 0x10DE;
        hardware.dedicatedVideoMemory = 8ull << 30;
        hardware.software = false;
        platform::seam::GpuAdapter basic;  // the software adapter: no line
        platform::seam::GpuAdapter second = hardware;
        second.description = u"Zweite Karte \u00e4";
        second.vendorId = 0x8086;
        second.dedicatedVideoMemory = (512ull << 20) + 12345;
        platform::seam::setGpuDisplays(std::vector<platform::seam::GpuAdapter>{hardware, basic, second});
    }
    void TearDown() override
    {
        platform::seam::resetSystemFacts();
        platform::seam::resetGpuSeam();
    }
    void apply() { platform::seam::setSystemFacts(facts); }

    platform::seam::SystemFacts facts;
};

const std::string header = "CORVELANE VIDEO REPORT\nVersion: 2.2.0\nReason: crash\nTime: 2026-12-27 01:02:03\n";
const std::string machine =
    "System: Windows 10.0 build 22631\n"
    "Processor: Brand X CPU @ 3.0GHz   (8 threads)\n"
    "Memory: 15 GB\n"
    "Graphics: Vendor Graphics 4080, 8192 MB, driver (vendor 0x10de)\n"
    "Graphics: Zweite Karte \xC3\xA4, 512 MB, driver (vendor 0x8086)\n";

ProblemReport crashReport()
{
    ProblemReport report;
    report.reason = "crash";
    report.version = "2.2.0";
    return report;
}

TEST_F(ReportText, EmptyRecordGivesFixedLinesAndMachineOnly)
{
    EXPECT_EQ(buildReport({}), "CORVELANE VIDEO REPORT\nVersion: \nReason: \nTime: 2026-12-27 01:02:03\n" + machine);
}

TEST_F(ReportText, SectionsStandInOrderWithTheirBlankLines)
{
    ProblemReport report = crashReport();
    report.playback = "matroska,webm, video h264 1920x1080, local drive";
    report.crashText = "A\nB\n";
    report.logLines = {"x"};
    report.comment = "it stopped";
    EXPECT_EQ(buildReport(report), header + machine +
                                       "\nPLAYBACK\nmatroska,webm, video h264 1920x1080, local drive\n"
                                       "\nCRASH\nA\nB\n\n"
                                       "\nLOG (the last lines of seek.log)\nx\n"
                                       "\nCOMMENT\nit stopped\n");
}

TEST_F(ReportText, EmptinessIsJudgedBeforeMasking)
{
    ProblemReport report = crashReport();
    report.logLines = {""};
    report.comment = "   ";
    EXPECT_EQ(buildReport(report), header + machine + "\nLOG (the last lines of seek.log)\n\n\nCOMMENT\n   \n");
}

TEST_F(ReportText, MasksApplyPerSection)
{
    ProblemReport report;
    report.reason = "bob said so";
    report.version = "2.2.0";
    report.playback = "C:\\Users\\bob\\clip.mkv";
    report.crashText = "Path: C:\\Users\\bob\\clip.mkv\r\n";
    report.logLines = {"2026-12-27 01:00:00\tseek\tC:\\Users\\bob\\clip.mkv", "\r\r"};
    report.comment = "bob: clip.mkv";
    const std::string text = buildReport(report);
    EXPECT_NE(text.find("Reason: bob said so\n"), std::string::npos);
    EXPECT_NE(text.find("\nPLAYBACK\nC:\\Users\\<user>\\clip.mkv\n"), std::string::npos);
    EXPECT_NE(text.find("\nCOMMENT\n<user>: clip.mkv\n"), std::string::npos);
    EXPECT_EQ(text.find("\\clip.mkv\r\n"), std::string::npos) << "the crash text kept the file name";
    EXPECT_NE(text.find("\nLOG (the last lines of seek.log)\n2026-12-27 01:00:00\tseek\tC:\\Users\\<user>\\file-"),
              std::string::npos);
    EXPECT_NE(text.find("\n\r\r\n"), std::string::npos) << "a carriage return in a line is written unchanged";

    report.includeFileNames = true;
    const std::string unmasked = buildReport(report);
    EXPECT_NE(unmasked.find("\nCRASH\nPath: C:\\Users\\<user>\\clip.mkv\r\n\n"), std::string::npos);
    EXPECT_NE(unmasked.find("\tseek\tC:\\Users\\<user>\\clip.mkv\n"), std::string::npos);
}

TEST_F(ReportText, MachineGapsShortenTheDescription)
{
    facts.ntdllMissing = true;
    facts.cpuidLeaves = std::map<std::uint32_t, std::array<std::uint32_t, 4>>{{0x80000000u, {0x80000001u, 0, 0, 0}}};
    facts.memoryStatusFails = true;
    apply();
    platform::seam::setGpuDisplays(std::vector<platform::seam::GpuAdapter>{platform::seam::GpuAdapter{}});
    EXPECT_EQ(systemDescription(), "System: Windows 0.0 build 0\nProcessor: unknown (8 threads)\n");

    facts.ntdllMissing = false;
    facts.rtlGetVersionMissing = true;
    facts.cpuidLeaves = platform::seam::brandLeaves("    ");
    apply();
    EXPECT_EQ(systemDescription(), "System: Windows 0.0 build 0\nProcessor: unknown (8 threads)\n");
}

TEST_F(ReportText, FailingAdapterDescriptionSkipsOnlyThatAdapter)
{
    platform::seam::failGpuCalls("GetDesc1", 1);
    const std::string text = systemDescription();
    EXPECT_EQ(text.find("Vendor Graphics 4080"), std::string::npos);
    EXPECT_NE(text.find("Graphics: Zweite Karte"), std::string::npos);
    platform::seam::failGpuCalls("CreateDXGIFactory1", 1);
    EXPECT_EQ(systemDescription().find("Graphics"), std::string::npos);
}

TEST_F(ReportText, RealMachineGivesWellFormedLines)
{
    platform::seam::resetSystemFacts();
    platform::seam::setGpuDisplays(std::nullopt);
    const std::string text = systemDescription();
    EXPECT_EQ(text.rfind("System: Windows ", 0), 0u);
    EXPECT_NE(text.find("\nProcessor: "), std::string::npos);
    EXPECT_NE(text.find(" threads)\nMemory: "), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(ReportText, SixtyLinesOfTwoHundredBytesBuildInMilliseconds)
{
    ProblemReport report;
    report.version = "2.2.0";
    for (int i = 0; i < 60; ++i)
        report.logLines.push_back(std::string(180, 'x') + "\tC:\\Users\\bob\\a.mkv");
    report.crashText = std::string(20 * 100, 'c') + "\n";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        buildReport(report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace CorvelaneVideo

namespace CorvelaneVideo {
namespace {

TEST(TextConversion, NeverFailsAndReplacesBadUnits)
{
    EXPECT_EQ(wideToUtf8(L""), "");
    EXPECT_EQ(utf8ToWide(""), L"");
    EXPECT_EQ(wideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToWide("a\xC3"), std::wstring(L"a") + wchar_t(0xFFFD));
    EXPECT_EQ(wideToUtf8(std::wstring(L"x\0y", 3)), std::string("x\0y", 3));
    EXPECT_EQ(utf8ToWide("\xF0\x9F\x8E\xAC"), std::wstring(1, wchar_t(0x1F3AC)));
}

}  // namespace
}  // namespace CorvelaneVideo
