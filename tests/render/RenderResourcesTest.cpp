// Size-dependent resources: resize, an empty client area, k-buffers larger than the device's
// largest shader-storage block, sizes that are not multiples of the clear group, layer
// counts outside 1..16; a resource the GL refuses.

#include <limits>
#include <vector>

#include <epoxy/gl.h>

#include "RenderScene.h"
#include "platform/ClientArea.h"
#include "render/OffscreenTarget.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"
#include "render/RendererState.h"

namespace {

// Twelve tubes across the middle row at increasing depth, all covering the pixels of the middle
// row: the nearest eight red, the farthest four green.
std::vector<Polyline> stackedTubes() {
    std::vector<Polyline> tubes;
    for (int i = 0; i < 12; ++i) {
        float depth = 0.1f + 0.07f * static_cast<float>(i);
        float value = i < 8 ? 1.0f : 0.0f;
        tubes.push_back(straightPolyline({0.1f, 0.5f, depth}, {0.9f, 0.5f, depth}, 5, value, value));
    }
    return tubes;
}

void useStackSettings() {
    setBlackBackground();
    lightFromAboveTheCamera();
    colourDataFromGreenToRed();
    renderSettings.staticAlpha = 0.25f;
    renderSettings.staticRadius = 0.02f;
}

bool samePicture(const Picture& a, const Picture& b) { return a.rgba == b.rgba; }

}  // namespace

