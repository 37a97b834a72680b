// Clipping planes and the slab cut the tubes pixel by pixel: what a plane takes away shows no tube,
// what it keeps is drawn exactly as without it. Planes are placed in the file's own units
// (millimetres here), which the scene maps into its common frame.

#include <vector>

#include "RenderScene.h"
#include "render/RenderSettings.h"

namespace {

// A bundle of tubes along x from 100 to 300 mm, in two layers of depth (z 160 and 240 mm) of five
// rows each. The common frame maps x 100..300 mm to 0..1, so x = 200 mm is the picture's middle
// column, where the camera (at x 0.5) sees the plane x = 200 mm edge-on.
std::vector<Polyline> bundleInMillimetres() {
    std::vector<Polyline> bundle;
    for (float z : {160.0f, 240.0f}) {
        for (float y : {140.0f, 170.0f, 200.0f, 230.0f, 260.0f}) {
            bundle.push_back(straightPolyline({100.0f, y, z}, {300.0f, y, z}, 9));
        }
    }
    return bundle;
}

// Where a point given in the bundle's millimetres lies in the common frame (its corner at
// (100, 140, 160) mm, 200 mm to the unit).
Point framePoint(float x, float y, float z) {
    return {(x - 100.0f) / 200.0f, (y - 140.0f) / 200.0f, (z - 160.0f) / 200.0f};
}

void halfTransparentTubes() {
    setBlackBackground();
    lightFromAboveTheCamera();
    renderSettings.staticRadius = 0.012f;
    renderSettings.staticAlpha = 0.5f;
}

bool isBackground(const Picture& picture, int32_t x, int32_t y) {
    return nearlyEqual(picture.at(x, y), expectedBackground(y, picture.height), 0);
}

// Pixels of the columns first..last (inclusive) that are not background.
int tubePixelsIn(const Picture& picture, int32_t first, int32_t last) {
    int count = 0;
    for (int32_t x = first; x <= last; ++x) {
        for (int32_t y = 0; y < picture.height; ++y) {
            count += isBackground(picture, x, y) ? 0 : 1;
        }
    }
    return count;
}

// Pixels of the columns first..last in which the two pictures differ at all.
int differingPixelsIn(const Picture& a, const Picture& b, int32_t first, int32_t last) {
    int count = 0;
    for (int32_t x = first; x <= last; ++x) {
        for (int32_t y = 0; y < a.height; ++y) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            count += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
        }
    }
    return count;
}

class ClippingPictures : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        halfTransparentTubes();
        placeCamera({0.5f, 0.3f, -0.6f});
        addDataset(realUnitDataset(bundleInMillimetres()), "bundle.csv");
        unclipped = render();
    }

    Picture unclipped;
};

}  // namespace

// The plane x = 200 mm through the middle of the bundle: the side it takes away has no tube pixel
// left, the side it keeps is the unclipped picture to the byte. The camera lies in the plane, so
// every pixel's ray stays on one side of it; only the column on the plane itself is left out.
TEST_F(ClippingPictures, APlaneAtTheMiddleRemovesItsSideAndLeavesTheOtherAsItWas) {
    const int32_t planeColumn = project(framePoint(200.0f, 200.0f, 200.0f))[0];
    const int32_t aboveColumn = project(framePoint(250.0f, 200.0f, 200.0f))[0];  // x > 200 mm
    const bool aboveIsLeft = aboveColumn < planeColumn;
    const int32_t leftLast = planeColumn - 2;
    const int32_t rightFirst = planeColumn + 2;
    const int32_t lastColumn = unclipped.width - 1;
    ASSERT_GT(tubePixelsIn(unclipped, 0, leftLast), 1000);
    ASSERT_GT(tubePixelsIn(unclipped, rightFirst, lastColumn), 1000);

    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped: keeps x >= 200 mm" : "keeps x <= 200 mm");
        renderSettings.clip1Enabled = true;
        renderSettings.clip1Axis = ClipAxis::X;
        renderSettings.clip1Position = 200.0f;
        renderSettings.clip1Flip = flip;
        const Picture clipped = render();
        // Without flip the side above 200 mm goes.
        const bool leftGoes = aboveIsLeft != flip;
        const int32_t goneFirst = leftGoes ? 0 : rightFirst;
        const int32_t goneLast = leftGoes ? leftLast : lastColumn;
        const int32_t keptFirst = leftGoes ? rightFirst : 0;
        const int32_t keptLast = leftGoes ? lastColumn : leftLast;
        EXPECT_EQ(tubePixelsIn(clipped, goneFirst, goneLast), 0);
        EXPECT_EQ(differingPixelsIn(clipped, unclipped, keptFirst, keptLast), 0);
    }
}

