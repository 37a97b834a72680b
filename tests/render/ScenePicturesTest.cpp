// Pictures of scenes of several datasets: they share one k-buffer, so their transparency mixes as
// if they were one dataset; each dataset's own colour, visibility and removal change only what
// is its; real-unit datasets are drawn at their true places and their values in one range.

#include <vector>

#include "RenderScene.h"
#include "render/RenderSettings.h"

namespace {

const float red[3] = {1.0f, 0.0f, 0.0f};

// Tubes across the picture at two depths and heights and a tube upwards crossing them, with data
// values in two separate halves of one range.
std::vector<Polyline> acrossTubes() {
    return {straightPolyline({0.1f, 0.5f, 0.4f}, {0.9f, 0.5f, 0.4f}, 9, 0.0f, 0.3f),
            straightPolyline({0.1f, 0.6f, 0.7f}, {0.9f, 0.6f, 0.7f}, 9, 0.1f, 0.4f)};
}
std::vector<Polyline> upwardTubes() {
    return {straightPolyline({0.5f, 0.1f, 0.55f}, {0.5f, 0.9f, 0.55f}, 9, 0.6f, 1.0f),
            straightPolyline({0.3f, 0.1f, 0.3f}, {0.3f, 0.9f, 0.3f}, 9, 1.0f, 0.7f)};
}

void halfTransparentTubesColouredByData() {
    lightFromAboveTheCamera();
    colourDataFromGreenToRed();
    renderSettings.staticRadius = 0.04f;
    renderSettings.staticAlpha = 0.5f;
}

bool isBackground(const Picture& picture, std::array<int32_t, 2> pixel) {
    return nearlyEqual(picture.at(pixel[0], pixel[1]), expectedBackground(pixel[1], picture.height), 1);
}

}  // namespace

// The crossings mix only when both datasets' fragments are sorted in one k-buffer: the across
// tubes are drawn first but lie in front of the upward tube, and behind the other one.
TEST_F(RenderTest, TwoDatasetsMixTheirTransparencyAsOneDatasetOfBoth) {
    halfTransparentTubesColouredByData();
    std::vector<Polyline> both = acrossTubes();
    for (const Polyline& polyline : upwardTubes())
        both.push_back(polyline);
    loadScene(both);
    const Picture oneDataset = render();

    scene.clear();
    addDataset(unitCubeDataset(acrossTubes()));
    addDataset(unitCubeDataset(upwardTubes()));
    const Picture twoDatasets = render();
    const auto crossing = project({0.5f, 0.5f, 0.4f});
    ASSERT_FALSE(isBackground(twoDatasets, crossing));
    // Values a float rounding apart (each dataset's range carried into the common one) may round
    // a colour channel the other way.
    EXPECT_LE(largestDifference(twoDatasets, oneDataset), 1);

    // Drawn in the other order, the picture is the same.
    scene.clear();
    addDataset(unitCubeDataset(upwardTubes()));
    addDataset(unitCubeDataset(acrossTubes()));
    EXPECT_LE(largestDifference(render(), oneDataset), 1);
}

// A dataset's own colour, its visibility and its removal change its own tubes only; showing it
// again or removing what was added gives back the earlier picture exactly.
TEST_F(RenderTest, ADatasetsColourVisibilityAndRemovalChangeOnlyItsOwnTubes) {
    halfTransparentTubesColouredByData();
    renderSettings.staticAlpha = 1.0f;
    const DatasetId across = addDataset(unitCubeDataset({straightPolyline({0.1f, 0.3f, 0.5f}, {0.9f, 0.3f, 0.5f}, 9, 0.0f, 1.0f)}));
    const Picture alone = render();
    const DatasetId upper = addDataset(unitCubeDataset({straightPolyline({0.1f, 0.7f, 0.5f}, {0.9f, 0.7f, 0.5f}, 9, 0.0f, 1.0f)}));
    const Picture withUpper = render();
    const auto acrossPixel = project({0.25f, 0.3f, 0.5f});
    const auto upperPixel = project({0.25f, 0.7f, 0.5f});
    ASSERT_TRUE(isBackground(alone, upperPixel));
    ASSERT_FALSE(isBackground(withUpper, upperPixel));

    scene.setStaticColor(upper, red);
    const Picture coloured = render();
    const Rgb upperColour = coloured.at(upperPixel[0], upperPixel[1]);
    EXPECT_GT(upperColour.r, 100);
    EXPECT_LT(upperColour.g, 10) << "red alone, whatever the data say";
    const Rgb mappedUpper = withUpper.at(upperPixel[0], upperPixel[1]);
    EXPECT_GT(mappedUpper.g, 60) << "the mapping gave green near the low end";
    // Below the middle of the picture lies the other dataset alone: not a pixel changes there.
    const int32_t middleRow = project({0.5f, 0.5f, 0.5f})[1];
    for (int32_t y = middleRow; y < coloured.height; ++y) {
        for (int32_t x = 0; x < coloured.width; ++x)
            ASSERT_TRUE(nearlyEqual(coloured.at(x, y), withUpper.at(x, y), 0)) << x << ", " << y;
    }
    EXPECT_TRUE(nearlyEqual(coloured.at(acrossPixel[0], acrossPixel[1]), alone.at(acrossPixel[0], acrossPixel[1]), 0))
        << "the other dataset keeps its mapped colour";
    scene.setStaticColor(upper, nullptr);
    EXPECT_EQ(largestDifference(render(), withUpper), 0);

    scene.setVisible(upper, false);
    EXPECT_EQ(largestDifference(render(), alone), 0) << "a hidden dataset is not drawn";
    scene.setVisible(upper, true);
    EXPECT_EQ(largestDifference(render(), withUpper), 0);
    scene.remove(upper);
    EXPECT_EQ(largestDifference(render(), alone), 0) << "removing restores the earlier picture";
    ASSERT_NE(scene.find(across), nullptr);
}

