// filumen-render's pictures for papers, run as its users run it: pictures larger than the GL draws
// at once (in tiles), supersampling, a transparent background and turntable movies.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // top row first

    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    int channelDifference(const Picture& other, int x, int y) const {
        int largest = 0;
        for (int channel = 0; channel < 4; ++channel)
            largest = std::max(largest, std::abs(at(x, y)[channel] - other.at(x, y)[channel]));
        return largest;
    }
};

Picture readPicture(const std::string& path) {
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels != nullptr) {
        picture.rgba.assign(pixels, pixels + size_t(picture.width) * picture.height * 4);
        stbi_image_free(pixels);
    }
    return picture;
}

int pngChannels(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    return stbi_info(path.c_str(), &width, &height, &channels) != 0 ? channels : 0;
}

void render(std::vector<std::string> arguments) {
    const ProgramResult run = runProgram(FILUMEN_RENDER_PATH, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
}

Picture renderBundle(const std::string& name, std::vector<std::string> options) {
    const std::string path = scratchPath(name);
    options.insert(options.begin(), {std::string(FILUMEN_SAMPLES_DIR) + "/bundle.obj", "--frame", "-o", path});
    render(options);
    return readPicture(path);
}

// The largest step between two neighbouring rows of column x: a smooth gradient steps by at most
// one level.
int largestRowStep(const Picture& picture, int x) {
    int largest = 0;
    for (int y = 1; y < picture.height; ++y) {
        for (int channel = 0; channel < 3; ++channel)
            largest = std::max(largest, std::abs(picture.at(x, y)[channel] - picture.at(x, y - 1)[channel]));
    }
    return largest;
}

// How far the bottom-left pixel is from the top-left one.
int gradientSpan(const Picture& picture) {
    int span = 0;
    for (int channel = 0; channel < 3; ++channel)
        span = std::max(span, std::abs(picture.at(0, picture.height - 1)[channel] - picture.at(0, 0)[channel]));
    return span;
}

}  // namespace

// Under a software GL a 6000 x 4000 picture is several times what one k-buffer binding holds, so
// it is drawn in tiles; scaled down it is the direct 1500 x 1000 picture (itself larger than one
// binding: drawn at once, its background came out wrong), and its background gradient runs
// through the tiles without a step, from the same top to the same bottom as a small picture's.
TEST(PictureTool, LargePictureInTilesMatchesTheDirectOneScaledDown) {
    const Picture large = renderBundle("large.png", {"--size", "6000x4000"});
    const Picture direct = renderBundle("direct.png", {"--size", "1500x1000"});
    ASSERT_EQ(large.width, 6000);
    ASSERT_EQ(large.height, 4000);
    ASSERT_EQ(direct.width, 1500);
    ASSERT_EQ(direct.height, 1000);
    // Each 4 x 4 block of the direct picture against the 16 x 16 block of the large one that
    // covers the same part, both averaged.
    int blocks = 0, matching = 0;
    for (int blockY = 0; blockY < 1000; blockY += 4) {
        for (int blockX = 0; blockX < 1500; blockX += 4) {
            bool within = true;
            for (int channel = 0; channel < 3; ++channel) {
                double small = 0.0, scaled = 0.0;
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        scaled += large.at(blockX * 4 + x, blockY * 4 + y)[channel];
                        if (x < 4 && y < 4)
                            small += direct.at(blockX + x, blockY + y)[channel];
                    }
                }
                within = within && std::fabs(small / 16.0 - scaled / 256.0) <= 8.0;
            }
            ++blocks;
            matching += within ? 1 : 0;
        }
    }
    EXPECT_GE(matching, blocks * 99 / 100) << matching << " of " << blocks << " blocks match";
    EXPECT_LE(largestRowStep(large, 0), 1);
    EXPECT_LE(largestRowStep(direct, 0), 1);
    // The gradient's ends are those of a picture drawn at once.
    const Picture small = renderBundle("small.png", {"--size", "400x300"});
    for (const Picture* picture : {&large, &direct}) {
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(picture->at(0, 0)[channel], small.at(0, 0)[channel], 1) << picture->width;
            EXPECT_NEAR(picture->at(0, picture->height - 1)[channel], small.at(0, small.height - 1)[channel], 1)
                << picture->width;
        }
    }
    EXPECT_GE(gradientSpan(small), 8) << "the background gradient runs from the top to the bottom";
}

// Pixels that differ between two pictures of one size, and the first of them.
struct PictureDifference {
    int pixels = 0;
    int firstX = -1, firstY = -1;
};

PictureDifference differingPixels(const Picture& one, const Picture& other) {
    PictureDifference difference;
    for (int y = 0; y < one.height; ++y) {
        for (int x = 0; x < one.width; ++x) {
            if (one.channelDifference(other, x, y) == 0)
                continue;
            if (difference.pixels++ == 0) {
                difference.firstX = x;
                difference.firstY = y;
            }
        }
    }
    return difference;
}

