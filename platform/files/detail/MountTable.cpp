/*
 * Reads mount table lines into records and finds the mount that holds a path. readMountTable
 * splits each line and keeps those whose device and type can be read, in file order. mountHolding
 * relies on that order to settle ties. Nothing is kept between calls.
 */
#include "platform/files/detail/MountTable.h"

#include "platform/files/detail/PathPrefix.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace platform::detail {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// "MAJOR:MINOR"; false when the field is not of that form.
bool parseDevice(const std::string& field, unsigned& major, unsigned& minor)
{
    const char* end = field.data() + field.size();
    // from_chars takes no leading space or plus sign, so "8:1" gives 8 and 1, while "8:1x" fails
    // because the second number must end the field. MAJOR may already be written on failure.
    const auto [colon, majorError] = std::from_chars(field.data(), end, major);
    if (majorError != std::errc() || colon == end || *colon != ':')
        return false;
    const auto [last, minorError] = std::from_chars(colon + 1, end, minor);
    return minorError == std::errc() && last == end;
}

}  // namespace

std::string unescapeMountField(const std::string& field)
{
    std::string name;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            // Three octal digits make one byte: \040 is 0*64 + 4*8 + 0 = 32, a space.
            name += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            name += field[i];
        }
    }
    return name;
}

// A line: id, parent id, MAJOR:MINOR, root, mount point, options, optional fields, "-", type, ...
std::vector<MountEntry> readMountTable(const std::filesystem::path& table)
{
    std::vector<MountEntry> mounts;
    std::ifstream in(table);
    std::string line;
    // A table that cannot be opened ends the loop at once and gives an empty list.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint))
            continue;
        // The number of optional fields varies, so the type can be found only by looking for the
        // "-".
        while (fields >> field && field != "-") {
        }
        MountEntry entry;
        if (field != "-" || !(fields >> entry.type) || !parseDevice(device, entry.major, entry.minor))
            continue;
        // Decoded after the split, as a decoded space would cut the name in two.
        entry.mountPoint = unescapeMountField(mountPoint);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts, const std::filesystem::path& path)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        if (mount.mountPoint.is_absolute() && pathContains(mount.mountPoint, path) &&
            (!best || mount.mountPoint.native().size() >= best->mountPoint.native().size()))
            best = &mount;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

}  // namespace platform::detail
