/*
 * Checks the geometry behind pictures rendered in pieces and behind preset camera poses. The tile
 * tests narrow a camera's projection to one rectangle and compare pixel positions with the whole
 * picture, then check how a picture is split into equal tiles. The pose tests orbit a camera
 * around a vertical axis and turn it to the six axis directions. In both, update has to run after
 * the pose is set, because forward is derived there.
 */
#include "camera/PictureTiles.h"
#include "camera/Turntable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/ClientArea.h"

namespace {

// A view-space point through a projection (row-vector convention, transposed storage) to pixel
// coordinates of a width x height picture: x from the left edge, y from the top edge.
void projectToPixel(const Float4 (&projection)[4], const Float4& point, int32_t width, int32_t height,
                    double& pixelX, double& pixelY) {
    // Sums in double so that rounding here stays far below the 1e-3 pixel the tile test allows.
    auto row = [&point](const Float4& r) {
        return double(r.x) * point.x + double(r.y) * point.y + double(r.z) * point.z + double(r.w) * point.w;
    };
    const double w = row(projection[3]);
    // Maps -1..1 to 0..width; y is flipped because projection y points up while pixel rows count
    // down. A projected x of 0 in a picture 2000 wide is pixel 1000.
    pixelX = (row(projection[0]) / w + 1.0) * 0.5 * width;
    pixelY = (1.0 - row(projection[1]) / w) * 0.5 * height;
}

FlyCamera updatedCamera(int32_t width, int32_t height) {
    // The size must be set before update, which takes the projection's aspect from it.
    setClientArea(width, height);
    FlyCamera camera;
    camera.update(0.0f);
    return camera;
}

TEST(PictureTiles, EveryPointLandsOnTheSamePixelOfItsTileAsOfThePicture) {
    const int32_t width = 2000, height = 1500;
    const FlyCamera camera = updatedCamera(width, height);
    // Besides regular tiles there is a narrow, tall one, whose aspect differs from the picture's,
    // and one equal to the whole picture, which must change nothing.
    const PictureTile tiles[] = {{0, 0, 512, 512}, {1536, 1024, 512, 512}, {700, 300, 96, 1200}, {0, 0, 2000, 1500}};
    const Float4 points[] = {{0.1f, 0.2f, 1.0f, 1.0f}, {-0.3f, -0.25f, 0.7f, 1.0f}, {0.6f, -0.4f, 2.5f, 1.0f}};
    for (const PictureTile& tile : tiles) {
        Float4 narrowed[4];
        // narrowProjectionToTile works in place, so each tile starts from the picture's own
        // projection instead of one already narrowed.
        std::copy(std::begin(camera.projectionTransposed), std::end(camera.projectionTransposed), narrowed);
        narrowProjectionToTile(narrowed, tile, width, height);
        for (const Float4& point : points) {
            double pictureX, pictureY, tileX, tileY;
            projectToPixel(camera.projectionTransposed, point, width, height, pictureX, pictureY);
            // Points outside the tile are compared too. The first point falls on picture pixel
            // (870.1, 490.2), so for the tile at (1536, 1024) it must come out at (-665.9,
            // -533.8).
            projectToPixel(narrowed, point, tile.width, tile.height, tileX, tileY);
            EXPECT_NEAR(tileX, pictureX - tile.left, 1e-3) << tile.left << "," << tile.top;
            EXPECT_NEAR(tileY, pictureY - tile.top, 1e-3) << tile.left << "," << tile.top;
        }
        // Depth and w are the picture's, so the tube pass's depths match across tiles.
        for (int row = 2; row < 4; ++row) {
            EXPECT_EQ(narrowed[row].z, camera.projectionTransposed[row].z);
            EXPECT_EQ(narrowed[row].w, camera.projectionTransposed[row].w);
        }
    }
}

TEST(PictureTiles, TilesCoverThePictureOnceAndReachBeyondOnlyAtTheLastColumnAndRow) {
    const auto tiles = splitIntoTiles(1000, 600, 512, 256);
    // 1000 pixels need two columns of 512 and 600 pixels need three rows of 256.
    ASSERT_EQ(tiles.size(), 2u * 3u);
    int coveredPixels = 0;
    for (const PictureTile& tile : tiles) {
        EXPECT_EQ(tile.width, 512);
        EXPECT_EQ(tile.height, 256);
        // Counts only the part of a tile inside the picture: columns of 512 and 488 pixels, rows
        // of 256, 256 and 88, which add up to 1000 x 600.
        coveredPixels += (std::min(tile.left + tile.width, 1000) - tile.left) *
                         (std::min(tile.top + tile.height, 600) - tile.top);
    }
    EXPECT_EQ(coveredPixels, 1000 * 600);
    // Tiles run row by row: the second is to the right of the first, the third begins the next
    // row.
    EXPECT_EQ(tiles[1].left, 512);
    EXPECT_EQ(tiles[2].top, 256);
    // An exact fit must not add an empty column or row.
    EXPECT_EQ(splitIntoTiles(512, 256, 512, 256).size(), 1u);
}

TEST(Turntable, OrbitsTheCentreOnceKeepingDistanceElevationAndWhatTheCameraLooksAt) {
    FlyCamera start;
    // The eye is 1.5 in front of the axis in z and level with it in x, and yaw 0 looks along +z,
    // straight at the axis.
    start.position = {0.5f, 0.8f, -1.0f, 1.0f};
    start.yaw = 0.0f;
    start.pitch = -0.3f;
    const float centre[3] = {0.5f, 0.5f, 0.5f};
    const int32_t frameCount = 8;
    // Each frame adds 45 degrees. At frame 2 the camera looks along +x, so it has to stand at x =
    // -1, z = 0.5. The range includes frameCount itself, where yaw is a full 2 pi and not wrapped
    // to 0.
    for (int32_t frame = 0; frame <= frameCount; ++frame) {
        FlyCamera pose = turntablePose(start, centre, frame, frameCount);
        pose.update(0.0f);
        const double angle = 2.0 * 3.14159265358979 * frame / frameCount;
        EXPECT_NEAR(pose.yaw, angle, 1e-5);
        EXPECT_EQ(pose.pitch, start.pitch);
        EXPECT_EQ(pose.position.y, start.position.y);
        EXPECT_NEAR(std::hypot(pose.position.x - centre[0], pose.position.z - centre[2]), 1.5, 1e-5);
        // The camera sits on the opposite side of the axis from where it looks, as at the start.
        const double towardsAxisX = centre[0] - pose.position.x, towardsAxisZ = centre[2] - pose.position.z;
        // The cross product in the ground plane is zero when the view and the direction to the
        // axis are parallel. That also holds when looking directly away, which the positive dot
        // product rules out.
        EXPECT_NEAR(towardsAxisX * pose.forward.z - towardsAxisZ * pose.forward.x, 0.0, 1e-5) << frame;
        EXPECT_GT(towardsAxisX * pose.forward.x + towardsAxisZ * pose.forward.z, 0.0) << frame;
    }
    const FlyCamera full = turntablePose(start, centre, frameCount, frameCount);
    EXPECT_NEAR(full.position.x, start.position.x, 1e-5);
    EXPECT_NEAR(full.position.z, start.position.z, 1e-5);
}

TEST(AxisViews, EachViewLooksFromItsSideAlongTheAxis) {
    struct Case {
        AxisView view;
        Float4 forward;
    };
    const Case cases[] = {{AxisView::PlusX, {-1, 0, 0, 0}}, {AxisView::MinusX, {1, 0, 0, 0}},
                          {AxisView::PlusY, {0, -1, 0, 0}}, {AxisView::MinusY, {0, 1, 0, 0}},
                          {AxisView::PlusZ, {0, 0, -1, 0}}, {AxisView::MinusZ, {0, 0, 1, 0}}};
    for (const Case& c : cases) {
        FlyCamera camera;
        // Starts from an arbitrary direction so that a view that added to the old yaw or pitch,
        // instead of replacing them, would fail.
        camera.yaw = 1.0f;
        camera.pitch = 0.5f;
        turnToAxisView(camera, c.view);
        camera.update(0.0f);
        // From above and below the camera stops half a degree short of the vertical.
        EXPECT_NEAR(camera.forward.x, c.forward.x, 0.011f) << int(c.view);
        // Half a degree off the vertical leaves a horizontal part of sin(0.5 degrees) = 0.0087,
        // which the bound of 0.011 just admits.
        EXPECT_NEAR(camera.forward.y, c.forward.y, 0.011f) << int(c.view);
        EXPECT_NEAR(camera.forward.z, c.forward.z, 0.011f) << int(c.view);
    }
}

}  // namespace