TEST_F(RenderTest, AResizeRebuildsTheKBufferAndTheViewport) {
    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9)});
    EXPECT_EQ(renderer.kBufferSize, 320 * 240 * 128);
    resize(800, 600);
    EXPECT_EQ(renderer.kBufferSize, 800 * 600 * 128);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(scissor[2], 800);
    EXPECT_EQ(scissor[3], 600);

    Picture picture = render();
    ASSERT_EQ(picture.width, 800);
    auto [x, y] = project({0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(nearlyEqual(picture.at(x, y), expectedBackground(y, 600), 20)) << "the tube in the middle";
    EXPECT_TRUE(nearlyEqual(picture.at(799, 599), expectedBackground(599, 600), 1));
    EXPECT_TRUE(nearlyEqual(picture.at(0, 0), expectedBackground(0, 600), 1));
}

TEST_F(RenderTest, AnEmptyClientAreaHasNoKBufferAndTheNextValidSizeRebuildsIt) {
    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9)});
    resize(0, 0);
    EXPECT_EQ(renderer.kBuffer, 0u);
    EXPECT_EQ(renderer.depthTexture, 0u);
    render();  // no GL error, no exit
    resize(640, 0);
    EXPECT_EQ(renderer.kBuffer, 0u);
    render();
    resize(320, 240);
    EXPECT_NE(renderer.kBuffer, 0u);
    EXPECT_EQ(renderer.kBufferSize, 320 * 240 * 128);
    Picture picture = render();
    auto [x, y] = project({0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(nearlyEqual(picture.at(x, y), expectedBackground(y, 240), 20));
}

// At these sizes the k-buffer (253 MiB and 450 MiB) is larger than llvmpipe's largest
// shader-storage block (128 MiB); the middle row's layers 8 to 11 lie beyond that limit.
TEST_F(RenderTest, WindowSizedKBuffersBeyondTheBlockLimitKeepAllSixteenLayers) {
    GLint blockLimit = 0;
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &blockLimit);
    for (auto [width, height] : {std::array<int32_t, 2>{1920, 1080}, std::array<int32_t, 2>{2560, 1440}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        resize(width, height);
        useStackSettings();
        loadScene(stackedTubes());
        EXPECT_GT(renderer.kBufferSize, static_cast<GLsizeiptr>(blockLimit));
        auto [x, y] = project({0.5f, 0.5f, 0.5f});

        renderSettings.layerCount = 8;
        Rgb nearestEight = render().at(x, y);
        renderSettings.layerCount = 16;
        Rgb allTwelve = render().at(x, y);
        EXPECT_GT(nearestEight.r, 100);
        EXPECT_LE(nearestEight.g, 2) << "the green tubes lie behind the eighth layer";
        EXPECT_GT(allTwelve.g, 15) << "the green tubes show through with 16 layers";
    }
}

TEST_F(RenderTest, LayerCountsOutsideOneToSixteenUseTheNearestValidCount) {
    useStackSettings();
    loadScene(stackedTubes());
    struct Case {
        int32_t typed;
        int32_t used;
    };
    for (Case layers : {Case{100, 16}, Case{17, 16}, Case{0, 1}, Case{-5, 1}}) {
        SCOPED_TRACE(layers.typed);
        renderSettings.layerCount = layers.used;
        Picture expected = render();
        renderSettings.layerCount = layers.typed;
        EXPECT_TRUE(samePicture(render(), expected));
    }
}

// The clear dispatch covers whole 8 x 8 groups; the rest of a size that is not a multiple of 8,
// and a window smaller than one group, must be cleared as well, or last frame's fragments
// would stay in the k-buffer.
TEST_F(RenderTest, TheKBufferClearCoversSizesThatAreNotMultiplesOfEight) {
    for (auto [width, height] : {std::array<int32_t, 2>{83, 45}, std::array<int32_t, 2>{5, 3}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        resize(width, height);
        renderSettings = RenderSettings{};
        setBlackBackground();
        lightFromAboveTheCamera();
        renderSettings.staticRadius = 0.5f;
        renderSettings.staticAlpha = 1.0f;
        // A tube so thick and close that it fills the picture.
        placeCamera({0.5f, 0.5f, 0.3f});
        loadScene({straightPolyline({0.0f, 0.5f, 0.9f}, {1.0f, 0.5f, 0.9f}, 5)});
        Picture covered = render();
        ASSERT_GT(covered.at(width - 1, height - 1).r + covered.at(width - 1, height - 1).b, 0);
        renderSettings.mainPassEnabled = false;
        Picture cleared = render();
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                ASSERT_TRUE(nearlyEqual(cleared.at(x, y), Rgb{0, 0, 0}, 0)) << x << ", " << y;
        }
    }
}

// A resource the GL refuses is reported to the caller with its message and the GL error; the
// renderer is left to the usual release and the next creation at a valid size works.
TEST_F(RenderTest, AResourceTheGlRefusesIsReportedAndTheNextCreationSucceeds) {
    GLint largestTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    releaseRenderResources();
    clientWidth = largestTexture + 1;
    clientHeight = 1;
    Result result = createRenderResources();
    EXPECT_EQ(result.failure, "Failed to create depth/stencil texture\nGL error 0x0501\n");

    renderSettings.staticRadius = 0.03f;
    loadScene({straightPolyline({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, 9)});
    resize(320, 240);
    Picture picture = render();
    auto [x, y] = project({0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(nearlyEqual(picture.at(x, y), expectedBackground(y, 240), 20));
}

// The resize path from 320 x 240 (k-buffer of exactly 9 830 400 bytes) under a limit that stands
// in for the device's memory: a k-buffer with room is kept, a larger size grows it by a quarter,
// or to the exact size when the quarter is refused; a refused size keeps everything as it was.
// Every size that is taken draws the picture of resources made for it alone.
TEST_F(RenderTest, TheResizePathKeepsGrowsOrRefusesTheKBuffer) {
    const int64_t unlimited = std::numeric_limits<int64_t>::max();
    const GLsizeiptr startBytes = 320 * 240 * 128;
    struct Case {
        const char* name;
        int32_t width, height;
        int64_t limit;
        bool taken;
        GLsizeiptr bytes;
    };
    const Case cases[] = {
        {"smaller size keeps the k-buffer", 200, 150, unlimited, true, startBytes},
        {"larger size grows with headroom", 640, 480, unlimited, true, 640 * 480 * 160},
        {"headroom refused: exact size", 640, 480, 640 * 480 * 128, true, 640 * 480 * 128},
        {"exact size refused: all stays", 640, 480, 640 * 480 * 128 - 1, false, startBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resize(320, 240);
        useStackSettings();
        loadScene(stackedTubes());
        kBufferByteLimit = c.limit;
        Result result = resizeRenderResources(c.width, c.height);
        kBufferByteLimit = unlimited;
        EXPECT_EQ(result.ok(), c.taken);
        if (c.taken) {
            setClientArea(c.width, c.height);
            ASSERT_TRUE(createOffscreenBackBuffer(c.width, c.height).ok());
        } else {
            EXPECT_EQ(result.failure, "Failed to create buffer\nGL error 0x0505\n");
        }
        EXPECT_EQ(renderer.kBufferSize, c.bytes);
        GLint64 storedBytes = 0;
        glGetNamedBufferParameteri64v(renderer.kBuffer, GL_BUFFER_SIZE, &storedBytes);
        EXPECT_EQ(storedBytes, c.bytes);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], clientWidth);
        EXPECT_EQ(viewport[3], clientHeight);

        Picture afterResizePath = render();
        resize(clientWidth, clientHeight);
        EXPECT_TRUE(samePicture(afterResizePath, render()));
    }
}