// Tiles are drawn in the whole picture's pixel grid, so a tiled picture is the untiled one to the
// last bit: against the picture drawn at once where one k-buffer binding holds it (1000 x 750),
// else against the same picture in tiles of another size whose seams lie elsewhere (a software
// GL cannot draw 2000 x 1500 at once); with and without the background, with tiles that do not
// divide the picture.
TEST(PictureTool, TiledPictureEqualsTheUntiledOne) {
    struct Case {
        std::vector<std::string> reference;
        std::vector<std::string> tiled;
    };
    const Case cases[] = {
        {{"--size", "1000x750"}, {"--size", "1000x750", "--tile-size", "256x256"}},
        {{"--size", "1000x750", "--transparent"}, {"--size", "1000x750", "--tile-size", "300x200", "--transparent"}},
        {{"--size", "2000x1500", "--tile-size", "1000x750"}, {"--size", "2000x1500", "--tile-size", "512x512"}},
    };
    for (const Case& test : cases) {
        const Picture reference = renderBundle("reference.png", test.reference);
        const Picture tiled = renderBundle("tiled.png", test.tiled);
        ASSERT_EQ(tiled.width, reference.width);
        ASSERT_EQ(tiled.height, reference.height);
        const PictureDifference difference = differingPixels(reference, tiled);
        EXPECT_EQ(difference.pixels, 0) << test.tiled[1] << " " << test.tiled.back() << ": first at "
                                        << difference.firstX << "," << difference.firstY;
        EXPECT_LE(largestRowStep(tiled, 0), 1);
    }
}

// Isolated edge pixels: tube pixels (well off the background of their row) none of whose four
// neighbours is one; a thin tube drawn without anti-aliasing breaks into such steps.
int isolatedEdgePixels(const Picture& picture) {
    auto isTube = [&picture](int x, int y) {
        const unsigned char* background = picture.at(0, y);
        const unsigned char* pixel = picture.at(x, y);
        int difference = 0;
        for (int channel = 0; channel < 3; ++channel)
            difference = std::max(difference, std::abs(pixel[channel] - background[channel]));
        return difference > 24;
    };
    int isolated = 0;
    for (int y = 1; y + 1 < picture.height; ++y) {
        for (int x = 1; x + 1 < picture.width; ++x) {
            if (isTube(x, y) && !isTube(x - 1, y) && !isTube(x + 1, y) && !isTube(x, y - 1) && !isTube(x, y + 1))
                ++isolated;
        }
    }
    return isolated;
}

// Straight polylines in the plane z = 0.5, count of them at angles around 45 degrees.
std::string slantedLines(int count) {
    std::string text;
    for (int line = 0; line < count; ++line) {
        const double angle = (38.0 + 3.0 * line) * 3.14159265358979 / 180.0;
        for (int point = 0; point <= 10; ++point) {
            const double along = 0.08 * point;
            text += "v " + std::to_string(0.05 + 0.1 * line + along * std::cos(angle)) + " " +
                    std::to_string(0.1 + along * std::sin(angle)) + " 0.5\nvt 0.5\n";
        }
        text += "l 1\n";
    }
    return text;
}

// Opaque tubes about a pixel wide on a plain background: drawn once per pixel they step from
// pixel to diagonal pixel; supersampled, each step is filled in by partly covered pixels.
TEST(PictureTool, SupersamplingSmoothsThinTubesAndOneIsThePictureAsBefore) {
    const std::string lines = scratchPath("slanted.obj");
    writeWholeFile(lines, slantedLines(6));
    const std::vector<std::string> thin = {lines, "--size", "400x300", "--set", "staticRadius=0.002", "--set",
                                           "staticAlpha=1", "--set", "backgroundGradient=0"};
    struct Case {
        std::vector<std::string> options;
        const char* name;
    };
    const Case cases[] = {{{}, "plain.png"},
                          {{"--supersample", "1"}, "once.png"},
                          {{"--supersample", "2"}, "box.png"},
                          {{"--supersample", "2", "--filter", "lanczos"}, "lanczos.png"}};
    std::vector<int> steps;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = thin;
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"-o", scratchPath(c.name)});
        render(arguments);
        steps.push_back(isolatedEdgePixels(readPicture(scratchPath(c.name))));
    }
    EXPECT_GT(steps[0], 50);
    EXPECT_EQ(readWholeFile(scratchPath("once.png")), readWholeFile(scratchPath("plain.png")));
    for (size_t supersampled = 2; supersampled < steps.size(); ++supersampled)
        EXPECT_LT(steps[supersampled], steps[0] / 4) << cases[supersampled].name << " against " << steps[0];
}

