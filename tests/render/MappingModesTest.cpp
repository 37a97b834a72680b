// Each mapping mode changes what it maps: colour, opacity or radius, from the data value, the
// lengths or the curvature, with bounds and inversions; values that are not finite count as 0.

#include <cmath>
#include <functional>
#include <string>

#include "RenderScene.h"
#include "render/LineGeometryUpload.h"
#include "render/RenderSettings.h"

namespace {

// The tube runs across the picture at mid height, 0.5 in front of the camera's focus plane.
const float tubeY = 0.5f;
const float tubeZ = 0.5f;
const Point lowEnd = {0.25f, tubeY, tubeZ};
const Point highEnd = {0.75f, tubeY, tubeZ};

void prepareSettings() {
    setBlackBackground();
    lightFromAboveTheCamera();
    renderSettings.staticRadius = 0.03f;
    renderSettings.staticAlpha = 1.0f;
}

// Red minus green: positive where the tube is red (maxColor), negative where green (minColor).
int redness(const Picture& picture, std::array<int32_t, 2> pixel) {
    Rgb colour = picture.at(pixel[0], pixel[1]);
    return colour.r - colour.g;
}

int brightness(const Picture& picture, std::array<int32_t, 2> pixel) {
    Rgb colour = picture.at(pixel[0], pixel[1]);
    return colour.r + colour.g + colour.b;
}

// Rows of the column through the pixel that are not background (black).
int thickness(const Picture& picture, std::array<int32_t, 2> pixel) {
    int rows = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        Rgb colour = picture.at(pixel[0], y);
        rows += colour.r + colour.g + colour.b > 0 ? 1 : 0;
    }
    return rows;
}

struct DataMappingCase {
    const char* name;
    std::function<void()> configure;
    int (*measure)(const Picture&, std::array<int32_t, 2>);
    bool higherAtHighData;
};

}  // namespace

// A tube whose data value runs from 0 at one end to 1 at the other.
TEST_F(RenderTest, DataDependentModesFollowTheDataValueWithinTheirBounds) {
    const DataMappingCase cases[] = {
        {"colour from minColor to maxColor", [] { renderSettings.colorMode = MappingMode::DataDependent; }, redness,
         true},
        {"opacity from the low to the high bound",
         [] {
             renderSettings.transparencyMode = MappingMode::DataDependent;
             renderSettings.alphaBounds[0] = 0.1f;
             renderSettings.alphaBounds[1] = 1.0f;
         },
         brightness, true},
        {"inverted opacity",
         [] {
             renderSettings.transparencyMode = MappingMode::DataDependent;
             renderSettings.alphaBounds[0] = 0.1f;
             renderSettings.alphaBounds[1] = 1.0f;
             renderSettings.invertAlpha = true;
         },
         brightness, false},
        {"radius from the low to the high bound",
         [] {
             renderSettings.radiusMode = MappingMode::DataDependent;
             renderSettings.radiusBounds[0] = 0.01f;
             renderSettings.radiusBounds[1] = 0.05f;
         },
         thickness, true},
        {"inverted radius",
         [] {
             renderSettings.radiusMode = MappingMode::DataDependent;
             renderSettings.radiusBounds[0] = 0.01f;
             renderSettings.radiusBounds[1] = 0.05f;
             renderSettings.invertRadius = true;
         },
         thickness, false},
    };
    for (const DataMappingCase& mapping : cases) {
        SCOPED_TRACE(mapping.name);
        renderSettings = RenderSettings{};
        prepareSettings();
        mapping.configure();
        loadScene({straightPolyline({0.0f, tubeY, tubeZ}, {1.0f, tubeY, tubeZ}, 11, 0.0f, 1.0f)});
        Picture picture = render();
        int low = mapping.measure(picture, project(lowEnd));
        int high = mapping.measure(picture, project(highEnd));
        if (mapping.higherAtHighData)
            EXPECT_GT(high, low + 5) << "low end " << low << ", high end " << high;
        else
            EXPECT_GT(low, high + 5) << "low end " << low << ", high end " << high;
    }
}

TEST_F(RenderTest, LengthDependentColourFollowsTheSegmentLength) {
    prepareSettings();
    renderSettings.colorMode = MappingMode::LengthDependent;
    // Short segments on the low side, long ones on the high side.
    std::vector<Point> points;
    for (float x : {0.0f, 0.1f, 0.14f, 0.18f, 0.22f, 0.26f, 0.3f, 0.34f, 0.5f, 0.7f, 0.9f, 1.0f})
        points.push_back({x, tubeY, tubeZ});
    loadScene({makePolyline(points)});
    Picture picture = render();
    EXPECT_LT(redness(picture, project(lowEnd)), -20);
    EXPECT_GT(redness(picture, project({0.6f, tubeY, tubeZ})), 20);
}

TEST_F(RenderTest, CurvatureDependentColourMarksTheSharpBend) {
    prepareSettings();
    renderSettings.colorMode = MappingMode::CurvatureDependent;
    // Straight on the low side, a sharp bend back at x = 0.8.
    std::vector<Point> points;
    for (float x : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f})
        points.push_back({x, tubeY, tubeZ});
    points.push_back({0.7f, tubeY + 0.05f, tubeZ});
    points.push_back({0.6f, tubeY + 0.1f, tubeZ});
    loadScene({makePolyline(points)});
    Picture picture = render();
    EXPECT_LT(redness(picture, project({0.3f, tubeY, tubeZ})), -20);
    EXPECT_GT(redness(picture, project({0.79f, tubeY, tubeZ})), 20);
}

TEST_F(RenderTest, ValuesThatAreNotFiniteMapLikeZero) {
    prepareSettings();
    // Equal data values normalise to 0 / 0.
    loadScene({straightPolyline({0.0f, tubeY, tubeZ}, {1.0f, tubeY, tubeZ}, 11, 0.5f, 0.5f)});
    ASSERT_TRUE(std::isnan(scene.datasets().front()->data.polylines[0][5].data));
    renderSettings.colorMode = MappingMode::DataDependent;
    renderSettings.transparencyMode = MappingMode::DataDependent;
    renderSettings.radiusMode = MappingMode::DataDependent;
    renderSettings.alphaBounds[0] = 1.0f;
    renderSettings.radiusBounds[0] = 0.03f;
    Picture picture = render();
    Rgb middle = picture.at(project({0.5f, tubeY, tubeZ})[0], project({0.5f, tubeY, tubeZ})[1]);
    // The low end of every mapping: minColor (green), fully opaque, the low radius.
    EXPECT_GT(middle.g, 100);
    EXPECT_GT(middle.g, middle.r + 50);
    EXPECT_GT(thickness(picture, project({0.5f, tubeY, tubeZ})), 4);
}
