// The kept composite against the full passes: a frame with nothing changed runs no pass and
// shows the same bytes; a change of any scene input draws the scene again.

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "PassCounter.h"
#include "RenderScene.h"
#include "platform/ClientArea.h"
#include "render/KeptComposite.h"
#include "render/LineGeometryUpload.h"
#include "render/OffscreenTarget.h"
#include "render/RenderSettings.h"

namespace {

// The scene that drawScene is given: the test's own unless a case points elsewhere.
const Scene* drawnScene = nullptr;

FrameInputs sceneInputs() { return FrameInputs{flyCamera, renderSettings, clientWidth, clientHeight, *drawnScene}; }

// Clears of the k-buffer during one drawScene (each part at most largestStep indices, 0: as the
// budget allows): zero when the kept composite was shown or a refinement step continued.
uint64_t passesRunByDrawScene(uint64_t largestStep = 0) {
    return countInvocations(GL_COMPUTE_SHADER_INVOCATIONS_ARB, [=] { drawScene(sceneInputs(), largestStep); });
}

Picture readPicture() { return Picture{offscreenWidth(), offscreenHeight(), readOffscreenBackBuffer()}; }

// The full passes of the drawn scene, without the kept composite.
Picture fullPicture() {
    renderPasses(sceneInputs());
    return readPicture();
}

}  // namespace

TEST_F(RenderTest, DrawSceneDrawsAgainExactlyWhenASceneInputChanged) {
    renderSettings.staticRadius = 0.03f;
    const std::vector<Polyline> tubes = {straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9),
                                         straightPolyline({0.5f, 0.1f, 0.6f}, {0.5f, 0.9f, 0.6f}, 9)};
    loadScene(tubes);
    drawnScene = &scene;
    const DatasetId first = scene.datasets().front()->id;
    DatasetId added = 0;
    const float red[3] = {1.0f, 0.0f, 0.0f};
    // Scenes of the same datasets as the test's: another object, and one made in the place of a
    // scene that ended, which may get its address.
    Scene other;
    std::optional<Scene> replaced;
    const auto fill = [&tubes](Scene& target) {
        LineDataset dataset = unitCubeDataset(tubes);
        LineGeometryState geometry;
        ASSERT_TRUE(createLineGeometry(geometry, dataset));
        ASSERT_NE(target.add("test.obj", std::move(dataset), geometry), 0u);
    };
    struct Change {
        const char* input;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"camera moved", [this] { placeCamera({0.52f, 0.5f, -1.0f}); }},
        {"background colour", [] { renderSettings.backgroundColor[1] = 0.4f; }},
        {"background gradient", [] { renderSettings.backgroundGradient = 0.9f; }},
        {"tube colour", [] { renderSettings.tubeColor[0] = 0.9f; }},
        {"tube pass switched off", [] { renderSettings.mainPassEnabled = false; }},
        {"resolve switched off", [] { renderSettings.resolveEnabled = false; }},
        {"layer count", [] { renderSettings.layerCount = 1; }},
        {"client size", [this] { resize(200, 150); }},
        {"tube pass and resolve on again", [] {
             renderSettings.mainPassEnabled = true;
             renderSettings.resolveEnabled = true;
         }},
        {"a dataset added", [&] { added = addDataset(unitCubeDataset({straightPolyline({0.1f, 0.3f, 0.5f}, {0.9f, 0.3f, 0.5f}, 9)})); }},
        {"a dataset removed", [&] { scene.remove(added); }},
        {"a dataset hidden", [&] { scene.setVisible(first, false); }},
        {"a dataset shown again", [&] { scene.setVisible(first, true); }},
        {"a dataset in a colour of its own", [&] { scene.setStaticColor(first, red); }},
        {"a dataset coloured by the mapping again", [&] { scene.setStaticColor(first, nullptr); }},
        {"the same data loaded again", [&] { loadScene(tubes); }},
        {"another scene of the same data", [&] {
             fill(other);
             drawnScene = &other;
         }},
        {"a new scene in the place of one that ended", [&] {
             replaced.emplace();
             fill(*replaced);
             drawnScene = &*replaced;
             passesRunByDrawScene();
             replaced.reset();
             replaced.emplace();
             fill(*replaced);
             drawnScene = &*replaced;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.input);
        passesRunByDrawScene();
        ASSERT_EQ(passesRunByDrawScene(), 0u) << "nothing changed since the last frame";
        change.apply();
        EXPECT_GT(passesRunByDrawScene(), 0u);
        Picture redrawn = readPicture();
        EXPECT_EQ(passesRunByDrawScene(), 0u);
        Picture kept = readPicture();
        Picture full = fullPicture();
        EXPECT_TRUE(redrawn.rgba == full.rgba) << "the scene drawn after the change";
        EXPECT_TRUE(kept.rgba == full.rgba) << "the kept composite";
    }
    replaced.reset();
    other.clear();
}

