// systemDescription and processorDescription of reports/ProblemReport.h.
#include "reports/ProblemReport.h"

#include "reports/TextConversion.h"

#include "platform/gpu/Dxgi.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/text/Unicode.h"

#include <cstdio>
#include <cstring>

namespace CorvelaneVideo {

namespace {

// RtlGetVersion gives the real version, where GetVersionEx may answer with an older one for a
// program whose manifest does not name the running Windows. If the function is not found, the
// zeroed record gives "Windows 0.0 build 0".
std::string systemLine()
{
    win::RTL_OSVERSIONINFOW info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (win::HMODULE ntdll = win::GetModuleHandleW(u"ntdll.dll")) {
        if (auto rtlGetVersion = reinterpret_cast<win::RtlGetVersionFunction>(win::GetProcAddress(ntdll, "RtlGetVersion")))
            rtlGetVersion(&info);
    }
    char text[80];
    std::snprintf(text, sizeof text, "Windows %lu.%lu build %lu", static_cast<unsigned long>(info.dwMajorVersion),
                  static_cast<unsigned long>(info.dwMinorVersion), static_cast<unsigned long>(info.dwBuildNumber));
    return std::string("System: ") + text + "\n";
}

std::string memoryLine()
{
    win::MEMORYSTATUSEX status;
    std::memset(&status, 0, sizeof status);
    // The call fails unless the length is set first.
    status.dwLength = sizeof status;
    if (!win::GlobalMemoryStatusEx(&status))
        return {};
    // The shift rounds down to whole GiB: 17,100,000,000 bytes read as 15.
    return "Memory: " + std::to_string(status.ullTotalPhys >> 30) + " GB\n";
}

std::string hexadecimal(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// One line for each hardware adapter, in DXGI's order; without a factory there are none.
std::string graphicsLines()
{
    win::ComPtr<win::IDXGIFactory1> factory;
    if (win::FAILED(win::CreateDXGIFactory1(win::uuidOf<win::IDXGIFactory1>(), reinterpret_cast<void**>(factory.GetAddressOf()))) ||
        !factory)
        return {};
    std::string lines;
    for (win::UINT index = 0;; ++index) {
        win::ComPtr<win::IDXGIAdapter1> adapter;
        if (factory->EnumAdapters1(index, adapter.GetAddressOf()) == win::DXGI_ERROR_NOT_FOUND || !adapter)
            break;
        win::DXGI_ADAPTER_DESC1 desc;
        std::memset(&desc, 0, sizeof desc);
        // An adapter that gives no description, or is a software renderer, is passed over and the
        // search goes on.
        if (win::FAILED(adapter->GetDesc1(&desc)) || (desc.Flags & win::DXGI_ADAPTER_FLAG_SOFTWARE))
            continue;
        const std::u16string name(desc.Description);
        // Memory is in whole MiB, so 8 GiB reads as 8192; a vendor number of 4318 reads as 0x10de.
        lines += "Graphics: " + wideToUtf8(platform::utf16ToWide(name)) + ", " +
                 std::to_string(static_cast<std::uint64_t>(desc.DedicatedVideoMemory) >> 20) + " MB, driver (vendor 0x" +
                 hexadecimal(desc.VendorId) + ")\n";
    }
    return lines;
}

}  // namespace

// CPUID leaf 0x80000000 gives the highest extended leaf. The brand takes three leaves of 16 bytes,
// up to 0x80000004; these 48 bytes leave the 49th as the terminating zero.
std::string processorDescription()
{
    int regs[4] = {};
    win::__cpuidex(regs, static_cast<int>(0x80000000u), 0);
    char brand[49] = {};
    if (static_cast<unsigned>(regs[0]) >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            win::__cpuidex(regs, static_cast<int>(0x80000002u + leaf), 0);
            std::memcpy(brand + 16 * leaf, regs, 16);
        }
    }
    std::string text(brand);
    // Some processors pad the brand with blanks in front; one made of blanks alone becomes empty
    // and then "unknown".
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    if (text.empty())
        text = "unknown";
    win::SYSTEM_INFO info;
    win::GetNativeSystemInfo(&info);
    return text + " (" + std::to_string(info.dwNumberOfProcessors) + " threads)";
}

std::string systemDescription()
{
    // The memory and graphics parts may be empty, and their lines are then simply absent.
    return systemLine() + "Processor: " + processorDescription() + "\n" + memoryLine() + graphicsLines();
}

}  // namespace CorvelaneVideo
