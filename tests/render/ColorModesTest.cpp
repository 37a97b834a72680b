// The colour modes beyond the design's gradient: direction, the published colour maps as the
// picture shows them, and one colour, opacity or radius per polyline.

#include <array>
#include <cstdlib>

#include "RenderScene.h"
#include "render/RenderSettings.h"

namespace {

// Colours exactly as mapped: ambient light only, at full strength, and opaque tubes.
void showUnlitColours() {
    setBlackBackground();
    for (int channel = 0; channel < 4; ++channel)
        renderSettings.ambientColor[channel] = 1.0f;
    renderSettings.materialCoefficients[0] = 1.0f;
    renderSettings.materialCoefficients[1] = 0.0f;
    renderSettings.materialCoefficients[2] = 0.0f;
    renderSettings.staticAlpha = 1.0f;
    renderSettings.staticRadius = 0.03f;
}

Rgb colourAt(const Picture& picture, std::array<int32_t, 2> pixel) { return picture.at(pixel[0], pixel[1]); }

int thickness(const Picture& picture, std::array<int32_t, 2> pixel) {
    int rows = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        const Rgb colour = picture.at(pixel[0], y);
        rows += colour.r + colour.g + colour.b > 0 ? 1 : 0;
    }
    return rows;
}

class ColorModesTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderSettings = RenderSettings{};
        showUnlitColours();
    }
};

}  // namespace

// x red, y green, z blue: each straight polyline alone, the camera looking along +z from a side
// that shows it (the z polyline end-on).
TEST_F(ColorModesTest, DirectionColoursTheAxesRedGreenAndBlue) {
    renderSettings.colorMode = MappingMode::Direction;
    struct Case {
        Point from, to;
        int channel;
    };
    const Case cases[] = {
        {{0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 0},
        {{0.5f, 0.1f, 0.5f}, {0.5f, 0.9f, 0.5f}, 1},
        {{0.5f, 0.5f, 0.2f}, {0.5f, 0.5f, 0.8f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        loadScene({straightPolyline(c.from, c.to, 11)});
        const Picture picture = render();
        const Point middle = {(c.from[0] + c.to[0]) / 2, (c.from[1] + c.to[1]) / 2, c.from[2]};
        const Rgb colour = colourAt(picture, project(middle));
        const int channels[3] = {colour.r, colour.g, colour.b};
        EXPECT_GT(channels[c.channel], 200);
        for (int other = 0; other < 3; ++other) {
            if (other != c.channel) {
                EXPECT_LT(channels[other], 40) << "channel " << other;
            }
        }
    }
}

// The sRGB framebuffer shows the map's published colours: viridis at 0.05 and 0.95.
TEST_F(ColorModesTest, ColourMapsShowTheirPublishedColours) {
    renderSettings.colorMode = MappingMode::DataDependent;
    renderSettings.colorMap = ColorMap::Viridis;
    const Point from = {0.0f, 0.5f, 0.5f};
    const Point to = {1.0f, 0.5f, 0.5f};
    loadScene({straightPolyline(from, to, 21, 0.0f, 1.0f)});
    const Picture picture = render();
    struct Sample {
        float data;
        Rgb published;
    };
    const Sample samples[] = {{0.05f, {71, 19, 101}}, {0.95f, {223, 227, 24}}};
    for (const Sample& sample : samples) {
        const Rgb shown = colourAt(picture, project({sample.data, 0.5f, 0.5f}));
        EXPECT_TRUE(nearlyEqual(shown, sample.published, 10))
            << "data " << sample.data << ": shown " << shown.r << "," << shown.g << "," << shown.b;
    }
    renderSettings.invertColorMap = true;
    const Picture inverted = render();
    EXPECT_TRUE(nearlyEqual(colourAt(inverted, project({0.95f, 0.5f, 0.5f})), samples[0].published, 10));
}

// Two neighbouring polylines of one dataset get different hues; a long and a short polyline take
// the two ends of the map, and the same source thickens the longer tube.
TEST_F(ColorModesTest, PerPolylineModesTellPolylinesApart) {
    // In columns of their own, so that a column's thickness is one tube's.
    const Point shortLow = {0.05f, 0.5f, 0.5f}, shortHigh = {0.25f, 0.5f, 0.5f};
    const Point longLow = {0.35f, 0.6f, 0.5f}, longHigh = {0.95f, 0.6f, 0.5f};
    loadScene({straightPolyline(shortLow, shortHigh, 5), straightPolyline(longLow, longHigh, 5)});
    const Point shortMiddle = {0.15f, 0.5f, 0.5f}, longMiddle = {0.65f, 0.6f, 0.5f};

    renderSettings.colorMode = MappingMode::PolylineIndex;
    Picture picture = render();
    const Rgb first = colourAt(picture, project(shortMiddle));
    const Rgb second = colourAt(picture, project(longMiddle));
    EXPECT_FALSE(nearlyEqual(first, second, 40)) << first.r << "," << first.g << "," << first.b << " and " << second.r
                                                 << "," << second.g << "," << second.b;

    renderSettings.colorMode = MappingMode::PolylineLength;
    renderSettings.colorMap = ColorMap::Viridis;
    picture = render();
    EXPECT_TRUE(nearlyEqual(colourAt(picture, project(shortMiddle)), Rgb{68, 1, 84}, 10));
    EXPECT_TRUE(nearlyEqual(colourAt(picture, project(longMiddle)), Rgb{253, 231, 37}, 10));

    renderSettings.radiusMode = MappingMode::PolylineLength;
    renderSettings.radiusBounds[0] = 0.01f;
    renderSettings.radiusBounds[1] = 0.05f;
    picture = render();
    EXPECT_GT(thickness(picture, project(longMiddle)), thickness(picture, project(shortMiddle)) + 5);
}
