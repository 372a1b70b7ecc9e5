#include "tools/dialogs/ConvertDialog.h"

#include "platform/text/Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace CorvelaneVideo {

namespace {

using platform::FileNameRules;

bool separates(const FileNameRules& rules, wchar_t c) { return rules.separates(static_cast<char32_t>(c)); }

std::size_t lastElementStart(const std::wstring& source, const FileNameRules& rules)
{
    std::size_t begin = source.size();
    while (begin > 0 && !separates(rules, source[begin - 1]))
        --begin;
    return begin;
}

std::wstring parentOf(const std::wstring& source, const FileNameRules& rules)
{
    std::size_t end = lastElementStart(source, rules);
    const bool rooted = end > 0;
    while (end > 0 && separates(rules, source[end - 1]))
        --end;
    if (end == 0 && rooted)
        return source.substr(0, 1);
    return source.substr(0, end);
}

std::wstring stemOf(const std::wstring& source, const FileNameRules& rules)
{
    std::wstring name = source.substr(lastElementStart(source, rules));
    // A character no name may hold ends the name: on a system that has them, what follows a
    // colon names a data stream of the file, not the file.
    const auto end = std::find_if(name.begin(), name.end(),
                                  [&](wchar_t c) { return !rules.mayHold(static_cast<char32_t>(c)); });
    name.erase(end, name.end());
    if (name == L"." || name == L"..")
        return name;
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

std::wstring joined(const std::wstring& directory, const std::wstring& name, const FileNameRules& rules)
{
    if (directory.empty())
        return name;
    if (separates(rules, directory.back()))
        return directory + name;
    return directory + static_cast<wchar_t>(rules.preferredSeparator()) + name;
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
bool somethingAt(const std::wstring& candidate)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(platform::pathFromWide(candidate), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::wstring convertedOutputPath(const std::wstring& source, const std::wstring& folder, int preset)
{
    return convertedOutputPath(source, folder, preset, platform::nativeFileNameRules());
}

std::wstring convertedOutputPath(const std::wstring& source, const std::wstring& folder, int preset,
                                 const FileNameRules& rules)
{
    const std::wstring directory = folder.empty() ? parentOf(source, rules) : folder;
    const std::wstring stem = stemOf(source, rules);
    const std::wstring extension = extensionFor(preset);
    std::wstring candidate = joined(directory, stem + L" (converted)" + extension, rules);
    for (int n = 2; somethingAt(candidate); ++n) {
        if (n >= 1000)
            return {};
        candidate = joined(directory, stem + L" (converted) (" + std::to_wstring(n) + L")" + extension, rules);
    }
    return candidate;
}

}  // namespace CorvelaneVideo
