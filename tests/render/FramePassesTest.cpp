// Frame passes under a real GL context: background, lit tubes, transparency through the k-buffer,
// the two pass switches.

#include <algorithm>
#include <vector>

#include "RenderScene.h"
#include "render/RenderSettings.h"

namespace {

// Lies on the camera's axis, so its pixel also shows whatever passes through x = y = 0.5 at
// another depth.
const Point centre = {0.5f, 0.5f, 0.5f};

void setTubeColor(float r, float g, float b) {
    renderSettings.tubeColor[0] = r;
    renderSettings.tubeColor[1] = g;
    renderSettings.tubeColor[2] = b;
}

Polyline horizontalTube(float y, float z) { return straightPolyline({0.1f, y, z}, {0.9f, y, z}, 9); }

Polyline verticalTube(float x, float z) { return straightPolyline({x, 0.1f, z}, {x, 0.9f, z}, 9); }

// Every pixel the background would show at its row.
int countBackgroundPixels(const Picture& picture) {
    // A tube pixel within 1 of its row's background is counted too, so callers that expect tubes
    // leave a wide margin instead of an exact number.
    int count = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        Rgb expected = expectedBackground(y, picture.height);
        for (int32_t x = 0; x < picture.width; ++x)
            count += nearlyEqual(picture.at(x, y), expected, 1) ? 1 : 0;
    }
    return count;
}

}  // namespace

// The corners are probed because the tube, at mid-height, does not reach them. The helper's own
// colours are then held against fixed numbers, so picture and helper cannot agree on a wrong
// gradient.
TEST_F(RenderTest, BackgroundRunsFromBackgroundColorAtTheTopToTheGradientAtTheBottom) {
    renderSettings.backgroundColor[0] = 0.2f;
    renderSettings.backgroundColor[1] = 0.1f;
    renderSettings.backgroundColor[2] = 0.6f;
    renderSettings.backgroundGradient = 1.0f;
    loadScene({horizontalTube(0.5f, 0.5f)});
    Picture picture = render();

    Rgb top = expectedBackground(0, picture.height);
    Rgb bottom = expectedBackground(picture.height - 1, picture.height);
    EXPECT_TRUE(nearlyEqual(picture.at(0, 0), top, 1));
    EXPECT_TRUE(nearlyEqual(picture.at(picture.width - 1, 0), top, 1));
    EXPECT_TRUE(nearlyEqual(picture.at(0, picture.height - 1), bottom, 1));
    EXPECT_TRUE(nearlyEqual(picture.at(picture.width - 1, picture.height - 1), bottom, 1));
    // Near the gradient colour (64, 224, 208) at the bottom, near (0.2, 0.1, 0.6) at the top.
    EXPECT_GT(bottom.g, 230);
    // The framebuffer is sRGB: a linear 0.1 shows as about 89, not 26, and the 224 of the gradient
    // as about 241.
    EXPECT_LT(top.g, 100);
}

TEST_F(RenderTest, AStaticColourTubeShowsInItsColourLitFromTheLightSide) {
    setBlackBackground();
    setTubeColor(0.8f, 0.1f, 0.1f);
    lightFromAboveTheCamera();
    renderSettings.staticAlpha = 1.0f;
    renderSettings.staticRadius = 0.04f;
    loadScene({horizontalTube(0.5f, 0.5f)});
    // Rows count downwards from the top, so y - 4 below is the upper side of the tube, 4 of its
    // roughly 6 pixels away from the axis.
    auto [x, y] = project(centre);
    Picture lit = render();
    Rgb middle = lit.at(x, y);
    EXPECT_GT(middle.r, 120);
    EXPECT_LT(middle.g, middle.r / 2);
    EXPECT_LT(middle.b, middle.r / 2);
    // The light comes from above (it travels along -y): the upper side of the tube is brighter.
    EXPECT_GT(lit.at(x, y - 4).r, lit.at(x, y + 4).r + 20);
    // Nothing beyond the tube's silhouette (radius 0.04 at distance 1.5 is about 6 pixels).
    EXPECT_TRUE(nearlyEqual(lit.at(x, y - 12), Rgb{0, 0, 0}, 0));

    // With the light at zero the ambient part is what remains, so the drop of more than 60 shows
    // that the light, not the ambient term, made the middle bright.
    renderSettings.lightIntensity = 0.0f;
    Picture ambientOnly = render();
    EXPECT_LT(ambientOnly.at(x, y).r, middle.r - 60);
}

