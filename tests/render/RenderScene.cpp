/*
 * Turns short polylines into a scene, draws them through the renderer's passes and reads the
 * pixels back, with helpers that predict where a world point lands and which background colour a
 * row has. Context, device and shaders last for a whole suite, while the back buffer,
 * size-dependent resources and scene are renewed for each test. Settings, client size and camera
 * are shared globals: SetUp resets them, tests change them, and drawing and prediction both read
 * their current values. A test therefore has to finish its changes before it calls project or
 * expectedBackground for a picture.
 */
#include "RenderScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <epoxy/gl.h>

#include "camera/FlyCamera.h"
#include "data/RealUnitLines.h"
#include "platform/ClientArea.h"
#include "platform/OffscreenContext.h"
#include "render/FramePasses.h"
#include "render/LineGeometryUpload.h"
#include "render/OffscreenTarget.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"

namespace {

GLFWwindow* context = nullptr;

// Clamping comes first, so a value outside 0..1 gives the end byte instead of overflowing it.
// Worked value: linear 0.5 encodes to about 0.7354, which srgbByte rounds to 188.
float toSrgb(float linear) {
    linear = std::fmin(std::fmax(linear, 0.0f), 1.0f);
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

Rgb Picture::at(int32_t x, int32_t y) const {
    // Rows are packed without padding, four bytes a pixel: at width 320, pixel (2, 1) starts at
    // byte (320 + 2) * 4 = 1288. Coordinates are not checked, so they must lie inside the picture.
    const uint8_t* pixel = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Rgb{pixel[0], pixel[1], pixel[2]};
}

Polyline makePolyline(const std::vector<Point>& points, const std::vector<float>& data) {
    Polyline polyline;
    for (size_t i = 0; i < points.size(); ++i) {
        float value = i < data.size() ? data[i] : 0.0f;
        polyline.push_back(LineVertex{{points[i][0], points[i][1], points[i][2]}, value, -1.0f});
    }
    return polyline;
}

Polyline straightPolyline(Point from, Point to, int n, float dataFrom, float dataTo) {
    std::vector<Point> points;
    std::vector<float> data;
    for (int i = 0; i < n; ++i) {
        // n must be at least 2, or this divides zero by zero. With n = 5 from x 0.1 to 0.9 the
        // vertices lie at 0.1, 0.3, 0.5, 0.7 and 0.9, so the drawn part runs from 0.3 to 0.7.
        float t = static_cast<float>(i) / static_cast<float>(n - 1);
        points.push_back({from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]),
                          from[2] + t * (to[2] - from[2])});
        data.push_back(dataFrom + t * (dataTo - dataFrom));
    }
    return makePolyline(points, data);
}

int srgbByte(float linear) { return static_cast<int>(std::lround(toSrgb(linear) * 255.0f)); }

Rgb expectedBackground(int32_t y, int32_t height) {
    const RenderSettings& settings = renderSettings;
    const float gradientColor[3] = {64.0f / 255.0f, 224.0f / 255.0f, 208.0f / 255.0f};
    // The half samples the pixel's centre: with a gradient of 1, row 119 of 240 gives t = 119.5 /
    // 240, about 0.498. The mix is made in linear values and encoded afterwards; encoding first
    // would give other bytes.
    float t = settings.backgroundGradient * (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    int channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = srgbByte(settings.backgroundColor[c] + t * (gradientColor[c] - settings.backgroundColor[c]));
    return Rgb{channels[0], channels[1], channels[2]};
}

bool nearlyEqual(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

void setBlackBackground() {
    std::fill(renderSettings.backgroundColor, renderSettings.backgroundColor + 3, 0.0f);
    renderSettings.backgroundGradient = 0.0f;
}

void lightFromAboveTheCamera() {
    // The vector has unit length (0.36 + 0.64 = 1) and points the way the light travels.
    renderSettings.lightDirection[0] = 0.0f;
    renderSettings.lightDirection[1] = -0.6f;
    renderSettings.lightDirection[2] = 0.8f;
}

void colourDataFromGreenToRed() {
    renderSettings.colorMode = MappingMode::DataDependent;
    std::fill(renderSettings.minColor, renderSettings.minColor + 3, 0.0f);
    renderSettings.minColor[1] = 1.0f;
    std::fill(renderSettings.maxColor, renderSettings.maxColor + 3, 0.0f);
    renderSettings.maxColor[0] = 1.0f;
}

int largestDifference(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size())
        return 255;
    int largest = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 != 3)
            largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return largest;
}

LineDataset unitCubeDataset(const std::vector<Polyline>& polylines) {
    LineDataset dataset;
    dataset.polylines = polylines;
    preprocessLines(dataset);
    return dataset;
}

