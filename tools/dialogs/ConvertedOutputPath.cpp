#include "tools/dialogs/ConvertDialog.h"

#include "platform/text/Paths.h"

#include <filesystem>
#include <system_error>

namespace CorvelaneVideo {

namespace {

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::wstring parentOf(const std::wstring& source)
{
    std::size_t end = source.size();
    while (end > 0 && !isSeparator(source[end - 1]))
        --end;
    const bool rooted = end > 0;
    while (end > 0 && isSeparator(source[end - 1]))
        --end;
    if (end == 0 && rooted)
        return source.substr(0, 1);
    return source.substr(0, end);
}

std::wstring stemOf(const std::wstring& source)
{
    std::size_t begin = source.size();
    while (begin > 0 && !isSeparator(source[begin - 1]))
        --begin;
    std::wstring name = source.substr(begin);
    // What follows a colon names an alternate data stream, not the file.
    name = name.substr(0, name.find(L':'));
    if (name == L"." || name == L"..")
        return name;
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

const wchar_t* extensionFor(int preset)
{
    switch (static_cast<ConvertPreset>(preset)) {
    case ConvertPreset::Mkv: return L".mkv";
    case ConvertPreset::M4a: return L".m4a";
    case ConvertPreset::Flac: return L".flac";
    case ConvertPreset::Ac3: return L".ac3";
    case ConvertPreset::Mp3: return L".mp3";
    default: return L".mp4";
    }
}

// Something is there (a file, folder or link, even a dangling one); a state that cannot be
// read counts as free, as the engine then reports its own failure to create the file.
bool somethingAt(const std::filesystem::path& candidate)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(candidate, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::wstring convertedOutputPath(const std::wstring& source, const std::wstring& folder, int preset)
{
    const std::filesystem::path directory = platform::pathFromWide(folder.empty() ? parentOf(source) : folder);
    const std::wstring stem = stemOf(source);
    const std::wstring extension = extensionFor(preset);
    std::filesystem::path candidate = directory / platform::pathFromWide(stem + L" (converted)" + extension);
    for (int n = 2; somethingAt(candidate); ++n) {
        if (n >= 1000)
            return {};
        candidate = directory / platform::pathFromWide(stem + L" (converted) (" + std::to_wstring(n) + L")" + extension);
    }
    return platform::pathToWide(candidate);
}

}  // namespace CorvelaneVideo