TEST_F(RenderTest, OverlappingTubesShowThroughEachOtherWithTheNearerOneOnTop) {
    setBlackBackground();
    lightFromAboveTheCamera();
    renderSettings.staticRadius = 0.03f;
    struct Case {
        float redDepth;
        float greenDepth;
    };
    // Red is loaded first in both cases while the depths swap, so a picture decided by drawing
    // order instead of depth would fail one of them.
    for (Case depths : {Case{0.4f, 0.7f}, Case{0.7f, 0.4f}}) {
        // The red tube runs across, the green one upwards; they cross in front of the camera.
        Polyline red = horizontalTube(0.5f, depths.redDepth);
        Polyline green = verticalTube(0.5f, depths.greenDepth);
        colourDataFromGreenToRed();
        // The data must be set before loadScene takes the polylines. The green tube keeps the data
        // straightPolyline gave it.
        for (LineVertex& vertex : red)
            vertex.data = 1.0f;
        loadScene({red, green});
        // Both tubes pass through x = y = 0.5 on the camera's axis, so this one pixel hits the
        // crossing for either pair of depths.
        auto [x, y] = project(centre);
        Rgb crossing = render().at(x, y);
        EXPECT_GT(crossing.r, 60) << "red at depth " << depths.redDepth;
        EXPECT_GT(crossing.g, 60) << "red at depth " << depths.redDepth;
        if (depths.redDepth < depths.greenDepth)
            EXPECT_GT(crossing.r, crossing.g + 20);
        else
            EXPECT_GT(crossing.g, crossing.r + 20);
    }
}

TEST_F(RenderTest, ThePictureDoesNotDependOnTheOrderOfThePolylines) {
    renderSettings.staticRadius = 0.05f;
    renderSettings.colorMode = MappingMode::DataDependent;
    std::vector<Polyline> tubes;
    for (int i = 0; i < 5; ++i) {
        // Tube i runs from height 0.3 + 0.1i to 0.7 - 0.1i, so all five meet at height 0.5 in the
        // middle, at depths 0.2, 0.35, 0.5, 0.65 and 0.8. Different data values give the layers
        // different colours, which makes a wrong order visible.
        float depth = 0.2f + 0.15f * static_cast<float>(i);
        float value = static_cast<float>(i) / 4.0f;
        tubes.push_back(straightPolyline({0.1f, 0.3f + 0.1f * i, depth}, {0.9f, 0.7f - 0.1f * i, depth}, 7, value, value));
    }
    std::vector<Polyline> reversed(tubes.rbegin(), tubes.rend());
    std::vector<Polyline> rotated = tubes;
    // Draws the tubes as 2, 3, 4, 0, 1, which is sorted neither from front to back nor from back
    // to front.
    std::rotate(rotated.begin(), rotated.begin() + 2, rotated.end());
    loadScene(tubes);
    Picture forward = render();
    loadScene(reversed);
    Picture backward = render();
    loadScene(rotated);
    Picture rotatedPicture = render();

    EXPECT_LE(largestDifference(forward, backward), 1);
    EXPECT_LE(largestDifference(forward, rotatedPicture), 1);
    EXPECT_LT(countBackgroundPixels(forward), forward.width * forward.height - 2000) << "the tubes cover the middle";

    // Without the k-buffer the blending order shows.
    renderSettings.resolveEnabled = false;
    // The rotated scene is still loaded here. The large difference proves that these tubes do
    // depend on the order when nothing sorts them, so the agreement above is the work of the
    // k-buffer.
    Picture unsortedRotated = render();
    loadScene(tubes);
    EXPECT_GT(largestDifference(unsortedRotated, render()), 10);
}

TEST_F(RenderTest, WithoutTheMainPassOnlyTheBackgroundShows) {
    loadScene({horizontalTube(0.5f, 0.5f), verticalTube(0.5f, 0.6f)});
    renderSettings.staticRadius = 0.05f;
    EXPECT_LT(countBackgroundPixels(render()), 320 * 240 - 1000);
    // The scene stays loaded and the frame before has filled the k-buffer, so tubes left over from
    // that frame would show up in this count.
    renderSettings.mainPassEnabled = false;
    EXPECT_EQ(countBackgroundPixels(render()), 320 * 240);
}