LineDataset realUnitDataset(const std::vector<Polyline>& polylines) {
    RealUnitLines lines;
    for (const ConstPolylineView polyline : polylines) {
        const size_t index = lines.startPolyline();
        for (const LineVertex& vertex : polyline)
            EXPECT_TRUE(lines.addVertex(index, vertex.position[0], vertex.position[1], vertex.position[2], vertex.data));
    }
    LineDataset dataset;
    dataset.fileName = "real.csv";
    // Fitting follows the last added vertex and precedes preprocessing, which works on the
    // polylines this call puts into the dataset.
    lines.moveFittedInto(dataset);
    preprocessLines(dataset);
    return dataset;
}

GLFWwindow* testContext() { return context; }

void RenderTest::SetUpTestSuite() {
    context = createOffscreenContext();
    if (context == nullptr)
        std::abort();
    Result created = createDeviceAndShaders(context);
    if (!created.ok()) {
        std::fputs(created.failure.c_str(), stderr);
        std::abort();
    }
}

void RenderTest::TearDownTestSuite() {
    // Shaders and device go before the context, because their GL objects can only be deleted while
    // it exists.
    releaseShaderPrograms();
    releaseDevice();
    destroyOffscreenContext(context);
    context = nullptr;
}

void RenderTest::SetUp() {
    renderSettings = RenderSettings{};
    // The client area is set before the resources are created: createRenderResources takes no size
    // and relies on these globals.
    setClientArea(320, 240);
    ASSERT_TRUE(createOffscreenBackBuffer(clientWidth, clientHeight).ok());
    ASSERT_TRUE(createRenderResources().ok());
    placeCamera({0.5f, 0.5f, -1.0f});
}

void RenderTest::TearDown() {
    releaseRenderResources();
    releaseOffscreenBackBuffer();
    scene.clear();
}

void RenderTest::resize(int32_t width, int32_t height) {
    releaseRenderResources();
    clientWidth = width;
    clientHeight = height;
    // An empty area keeps the previous back buffer, so render can still read a picture, of the old
    // size. The resources are re-created even then.
    if (width > 0 && height > 0) {
        ASSERT_TRUE(createOffscreenBackBuffer(width, height).ok());
    }
    ASSERT_TRUE(createRenderResources().ok());
}

void RenderTest::loadScene(const std::vector<Polyline>& polylines) {
    scene.clear();
    addDataset(unitCubeDataset(polylines));
}

DatasetId RenderTest::addDataset(LineDataset dataset, const std::string& path) {
    LineGeometryState geometry;
    // Geometry is built while the dataset is still whole, as the next call moves it away. The
    // scene then takes over the buffers, so nothing is released here.
    EXPECT_TRUE(createLineGeometry(geometry, dataset));
    const DatasetId id = scene.add(path, std::move(dataset), geometry);
    EXPECT_NE(id, 0u);
    return id;
}

void RenderTest::placeCamera(Point position) {
    flyCamera.position = Float4{position[0], position[1], position[2], 1.0f};
    flyCamera.yaw = 0.0f;
    flyCamera.pitch = 0.0f;
    flyCamera.update(0.0f);
}

Picture RenderTest::render() {
    renderPasses(FrameInputs{flyCamera, renderSettings, clientWidth, clientHeight, scene});
    // Also catches an error left by GL calls made before this frame, since the flag stays set
    // until it is read.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return Picture{offscreenWidth(), offscreenHeight(), readOffscreenBackBuffer()};
}

std::array<int32_t, 2> RenderTest::project(Point world) const {
    float clip[4];
    float eye[4];
    for (int row = 0; row < 4; ++row) {
        const Float4& column = flyCamera.viewTransposed[row];
        // Each stored row of the transposed matrix holds the factors of one output coordinate; the
        // point's w is 1, so column.w is added unscaled.
        eye[row] = world[0] * column.x + world[1] * column.y + world[2] * column.z + column.w;
    }
    for (int row = 0; row < 4; ++row) {
        const Float4& column = flyCamera.projectionTransposed[row];
        clip[row] = eye[0] * column.x + eye[1] * column.y + eye[2] * column.z + eye[3] * column.w;
    }
    // The point must lie in front of the camera, where clip w is positive.
    float x = clip[0] / clip[3];
    float y = clip[1] / clip[3];
    // Y is flipped because row 0 is the top: at 320 x 240, x = 0 and y = 0.5 give pixel (160, 60).
    // Nothing is clamped, so x = 1 gives 320, one past the last column.
    return {static_cast<int32_t>((x + 1.0f) * 0.5f * static_cast<float>(clientWidth)),
            static_cast<int32_t>((1.0f - y) * 0.5f * static_cast<float>(clientHeight))};
}
