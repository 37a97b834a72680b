// The filter that takes supersampled pictures down to their size.

#include "render/PictureFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> uniformPicture(int32_t width, int32_t height, std::vector<uint8_t> pixel) {
    std::vector<uint8_t> rgba;
    for (int32_t i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    return rgba;
}

}  // namespace

// A uniform picture stays that colour under both filters, also at the edges, where the Lanczos
// kernel reaches beyond the picture.
TEST(PictureFilter, UniformPictureKeepsItsColour) {
    const std::vector<uint8_t> pixel = {200, 90, 30, 255};
    for (DownsampleFilter filter : {DownsampleFilter::Box, DownsampleFilter::Lanczos}) {
        const std::vector<uint8_t> reduced = downsamplePicture(uniformPicture(12, 8, pixel), 12, 8, 4, filter);
        ASSERT_EQ(reduced.size(), 3u * 2u * 4u);
        for (size_t i = 0; i < reduced.size(); ++i)
            EXPECT_NEAR(reduced[i], pixel[i % 4], 1) << i;
    }
}

// One opaque red pixel among three transparent black ones: a quarter covered, still red (the
// transparent pixels' colour weighs nothing). Two opaque pixels, black and white, average in
// linear light: mid grey is 188 in sRGB, not 128.
TEST(PictureFilter, BoxAveragesCoverageWeightedInLinearLight) {
    const std::vector<uint8_t> quarterRed = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(downsamplePicture(quarterRed, 2, 2, 2, DownsampleFilter::Box), (std::vector<uint8_t>{255, 0, 0, 64}));
    const std::vector<uint8_t> blackAndWhite = {0, 0, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(downsamplePicture(blackAndWhite, 2, 1, 1, DownsampleFilter::Box), blackAndWhite) << "factor 1";
    const std::vector<uint8_t> halves = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(downsamplePicture(halves, 2, 2, 2, DownsampleFilter::Box), (std::vector<uint8_t>{188, 188, 188, 255}));
}

// Opaque white beside transparent black: the Lanczos kernel rings across the edge, in alpha and
// colour alike, but the black of the transparent pixels never darkens the white, and the alpha
// falls from opaque to none.
TEST(PictureFilter, LanczosWeighsColourByCoverage) {
    std::vector<uint8_t> edge;
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const std::vector<uint8_t> pixel =
                x < 13 ? std::vector<uint8_t>{255, 255, 255, 255} : std::vector<uint8_t>{0, 0, 0, 0};
            edge.insert(edge.end(), pixel.begin(), pixel.end());
        }
    }
    const std::vector<uint8_t> reduced = downsamplePicture(edge, 24, 4, 2, DownsampleFilter::Lanczos);
    ASSERT_EQ(reduced.size(), 12u * 2u * 4u);
    EXPECT_EQ(reduced[3], 255);
    EXPECT_EQ(reduced[11 * 4 + 3], 0);
    for (size_t pixel = 0; pixel < 12; ++pixel) {
        if (reduced[pixel * 4 + 3] > 0) {
            EXPECT_EQ(reduced[pixel * 4], 255) << pixel;
        }
    }
    EXPECT_GT(reduced[6 * 4 + 3], 0) << "the half-covered pixel";
    EXPECT_LT(reduced[6 * 4 + 3], 255) << "the half-covered pixel";
}