TEST_F(RenderTest, WithoutTheResolveTheTubeOutputAloneShowsTheTubes) {
    renderSettings.staticRadius = 0.04f;
    loadScene({horizontalTube(0.5f, 0.5f)});
    auto [x, y] = project(centre);
    Picture composed = render();
    renderSettings.resolveEnabled = false;
    Picture unsorted = render();
    // Makes sure a tube is there at all, since two empty pictures would also pass the comparison
    // below.
    EXPECT_FALSE(nearlyEqual(unsorted.at(x, y), expectedBackground(y, unsorted.height), 30));
    // One layer gives the same colour either way: the composite replaces the tube pass's own
    // output instead of adding to it.
    EXPECT_LE(largestDifference(composed, unsorted), 2);
}

TEST_F(RenderTest, BillboardShadingOffLightsTheTubeAsAFlatBand) {
    setBlackBackground();
    lightFromAboveTheCamera();
    renderSettings.staticAlpha = 1.0f;
    renderSettings.staticRadius = 0.04f;
    loadScene({horizontalTube(0.5f, 0.5f)});
    auto [x, y] = project(centre);
    Picture round = render();
    renderSettings.billboardShading = false;
    Picture flat = render();
    // The same two pixels tell the modes apart: round shading follows the light from above, while
    // the flat band has one brightness across its width.
    EXPECT_GT(round.at(x, y - 4).b, round.at(x, y + 4).b + 20);
    EXPECT_TRUE(nearlyEqual(flat.at(x, y - 4), flat.at(x, y + 4), 3));
    EXPECT_TRUE(nearlyEqual(flat.at(x, y - 12), Rgb{0, 0, 0}, 0)) << "still the tube's outline";
}

// At a right-angled joint, clipped pieces cover each pixel once; whole capsules overlap there, so
// the transparent joint shows two layers.
TEST_F(RenderTest, BillboardClippingJoinsNeighbouringPiecesWithoutOverlap) {
    setBlackBackground();
    lightFromAboveTheCamera();
    // Flat shading keeps the brightness even across the tube, so a brighter joint means a second
    // layer and not another angle to the light.
    renderSettings.billboardShading = false;
    renderSettings.staticRadius = 0.03f;
    Point joint = {0.5f, 0.5f, 0.5f};
    loadScene({makePolyline({{0.1f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.5f}, joint, {0.5f, 0.7f, 0.5f}, {0.5f, 0.9f, 0.5f}})});
    auto [jointX, jointY] = project(joint);
    // Halfway between the vertices at x = 0.3 and 0.5. Their round ends reach 0.03, to 0.33 and
    // 0.47, so one layer lies here even without clipping.
    auto [straightX, straightY] = project({0.4f, 0.5f, 0.5f});
    Picture clipped = render();
    renderSettings.billboardClipping = false;
    Picture overlapping = render();
    EXPECT_TRUE(nearlyEqual(clipped.at(jointX, jointY), clipped.at(straightX, straightY), 2));
    EXPECT_GT(overlapping.at(jointX, jointY).b, overlapping.at(straightX, straightY).b + 15);
    EXPECT_TRUE(nearlyEqual(overlapping.at(straightX, straightY), clipped.at(straightX, straightY), 2));
}

// A tube far thinner than a pixel still shows as an unbroken, fainter line.
TEST_F(RenderTest, ATubeThinnerThanAPixelShowsAsAContinuousFaintLine) {
    setBlackBackground();
    lightFromAboveTheCamera();
    renderSettings.staticAlpha = 1.0f;
    // By the scale above, where 0.04 is about 6 pixels, this radius is about 0.075 pixels.
    renderSettings.staticRadius = 0.0005f;
    // The slight slope makes the line cross several pixel rows, where a line this thin would break
    // up first.
    loadScene({straightPolyline({0.1f, 0.52f, 0.5f}, {0.9f, 0.48f, 0.5f}, 9)});
    Picture picture = render();
    // The range stays clear of the tube's ends. At x = 0.25 the line is at height 0.5125, about 2
    // pixels off the middle row, well within the 6 rows searched on either side.
    auto [fromX, fromY] = project({0.25f, 0.5f, 0.5f});
    auto [toX, toY] = project({0.75f, 0.5f, 0.5f});
    int brightest = 0;
    for (int32_t x = std::min(fromX, toX); x <= std::max(fromX, toX); ++x) {
        int columnBrightest = 0;
        for (int32_t y = fromY - 6; y <= fromY + 6; ++y)
            columnBrightest = std::max(columnBrightest, picture.at(x, y).b);
        // Checked per column, so a single gap fails even if the rest of the line is bright.
        EXPECT_GT(columnBrightest, 4) << "column " << x;
        brightest = std::max(brightest, columnBrightest);
    }
    EXPECT_LT(brightest, 200) << "fainter than an opaque tube";
}