namespace {

// Smooth random curves through the unit cube, each of vertexCount vertices: a fixed seed, so that
// every run draws the same tangle of crossing tubes.
std::vector<Polyline> tangledCurves(int curveCount, int vertexCount) {
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    std::vector<Polyline> curves;
    for (int curve = 0; curve < curveCount; ++curve) {
        Point at = {0.1f + 0.8f * next(), 0.1f + 0.8f * next(), 0.1f + 0.8f * next()};
        Point heading = {next() - 0.5f, next() - 0.5f, next() - 0.5f};
        std::vector<Point> points;
        std::vector<float> data;
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            for (int axis = 0; axis < 3; ++axis) {
                heading[axis] = 0.9f * heading[axis] + 0.1f * (next() - 0.5f);
                at[axis] = std::min(0.95f, std::max(0.05f, at[axis] + 0.01f * heading[axis]));
            }
            points.push_back(at);
            data.push_back(next());
        }
        curves.push_back(makePolyline(points, data));
    }
    return curves;
}

// drawScene until the kept composite holds the whole order; the number of frames it took.
int refineToTheEnd(uint64_t largestStep) {
    int frames = 0;
    do {
        drawScene(sceneInputs(), largestStep);
        ++frames;
    } while (drawnSceneFraction() < 1.0 && frames < 100000);
    return frames;
}

}  // namespace

// The k-buffer keeps the nearest fragments of each pixel whatever order they come in, so a scene
// drawn in many small steps, each adding to the k-buffer of the last, ends as one full draw,
// byte for byte: with every layer used and with the layers overflowing.
TEST_F(RenderTest, RefinementInSmallStepsEndsWithTheFullPictureByteForByte) {
    renderSettings.staticRadius = 0.004f;
    renderSettings.colorMode = MappingMode::DataDependent;
    loadScene(tangledCurves(1000, 100));
    drawnScene = &scene;
    ASSERT_GE(scene.datasets().front()->geometry.indexCount, 90000u);
    for (const int32_t layers : {8, 2}) {
        SCOPED_TRACE(layers);
        renderSettings.layerCount = layers;
        const Picture full = fullPicture();
        placeCamera({0.5f, 0.5f, -0.9f});  // starts the refinement again, from a k-buffer of elsewhere
        drawScene(sceneInputs(), 1500);
        placeCamera({0.5f, 0.5f, -1.0f});
        drawScene(sceneInputs(), 1500);
        EXPECT_LT(drawnSceneFraction(), 0.05);
        const Picture firstStep = readPicture();
        EXPECT_GT(largestDifference(firstStep, full), 0) << "a part is drawn, not the whole";
        EXPECT_GT(refineToTheEnd(1500), 50);
        EXPECT_TRUE(readPicture().rgba == full.rgba) << "the refined picture";
        EXPECT_EQ(passesRunByDrawScene(), 0u) << "once all is drawn the kept composite is shown";
        EXPECT_TRUE(readPicture().rgba == full.rgba) << "the kept composite";
    }
}

// A refinement step adds to the k-buffer only as its own last step left it: a camera move starts
// from the first part again, and so do the passes of anything else drawn in between (a picture's
// tile), which clear the k-buffer.
TEST_F(RenderTest, RefinementStartsAgainWhenTheSceneOrTheKBufferChanged) {
    renderSettings.staticRadius = 0.004f;
    loadScene(tangledCurves(200, 100));
    drawnScene = &scene;
    const Picture full = fullPicture();
    const auto threeSteps = [] {
        for (int step = 0; step < 3; ++step)
            drawScene(sceneInputs(), 1000);
    };
    threeSteps();
    const double afterThree = drawnSceneFraction();
    EXPECT_GT(afterThree, 0.1);
    EXPECT_EQ(passesRunByDrawScene(1000), 0u) << "a continuing step does not clear the k-buffer";

    placeCamera({0.5f, 0.5f, -1.1f});
    EXPECT_GT(passesRunByDrawScene(1000), 0u) << "a moved camera clears it";
    EXPECT_LT(drawnSceneFraction(), afterThree);
    placeCamera({0.5f, 0.5f, -1.0f});
    threeSteps();
    renderPasses(sceneInputs());
    drawScene(sceneInputs(), 1000);
    EXPECT_LT(drawnSceneFraction(), afterThree) << "after other passes it starts again";
    refineToTheEnd(1000);
    EXPECT_TRUE(readPicture().rgba == full.rgba);
}
