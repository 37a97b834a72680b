// The kept composite against the full passes: a frame with nothing changed runs no pass and
// shows the same bytes; a change of any scene input draws the scene again.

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

// Clears of the k-buffer during one drawScene: zero when the kept composite was shown.
uint64_t passesRunByDrawScene() {
    return countInvocations(GL_COMPUTE_SHADER_INVOCATIONS_ARB, [] { drawScene(sceneInputs()); });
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
