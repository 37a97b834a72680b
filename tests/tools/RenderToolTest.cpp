// filumen-render run as its users run it: several files in real units drawn together at their
// true places, and --frame taking the pose the viewer's F gives.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "camera/FlyCamera.h"
#include "formats/LineDataFile.h"
#include "platform/ClientArea.h"

namespace {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first

    bool isBlack(int x, int y) const {
        const unsigned char* pixel = &rgb[(size_t(y) * width + x) * 3];
        return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
    }
};

Png readPng(const std::string& path) {
    Png png;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
    if (pixels != nullptr) {
        png.rgb.assign(pixels, pixels + size_t(png.width) * png.height * 3);
        stbi_image_free(pixels);
    }
    return png;
}

// An ASCII legacy VTK file of straight polylines from each `from` to its `to`, 11 points each,
// data running from 0 to 1 along each.
struct Segment {
    double from[3];
    double to[3];
};
std::string vtkLines(const std::vector<Segment>& segments) {
    const int pointsPerLine = 11;
    std::string points, lines, values;
    int index = 0;
    for (const Segment& segment : segments) {
        lines += std::to_string(pointsPerLine);
        for (int i = 0; i < pointsPerLine; ++i, ++index) {
            const double t = double(i) / (pointsPerLine - 1);
            char point[96];
            std::snprintf(point, sizeof point, "%.6f %.6f %.6f\n", segment.from[0] + t * (segment.to[0] - segment.from[0]),
                          segment.from[1] + t * (segment.to[1] - segment.from[1]),
                          segment.from[2] + t * (segment.to[2] - segment.from[2]));
            points += point;
            lines += " " + std::to_string(index);
            values += std::to_string(t) + "\n";
        }
        lines += "\n";
    }
    const int count = index;
    return "# vtk DataFile Version 4.2\nlines\nASCII\nDATASET POLYDATA\nPOINTS " + std::to_string(count) +
           " float\n" + points + "LINES " + std::to_string(segments.size()) + " " +
           std::to_string(count + int(segments.size())) + "\n" + lines + "POINT_DATA " + std::to_string(count) +
           "\nSCALARS value float\nLOOKUP_TABLE default\n" + values;
}

std::string render(const std::vector<std::string>& arguments) {
    const ProgramResult run = runProgram(FILUMEN_RENDER_PATH, arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.err;
}

// Runs of consecutive picture columns that hold a pixel other than black, as [first, last].
std::vector<std::pair<int, int>> tubeColumnRuns(const Png& png) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < png.width; ++x) {
        bool tube = false;
        for (int y = 0; y < png.height && !tube; ++y)
            tube = !png.isBlack(x, y);
        if (!tube)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

}  // namespace

// Two files whose lines lie at x in [0, 10] and in [90, 100]: drawn together and framed, they
// are two groups of tubes with the empty 80 units between them, not one on top of the other.
TEST(RenderTool, TwoFilesInRealUnitsAreDrawnAtTheirTruePlaces) {
    const std::string near = scratchPath("near.vtk");
    const std::string far = scratchPath("far.vtk");
    const std::string picture = scratchPath("two.png");
    writeWholeFile(near, vtkLines({{{0, 0, 0}, {10, 4, 1}}, {{0, 3, 2}, {10, 1, 0}}, {{2, 5, 0}, {8, 5, 3}}}));
    writeWholeFile(far, vtkLines({{{90, 1, 1}, {100, 5, 0}}, {{92, 0, 3}, {100, 2, 2}}}));
    render({near, far, "--frame", "--size", "800x600", "-o", picture, "--set", "backgroundColor=0,0,0", "--set",
            "backgroundGradient=0"});
    const Png png = readPng(picture);
    ASSERT_EQ(png.width, 800);
    ASSERT_EQ(png.height, 600);
    const std::vector<std::pair<int, int>> runs = tubeColumnRuns(png);
    ASSERT_EQ(runs.size(), 2u) << "two groups of tubes along x";
    const int gap = runs[1].first - runs[0].second - 1;
    EXPECT_GT(gap, png.width / 10) << "background between them: " << gap << " columns";
    // Framed: the groups reach out towards both sides of the picture.
    EXPECT_LT(runs[0].first, png.width / 5);
    EXPECT_GT(runs[1].second, png.width * 4 / 5);
    std::remove(near.c_str());
    std::remove(far.c_str());
    std::remove(picture.c_str());
}

// With one file, --frame draws the picture of the pose that the viewer's F gives in a window of
// the picture's size, from the same start pose: the box of the file's bounds framed for that
// size's aspect ratio.
TEST(RenderTool, FrameTakesThePoseOfTheViewersFraming) {
    struct Case {
        const char* file;
        int width, height;
        float position[3];
        float yaw, pitch;
    };
    const Case cases[] = {
        {"swirl.vtk", 320, 240, {0.5f, 0.5f, -1.0f}, 0.0f, 0.0f},
        {"helices.obj", 200, 400, {0.5f, 0.5f, -1.0f}, 0.0f, 0.0f},
        {"swirl.vtk", 400, 160, {0.2f, 0.9f, -0.4f}, 0.4f, -0.5f},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(FILUMEN_SAMPLES_DIR) + "/" + c.file;
        SCOPED_TRACE(file + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
        LineDataset dataset;
        loadLineDataFile(dataset, file);
        setClientArea(c.width, c.height);
        FlyCamera viewer;
        viewer.position = Float4{c.position[0], c.position[1], c.position[2], 1.0f};
        viewer.yaw = c.yaw;
        viewer.pitch = c.pitch;
        viewer.update(0.0f);
        viewer.frameBox(dataset.boundsMin, dataset.boundsMax);

        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string yaw = floatText(c.yaw);
        const std::string pitch = floatText(c.pitch);
        const std::string framed = scratchPath("framed.png");
        const std::string posed = scratchPath("posed.png");
        render({file, "--frame", "--size", size, "--yaw", yaw, "--pitch", pitch, "--position",
                floatText(c.position[0]) + "," + floatText(c.position[1]) + "," + floatText(c.position[2]), "-o",
                framed});
        render({file, "--size", size, "--yaw", yaw, "--pitch", pitch, "--position",
                floatText(viewer.position.x) + "," + floatText(viewer.position.y) + "," + floatText(viewer.position.z),
                "-o", posed});
        const Png framedPng = readPng(framed);
        ASSERT_EQ(framedPng.width, c.width);
        EXPECT_TRUE(framedPng.rgb == readPng(posed).rgb) << "the same pose draws the same picture";
        std::remove(framed.c_str());
        std::remove(posed.c_str());
    }
}
