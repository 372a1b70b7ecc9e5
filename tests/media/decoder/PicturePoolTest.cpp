// The decoder's pool of given-back pictures: what comes back out, how many it keeps, and a
// picture that outlives its pool.
#include "media/decoder/detail/PicturePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace CorvelaneTest {
namespace {

using CorvelaneVideo::PicturePool;
using CorvelaneVideo::VideoFrame;

// Gives each field it touches a value other than the default, so that anything left over from an
// earlier use shows. The 64 luma bytes also serve as a mark by which later tests recognise a
// reused picture.
std::shared_ptr<VideoFrame> filledPicture(PicturePool& pool)
{
    std::shared_ptr<VideoFrame> picture = pool.take(true);
    picture->luma.assign(64, 7);
    picture->chroma.assign(32, 9);
    picture->width = 8;
    picture->time = 3.5;
    picture->matrix = VideoFrame::MatrixBt2020;
    picture->fullRange = true;
    return picture;
}

// Leaving the inner scope drops the last reference, which puts the picture back on the shelf. The
// equal data address then proves that the same buffer came out again, not a copy with equal bytes.
TEST(PicturePool, AGivenBackPictureComesOutWithDefaultFieldsAndItsPlanesKeptOnlyWhenAsked)
{
    const auto pool = std::make_shared<PicturePool>();
    const std::uint8_t* planes = nullptr;
    {
        const std::shared_ptr<VideoFrame> first = filledPicture(*pool);
        planes = first->luma.data();
    }
    std::shared_ptr<VideoFrame> again = pool->take(true);
    EXPECT_EQ(again->luma.data(), planes);
    EXPECT_EQ(again->luma, std::vector<std::uint8_t>(64, 7));
    EXPECT_EQ(again->chroma, std::vector<std::uint8_t>(32, 9));
    EXPECT_EQ(again->width, 0);
    EXPECT_EQ(again->time, 0.0);
    EXPECT_EQ(again->matrix, VideoFrame::MatrixBt709);
    EXPECT_FALSE(again->fullRange);

    again->luma.assign(64, 1);
    // Kept only to compare addresses; it must not be dereferenced once AGAIN has let go.
    const VideoFrame* shelved = again.get();
    again.reset();
    const std::shared_ptr<VideoFrame> emptied = pool->take(false);
    EXPECT_EQ(emptied.get(), shelved);
    EXPECT_TRUE(emptied->luma.empty());
    EXPECT_TRUE(emptied->chroma.empty());
}

// Holding kept + 2 pictures at once forces the pool to make that many, and clearing the list
// returns them together, two more than the shelf holds.
TEST(PicturePool, KeepsNoMoreThanItsShelfHolds)
{
    const auto pool = std::make_shared<PicturePool>();
    std::vector<std::shared_ptr<VideoFrame>> out;
    for (std::size_t i = 0; i < PicturePool::kept + 2; ++i)
        out.push_back(filledPicture(*pool));
    out.clear();
    std::size_t reused = 0;
    for (std::size_t i = 0; i < PicturePool::kept + 2; ++i) {
        // Each picture stays in OUT while the count goes on; if it were released, the pool could
        // hand the same one out again and the count would be too high.
        out.push_back(pool->take(true));
        reused += out.back()->luma.size() == 64;
    }
    EXPECT_EQ(reused, PicturePool::kept);
}

// The test gives up its pool first, so the picture's release must not rely on the test still
// holding it.
TEST(PicturePool, APictureThatOutlivesItsPoolIsFreed)
{
    auto pool = std::make_shared<PicturePool>();
    std::shared_ptr<VideoFrame> picture = filledPicture(*pool);
    pool.reset();
    EXPECT_EQ(picture->luma.size(), 64u);
    picture.reset();  // the sanitizer builds see a leak or a double free here
}

}  // namespace
}  // namespace CorvelaneTest
