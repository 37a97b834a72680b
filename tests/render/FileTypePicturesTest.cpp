// The swirl sample in every line-data type draws the picture of the ".obj" sample.

#include <cstdlib>
#include <string>

#include "RenderScene.h"

TEST_F(RenderTest, EveryFileTypeOfTheSwirlSampleDrawsTheObjPicture) {
    colourDataFromGreenToRed();
    ASSERT_NE(scene.addFile("samples/swirl.obj"), 0u);
    const Picture expected = render();
    int tubePixels = 0;
    for (int32_t y = 0; y < expected.height; ++y) {
        for (int32_t x = 0; x < expected.width; ++x) {
            tubePixels += nearlyEqual(expected.at(x, y), expectedBackground(y, expected.height), 2) ? 0 : 1;
        }
    }
    ASSERT_GT(tubePixels, expected.width * expected.height / 10) << "the swirl fills a good part of the view";

    for (const char* type : {"vtk", "tck", "trk", "csv"}) {
        SCOPED_TRACE(type);
        scene.clear();
        ASSERT_NE(scene.addFile(std::string("samples/swirl.") + type), 0u);
        const Picture picture = render();
        int differing = 0;
        for (int32_t y = 0; y < picture.height; ++y) {
            for (int32_t x = 0; x < picture.width; ++x) {
                // Vertices a float ulp apart may round a colour channel the other way.
                differing += nearlyEqual(picture.at(x, y), expected.at(x, y), 1) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}
