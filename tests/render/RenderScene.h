#pragma once
// Shared set-up of the renderer tests: one hidden GL context with the device and shaders per
// test program, an offscreen back buffer of the test's size, scenes built from polylines, and
// the picture read back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/LineDataset.h"
#include "render/Scene.h"

using Point = std::array<float, 3>;

struct GLFWwindow;

// The hidden window whose context the test program draws with (current on the main thread).
GLFWwindow* testContext();

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // top row first

    Rgb at(int32_t x, int32_t y) const;
};

// A polyline through the points with the given data values (0 when data is shorter).
Polyline makePolyline(const std::vector<Point>& points, const std::vector<float>& data = {});

// A straight polyline of n vertices from `from` to `to`. The first and last vertex are not drawn
// (the index list skips them), so the tube covers the inner part; data run from dataFrom at the
// first vertex to dataTo at the last.
Polyline straightPolyline(Point from, Point to, int n, float dataFrom = 0.0f, float dataTo = 0.0f);

// The sRGB byte that the back buffer stores for a linear value.
int srgbByte(float linear);

// The background colour the gradient gives at pixel row y with the current settings.
Rgb expectedBackground(int32_t y, int32_t height);

// Whether two colours differ by at most tolerance in every channel.
bool nearlyEqual(Rgb a, Rgb b, int tolerance);

// The largest difference of any colour channel between two pictures (255 for pictures of two
// sizes); the back buffer's alpha is whatever the blending left.
int largestDifference(const Picture& a, const Picture& b);

// The polylines preprocessed into a dataset as an ".obj" file gives them (in the unit cube).
LineDataset unitCubeDataset(const std::vector<Polyline>& polylines);
// The polylines, in real units (positions and data values as a file in millimetres would hold
// them), fitted and preprocessed as the readers of such files do.
LineDataset realUnitDataset(const std::vector<Polyline>& polylines);

// Settings that tests combine: a black background without gradient; light from above and from
// behind the camera, which looks along +z; data-dependent colour, green at data 0 and red at 1.
void setBlackBackground();
void lightFromAboveTheCamera();
void colourDataFromGreenToRed();

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Re-creates the back buffer and the size-dependent resources at width x height, as the
    // resize path does.
    void resize(int32_t width, int32_t height);
    // Empties the test's scene and adds one dataset of the polylines (unitCubeDataset).
    void loadScene(const std::vector<Polyline>& polylines);
    // Adds dataset to the test's scene with its geometry; fails the test when it is not added.
    DatasetId addDataset(LineDataset dataset, const std::string& path = "test.obj");
    // Camera at position looking along +z (yaw 0, pitch 0).
    void placeCamera(Point position);
    // One frame of passes of the test's scene, read back; fails the test on a GL error.
    Picture render();
    // The pixel where a world point appears.
    std::array<int32_t, 2> project(Point world) const;

    // One per test; emptied in TearDown, while the context is still current.
    Scene scene;
};
