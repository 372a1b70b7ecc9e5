#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "sound/dsd/DsdHeader.h"
#include "tests/support/DsdWriter.h"
#include "tests/support/Fixtures.h"

namespace Corvelane {
namespace {

using namespace CorvelaneTest;

std::uint64_t fromMemory(const std::vector<std::uint8_t>& file, std::uint16_t channels)
{
    const DsdByteReader read = [&file](std::uint64_t offset, std::uint8_t* buffer, std::size_t size) -> std::size_t {
        if (offset >= file.size())
            return 0;
        const std::size_t count = std::min<std::uint64_t>(size, file.size() - offset);
        std::memcpy(buffer, file.data() + offset, count);
        return count;
    };
    return dsdDataBytesPerChannel(read, channels);
}

void putBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A DSDIFF form of chunk headers only: each id with its declared size and SIZE bytes of body
// (bodies of the sound chunks are not needed by the reader, so they are left out).
std::vector<std::uint8_t> dsdiffForm(const std::vector<std::pair<const char*, std::uint64_t>>& chunks)
{
    std::vector<std::uint8_t> out = {'F', 'R', 'M', '8'};
    putBig(out, 0, 8);
    out.insert(out.end(), {'D', 'S', 'D', ' '});
    for (const auto& [id, size] : chunks) {
        out.insert(out.end(), id, id + 4);
        putBig(out, size, 8);
        if (std::strcmp(id, "DSD ") != 0 && std::strcmp(id, "DST ") != 0)
            out.resize(out.size() + size + (size & 1), 0);
    }
    return out;
}

TEST(DsdHeader, DsdiffSoundChunkIsSplitByChannel)
{
    EXPECT_EQ(fromMemory(dsdiffForm({{"FVER", 4}, {"PROP", 30}, {"DSD ", 1000000}}), 2), 500000u);
    // An odd chunk is padded to an even length before the next one.
    EXPECT_EQ(fromMemory(dsdiffForm({{"COMT", 7}, {"DSD ", 600}}), 6), 100u);
}

TEST(DsdHeader, CompressedOrMissingSoundGivesNothing)
{
    EXPECT_EQ(fromMemory(dsdiffForm({{"FVER", 4}, {"DST ", 1000}, {"DSD ", 1000}}), 2), 0u);
    EXPECT_EQ(fromMemory(dsdiffForm({{"FVER", 4}, {"PROP", 30}}), 2), 0u);
    EXPECT_EQ(fromMemory(dsdiffForm({{"DSD ", 1000}}), 0), 0u);
    // The walk visits 64 chunks at most.
    std::vector<std::pair<const char*, std::uint64_t>> many(64, {"ABCD", 2});
    many.push_back({"DSD ", 1000});
    EXPECT_EQ(fromMemory(dsdiffForm(many), 2), 0u);
    many.erase(many.begin());
    EXPECT_EQ(fromMemory(dsdiffForm(many), 2), 500u);
    // A chunk size that runs past any file ends the walk.
    EXPECT_EQ(fromMemory(dsdiffForm({{"FVER", ~std::uint64_t{0} - 20}}), 2), 0u);
}

TEST(DsdHeader, DsfSampleCountAndShortHeaders)
{
    TempDir dir;
    writeDsf(dir / "a.dsf", 2822400, {DsdChannel(5000, 0x69), DsdChannel(5000, 0x69)});
    const std::vector<std::uint8_t> file = readBytes(dir / "a.dsf");
    EXPECT_EQ(dsdDataBytesPerChannel(dir / "a.dsf", 2), 5000u);
    EXPECT_EQ(fromMemory(file, 2), 5000u);
    EXPECT_EQ(fromMemory({file.begin(), file.begin() + 76}, 2), 5000u);
    EXPECT_EQ(fromMemory({file.begin(), file.begin() + 75}, 2), 0u);  // too short: tried as DSDIFF
    EXPECT_EQ(fromMemory({file.begin(), file.begin() + 11}, 2), 0u);
    EXPECT_EQ(fromMemory(file, 0), 0u);
    std::vector<std::uint8_t> wrongFormatChunk = file;
    wrongFormatChunk[28] = 'x';
    EXPECT_EQ(fromMemory(wrongFormatChunk, 2), 0u);

    writeDsdiff(dir / "a.dff", 2822400, {DsdChannel(5000, 0x69), DsdChannel(5000, 0x69)}, 5);
    EXPECT_EQ(dsdDataBytesPerChannel(dir / "a.dff", 2), 5000u);
    EXPECT_EQ(dsdDataBytesPerChannel(dir / "missing.dff", 2), 0u);
    EXPECT_EQ(dsdDataBytesPerChannel(dir.path(), 2), 0u);
}

}  // namespace
}  // namespace Corvelane
