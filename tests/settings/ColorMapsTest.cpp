// The colour maps' tables hold the published colours: each map's first, middle (entry 128) and
// last entries against the values its authors published, and the sampling the legend uses.

#include <gtest/gtest.h>

#include <cmath>

#include "render/ColorMaps.h"

namespace {

struct PublishedMap {
    ColorMap map;
    unsigned first, middle, last;  // 0xRRGGBB
};

void expectEntry(ColorMap map, int index, unsigned rgb) {
    const float* entry = colorMapEntry(map, index);
    const int published[3] = {int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF};
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(entry[channel] * 255.0f, published[channel], 0.51f)
            << colorMapNames[int(map)] << " entry " << index << " channel " << channel;
}

}  // namespace

TEST(ColorMaps, TablesHoldThePublishedColours) {
    const PublishedMap maps[] = {
        {ColorMap::Viridis, 0x440154, 0x21918c, 0xfde725}, {ColorMap::Magma, 0x000004, 0xb73779, 0xfcfdbf},
        {ColorMap::Inferno, 0x000004, 0xbc3754, 0xfcffa4}, {ColorMap::Plasma, 0x0d0887, 0xcc4778, 0xf0f921},
        {ColorMap::Cividis, 0x00224e, 0x7d7c78, 0xfee838}, {ColorMap::Turbo, 0x30123b, 0xa4fc3c, 0x7a0403},
        {ColorMap::Coolwarm, 0x3b4cc0, 0xdddcdc, 0xb40426}, {ColorMap::Gray, 0x000000, 0x808080, 0xffffff},
    };
    for (const PublishedMap& published : maps) {
        expectEntry(published.map, 0, published.first);
        expectEntry(published.map, 128, published.middle);
        expectEntry(published.map, 255, published.last);
    }
}

// The shader's block holds the entries decoded to linear light; the legend samples them in sRGB,
// inverted on request, and the gradient blends the settings' two colours.
TEST(ColorMaps, BlockIsLinearAndSamplingFollowsTheSettings) {
    const ColorMapConstants block = fillColorMapConstants(ColorMap::Gray);
    EXPECT_FLOAT_EQ(block.entries[255][0], 1.0f);
    EXPECT_NEAR(block.entries[128][0], 0.2158605f, 1e-5f) << "sRGB 128/255 in linear light";
    EXPECT_EQ(block.entries[128][3], 0.0f);

    RenderSettings settings;
    settings.colorMap = ColorMap::Gray;
    float rgb[3];
    colorMapColor(settings, 0.25f, rgb);
    EXPECT_NEAR(rgb[0], 0.25f, 1e-5f);
    settings.invertColorMap = true;
    colorMapColor(settings, 0.25f, rgb);
    EXPECT_NEAR(rgb[0], 0.75f, 1e-5f);
    colorMapColor(settings, NAN, rgb);
    EXPECT_NEAR(rgb[0], 1.0f, 1e-5f) << "a value that is not finite counts as 0";

    settings.colorMap = ColorMap::Gradient;
    colorMapColor(settings, 0.5f, rgb);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_FLOAT_EQ(rgb[channel], 0.5f * (settings.minColor[channel] + settings.maxColor[channel]));
}
