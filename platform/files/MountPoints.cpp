/*
 * Compares a folder with two system tables: it must be named as a mount point in the first and be
 * absent from the live mounts in the second. Both sides are brought to one spelling before
 * comparison.
 */
#include "platform/files/MountPoints.h"

#include "platform/files/detail/FileSeamState.h"
#include "platform/files/detail/MountTable.h"
#include "platform/text/Paths.h"

#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

std::string normalForm(const std::string& path)
{
    std::string normal = pathToUtf8(pathFromUtf8(path).lexically_normal());
    // Normalizing keeps a trailing slash, so "/mnt/a/" must become "/mnt/a" to match; "/" itself
    // stays.
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// The field at INDEX (from 0) of every line of TABLE that has it, skipping comments.
bool tableNames(const std::filesystem::path& table, std::size_t index, const std::string& wanted)
{
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream fields(line);
        std::string field;
        for (std::size_t i = 0; i <= index && fields >> field; ++i) {
            if (i == index && normalForm(detail::unescapeMountField(field)) == wanted)
                return true;
        }
    }
    return false;
}

}  // namespace

bool isUnmountedMountPoint(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::string wanted = normalForm(pathToUtf8(std::filesystem::absolute(folder, error)));
    if (error || wanted == "/")
        return false;
    // Counted from 0, the mount point is field 1 in fstab and field 4 in mountinfo.
    return tableNames(detail::fileSystemTable(), 1, wanted) && !tableNames(detail::mountTable(), 4, wanted);
}

}  // namespace platform