double linearLight(unsigned char encoded) {
    const double value = encoded / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Without background, alpha is 0 where the opaque picture shows the background alone and more
// than 0 on every tube; composed over the background in linear light, as the renderer composes,
// the unpremultiplied colour and its alpha give the opaque picture back.
TEST(PictureTool, TransparentBackgroundGivesTheTubesCoverageAsAlpha) {
    const Picture opaque = renderBundle("opaque.png", {"--size", "400x300"});
    const Picture transparent = renderBundle("transparent.png", {"--size", "400x300", "--transparent"});
    EXPECT_EQ(pngChannels(scratchPath("opaque.png")), 3);
    ASSERT_EQ(pngChannels(scratchPath("transparent.png")), 4);
    int tubePixels = 0, composedApart = 0;
    for (int y = 0; y < opaque.height; ++y) {
        for (int x = 0; x < opaque.width; ++x) {
            const bool background = std::equal(opaque.at(x, y), opaque.at(x, y) + 3, opaque.at(0, y));
            const int alpha = transparent.at(x, y)[3];
            if (background) {
                EXPECT_EQ(alpha, 0) << x << "," << y;
                continue;
            }
            ++tubePixels;
            EXPECT_GT(alpha, 0) << x << "," << y;
            const double coverage = alpha / 255.0;
            for (int channel = 0; channel < 3; ++channel) {
                const double composed = linearLight(transparent.at(x, y)[channel]) * coverage +
                                        linearLight(opaque.at(0, y)[channel]) * (1.0 - coverage);
                composedApart += std::fabs(composed - linearLight(opaque.at(x, y)[channel])) > 0.02 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(tubePixels, 1000);
    EXPECT_EQ(composedApart, 0);
}

TEST(PictureTool, TurntableMovieIsH264WithSecondsTimesRateFrames) {
    const std::string movie = scratchPath("spin.mp4");
    render({std::string(FILUMEN_SAMPLES_DIR) + "/bundle.obj", "--frame", "--size", "160x120", "--turntable", "4",
            "--fps", "30", "-o", movie});
    const ProgramResult probe =
        runProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                        "stream=codec_name,nb_read_frames,width,height", "-of", "csv=p=0", movie});
    ASSERT_EQ(probe.exitStatus, 0) << probe.err;
    EXPECT_EQ(probe.out, "h264,160,120,120\n");
}

// A lopsided object: a tuft of short lines at one end of a long one, most of its pixels off the
// vertical axis through the centre of its bounds. Seen from the turning camera, the centroid of
// its pixels swings from one side of the picture to the other and back exactly once in a turn.
TEST(PictureTool, TurntableTurnsTheCameraOnceAboutTheData) {
    const std::string lines = scratchPath("lopsided.obj");
    // Five points a line: the tube pass draws the segments between inner points and their caps.
    auto line = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        std::string points;
        for (int point = 0; point < 5; ++point) {
            const double t = point / 4.0;
            points += "v " + std::to_string(x0 + t * (x1 - x0)) + " " + std::to_string(y0 + t * (y1 - y0)) + " " +
                      std::to_string(z0 + t * (z1 - z0)) + "\nvt 0.5\n";
        }
        return points + "l 1\n";
    };
    std::string text = line(0.1, 0.5, 0.5, 0.9, 0.5, 0.5);
    for (int i = 0; i < 10; ++i)
        text += line(0.1 + 0.01 * i, 0.4, 0.45 + 0.01 * i, 0.1 + 0.01 * i, 0.6, 0.45 + 0.01 * i);
    writeWholeFile(lines, text);
    const std::string frames = scratchPath("turn");
    std::filesystem::create_directories(frames);
    render({lines, "--frame", "--pitch", "-0.3", "--size", "120x90", "--turntable", "1", "--fps", "16", "--transparent",
            "--set", "staticRadius=0.02", "-o", frames + "/%02d.png"});
    std::vector<double> centroidX;
    for (int frame = 0; frame < 16; ++frame) {
        char name[8];
        std::snprintf(name, sizeof name, "/%02d.png", frame);
        const Picture picture = readPicture(frames + name);
        ASSERT_EQ(picture.width, 120) << name;
        double weight = 0.0, sum = 0.0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                weight += picture.at(x, y)[3];
                sum += picture.at(x, y)[3] * (x + 0.5);
            }
        }
        ASSERT_GT(weight, 0.0) << name;
        centroidX.push_back(sum / weight - picture.width / 2.0);
    }
    EXPECT_FALSE(std::filesystem::exists(frames + "/16.png")) << "the frame at 360 degrees is the first one";
    int sideChanges = 0;
    for (size_t frame = 0; frame < centroidX.size(); ++frame) {
        const double next = centroidX[(frame + 1) % centroidX.size()];
        sideChanges += (centroidX[frame] < 0.0) != (next < 0.0) ? 1 : 0;
    }
    EXPECT_EQ(sideChanges, 2);
}