// Removing a dataset whose values widened the common range gives the others their own range back.
TEST_F(RenderTest, RemovingADatasetRestoresTheOthersMapping) {
    halfTransparentTubesColouredByData();
    loadScene(acrossTubes());
    const Picture alone = render();
    const DatasetId wide = addDataset(unitCubeDataset({straightPolyline({0.1f, 0.2f, 0.5f}, {0.9f, 0.2f, 0.5f}, 9, -4.0f, 6.0f)}));
    EXPECT_GT(largestDifference(render(), alone), 20) << "the across tubes' values moved within the wider range";
    scene.remove(wide);
    EXPECT_EQ(largestDifference(render(), alone), 0);
}

// Real-unit datasets at x in [0, 10] and [90, 100] are drawn at the two ends of the unit cube with
// nothing between; hiding one leaves the other where it was. A dataset whose values are all one
// number is coloured by that number's place in the common range.
TEST_F(RenderTest, RealUnitDatasetsAreDrawnAtTheirTruePlacesWithOneRangeOfValues) {
    lightFromAboveTheCamera();
    setBlackBackground();
    colourDataFromGreenToRed();
    renderSettings.staticRadius = 0.02f;
    // The union is x 0..100, y 40..60, z 50: placed, the near lines run from x 0 to 0.1 at y 0,
    // the far ones from 0.9 to 1 at y 0.2, both at z 0.
    addDataset(realUnitDataset({straightPolyline({0, 40, 50}, {10, 40, 50}, 9, 5.0f, 5.0f)}), "near.vtk");
    const DatasetId far =
        addDataset(realUnitDataset({straightPolyline({90, 60, 50}, {100, 60, 50}, 9, 0.0f, 10.0f)}), "far.vtk");
    placeCamera({0.5f, 0.1f, -1.0f});
    const Picture picture = render();
    const auto nearTube = project({0.05f, 0.0f, 0.0f});
    const auto farTube = project({0.95f, 0.2f, 0.0f});
    ASSERT_TRUE(nearTube[0] >= 0 && farTube[0] < picture.width) << "both ends in view";
    EXPECT_FALSE(isBackground(picture, nearTube));
    EXPECT_FALSE(isBackground(picture, farTube));
    for (float x : {0.2f, 0.5f, 0.8f}) {
        EXPECT_TRUE(isBackground(picture, project({x, 0.0f, 0.0f}))) << "nothing between, at x " << x;
        EXPECT_TRUE(isBackground(picture, project({x, 0.2f, 0.0f}))) << "nothing between, at x " << x;
    }
    // The near lines' value 5 lies half way through 0 .. 10: as red as green.
    const Rgb constant = picture.at(nearTube[0], nearTube[1]);
    EXPECT_GT(constant.r, 60);
    EXPECT_NEAR(constant.r, constant.g, 25) << "r " << constant.r << ", g " << constant.g;

    scene.setVisible(far, false);
    const Picture hidden = render();
    EXPECT_TRUE(isBackground(hidden, farTube));
    EXPECT_TRUE(nearlyEqual(hidden.at(nearTube[0], nearTube[1]), constant, 0)) << "the near lines stay as they were";
}
