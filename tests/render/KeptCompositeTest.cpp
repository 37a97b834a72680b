// The kept composite against the full passes: a frame with nothing changed runs no pass and
// shows the same bytes; a change of any scene input draws the scene again.

#include <functional>

#include "PassCounter.h"
#include "RenderScene.h"
#include "platform/ClientArea.h"
#include "render/KeptComposite.h"
#include "render/LineGeometryUpload.h"
#include "render/OffscreenTarget.h"
#include "render/RenderSettings.h"

namespace {

FrameInputs sceneInputs() {
    return FrameInputs{flyCamera, renderSettings, clientWidth, clientHeight, currentDataset, geometryState};
}

// Clears of the k-buffer during one drawScene: zero when the kept composite was shown.
uint64_t passesRunByDrawScene() {
    return countInvocations(GL_COMPUTE_SHADER_INVOCATIONS_ARB, [] { drawScene(sceneInputs()); });
}

Picture readPicture() { return Picture{offscreenWidth(), offscreenHeight(), readOffscreenBackBuffer()}; }

}  // namespace

TEST_F(RenderTest, DrawSceneDrawsAgainExactlyWhenASceneInputChanged) {
    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9),
               straightPolyline({0.5f, 0.1f, 0.6f}, {0.5f, 0.9f, 0.6f}, 9)});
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
        {"the same data uploaded again", [] { ASSERT_TRUE(uploadDatasetGeometry(currentDataset)); }},
        {"client size", [this] { resize(200, 150); }},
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
        Picture full = render();
        EXPECT_TRUE(redrawn.rgba == full.rgba) << "the scene drawn after the change";
        EXPECT_TRUE(kept.rgba == full.rgba) << "the kept composite";
    }
}