// Seen along +z, a plane facing the camera is an axis plane of z: 160 mm in front of the camera
// (at z = -0.6 in the frame, 120 mm before the near layer) is z = 200 mm, between the two
// layers. Kept beyond it is the far layer alone, as with the flipped z plane; the near layer's
// pixels are gone.
TEST_F(ClippingPictures, APlaneFacingTheCameraCutsAtItsDepth) {
    renderSettings.clip0Enabled = true;
    renderSettings.clip0Axis = ClipAxis::Camera;
    renderSettings.clip0Position = 160.0f;
    const Picture facing = render();
    renderSettings.clip0Axis = ClipAxis::Z;
    renderSettings.clip0Position = 200.0f;
    renderSettings.clip0Flip = true;
    const Picture alongZ = render();
    EXPECT_LE(largestDifference(facing, alongZ), 0);

    // The near layer's rows lie lower in the picture than the far layer's (the camera looks from
    // below the bundle's middle); its lowest row shows in the unclipped picture only.
    const auto nearLowRow = project(framePoint(150.0f, 140.0f, 160.0f));
    const auto farLowRow = project(framePoint(150.0f, 140.0f, 240.0f));
    ASSERT_NE(nearLowRow[1], farLowRow[1]);
    EXPECT_FALSE(isBackground(unclipped, nearLowRow[0], nearLowRow[1]));
    EXPECT_TRUE(isBackground(facing, nearLowRow[0], nearLowRow[1]));
    EXPECT_FALSE(isBackground(facing, farLowRow[0], farLowRow[1]));
}

// A slab of thickness 0 keeps nothing: the picture of the hidden dataset. A slab thicker than the
// data, on any plane, keeps everything: the unclipped picture.
TEST_F(ClippingPictures, ASlabOfNoThicknessShowsNothingAndOneThickerThanTheDataEverything) {
    const DatasetId bundle = scene.datasets().front()->id;
    scene.setVisible(bundle, false);
    const Picture empty = render();
    scene.setVisible(bundle, true);

    struct Case {
        const char* name;
        ClipAxis axis;
        float position;
        float thickness;
        const Picture& expected;
    };
    const Case cases[] = {
        {"x, thickness 0", ClipAxis::X, 200.0f, 0.0f, empty},
        {"z, thickness 0 on a layer", ClipAxis::Z, 160.0f, 0.0f, empty},
        {"facing the camera, thickness 0", ClipAxis::Camera, 200.0f, 0.0f, empty},
        {"x, thicker than the data", ClipAxis::X, 200.0f, 401.0f, unclipped},
        {"y, thicker than the data", ClipAxis::Y, 0.0f, 1000.0f, unclipped},
        {"facing the camera, thicker than the data", ClipAxis::Camera, 200.0f, 400.0f, unclipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderSettings.slabEnabled = true;
        renderSettings.slabAxis = c.axis;
        renderSettings.slabPosition = c.position;
        renderSettings.slabThickness = c.thickness;
        EXPECT_EQ(largestDifference(render(), c.expected), 0);
    }
}

// A thin slab around the far layer keeps that layer and takes the near one away; moved back by
// its key's steps, the near layer instead.
TEST_F(ClippingPictures, AThinSlabKeepsOnlyWhatLiesInItsBand) {
    renderSettings.slabEnabled = true;
    renderSettings.slabAxis = ClipAxis::Z;
    renderSettings.slabPosition = 240.0f;
    renderSettings.slabThickness = 40.0f;
    const auto nearPixel = project(framePoint(150.0f, 140.0f, 160.0f));
    const auto farPixel = project(framePoint(150.0f, 140.0f, 240.0f));
    Picture slab = render();
    EXPECT_TRUE(isBackground(slab, nearPixel[0], nearPixel[1]));
    EXPECT_FALSE(isBackground(slab, farPixel[0], farPixel[1]));

    // Four steps back of half its thickness: around the near layer.
    moveSlab(renderSettings, sceneUnits(scene.frame()), -4);
    EXPECT_FLOAT_EQ(renderSettings.slabPosition, 160.0f);
    slab = render();
    EXPECT_FALSE(isBackground(slab, nearPixel[0], nearPixel[1]));
    EXPECT_TRUE(isBackground(slab, farPixel[0], farPixel[1]));
}
