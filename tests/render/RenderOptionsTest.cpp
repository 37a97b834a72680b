// filumen-render's command line: sizes, camera pose, output, frame count and every render
// setting by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/RenderOptions.h"

namespace {

CommandLine parse(std::vector<const char*> arguments, RenderOptions& options, RenderSettings& settings) {
    arguments.insert(arguments.begin(), "filumen-render");
    return parseRenderOptions(static_cast<int>(arguments.size()), arguments.data(), options, settings);
}

bool parse(const std::vector<const char*>& arguments, RenderOptions& options, RenderSettings& settings,
           std::string& error) {
    CommandLine commandLine = parse(arguments, options, settings);
    error = commandLine.error;
    return error.empty();
}

}  // namespace

TEST(RenderOptionsTest, ReadsFileSizePoseOutputAndFrames) {
    RenderOptions options;
    RenderSettings settings;
    std::string error;
    ASSERT_TRUE(parse({"--size", "800x600", "--position", "0.1,-2,3.5", "--yaw", "-0.5", "--pitch", "0.25", "-o",
                       "out.png", "--frames", "20", "lines.obj"},
                      options, settings, error))
        << error;
    EXPECT_EQ(options.inputPaths, std::vector<std::string>{"lines.obj"});
    EXPECT_EQ(options.outputPath, "out.png");
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
    EXPECT_FLOAT_EQ(options.position[0], 0.1f);
    EXPECT_FLOAT_EQ(options.position[1], -2.0f);
    EXPECT_FLOAT_EQ(options.position[2], 3.5f);
    EXPECT_FLOAT_EQ(options.yaw, -0.5f);
    EXPECT_FLOAT_EQ(options.pitch, 0.25f);
    EXPECT_EQ(options.frames, 20);
    EXPECT_FALSE(options.frame) << "the pose is used as given unless --frame is asked for";
}

// Several files make one scene, in the order given; --frame takes no value, so the word after it
// is the next argument, and it is not --frames.
TEST(RenderOptionsTest, ReadsSeveralFilesInOrderAndTheFrameSwitch) {
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> inputPaths;
        bool frame;
        int32_t frames;
    };
    const Case cases[] = {
        {{"a.vtk", "b.obj", "c.tck"}, {"a.vtk", "b.obj", "c.tck"}, false, 0},
        {{"--frame", "a.vtk", "b.vtk"}, {"a.vtk", "b.vtk"}, true, 0},
        {{"a.vtk", "--frame", "b.vtk"}, {"a.vtk", "b.vtk"}, true, 0},
        {{"--frames", "3", "a.vtk", "--frame"}, {"a.vtk"}, true, 3},
        {{"--frames", "3", "a.vtk", "a.vtk"}, {"a.vtk", "a.vtk"}, false, 3},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        RenderSettings settings;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, settings, error)) << error;
        EXPECT_EQ(options.inputPaths, c.inputPaths);
        EXPECT_EQ(options.frame, c.frame);
        EXPECT_EQ(options.frames, c.frames);
    }
}

TEST(RenderOptionsTest, SetsEveryKindOfSettingByName) {
    RenderSettings settings;
    std::string error;
    ASSERT_TRUE(applySetting(settings, "layerCount", "16", error)) << error;
    ASSERT_TRUE(applySetting(settings, "colorMode", "1", error)) << error;
    ASSERT_TRUE(applySetting(settings, "radiusMode", "CurvatureDependent", error)) << error;
    ASSERT_TRUE(applySetting(settings, "resolveEnabled", "false", error)) << error;
    ASSERT_TRUE(applySetting(settings, "invertAlpha", "1", error)) << error;
    ASSERT_TRUE(applySetting(settings, "tubeColor", "0.25,0.5,1", error)) << error;
    ASSERT_TRUE(applySetting(settings, "alphaBounds", "0.1,0.9", error)) << error;
    ASSERT_TRUE(applySetting(settings, "lightColor", "1,0.5,0.25,0.75", error)) << error;
    ASSERT_TRUE(applySetting(settings, "shininess", "8", error)) << error;
    EXPECT_EQ(settings.layerCount, 16);
    EXPECT_EQ(settings.colorMode, MappingMode::DataDependent);
    EXPECT_EQ(settings.radiusMode, MappingMode::CurvatureDependent);
    EXPECT_FALSE(settings.resolveEnabled);
    EXPECT_TRUE(settings.invertAlpha);
    EXPECT_FLOAT_EQ(settings.tubeColor[1], 0.5f);
    EXPECT_FLOAT_EQ(settings.tubeColor[2], 1.0f);
    EXPECT_FLOAT_EQ(settings.alphaBounds[1], 0.9f);
    EXPECT_FLOAT_EQ(settings.lightColor[3], 0.75f);
    EXPECT_FLOAT_EQ(settings.shininess, 8.0f);

    RenderOptions options;
    ASSERT_TRUE(parse({"--set", "staticRadius=0.004", "--set", "transparencyMode=LengthDependent", "a.obj"}, options,
                      settings, error))
        << error;
    EXPECT_FLOAT_EQ(settings.staticRadius, 0.004f);
    EXPECT_EQ(settings.transparencyMode, MappingMode::LengthDependent);
}

TEST(RenderOptionsTest, RejectsBadSettingsAndLeavesTheSettingsAlone) {
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"noSuchSetting", "1"},   {"layerCount", "many"},   {"layerCount", "8.5"},  {"colorMode", "8"},
        {"transparencyMode", "Direction"}, {"radiusMode", "4"}, {"colorMap", "jet"}, {"colorMap", "9"},
        {"colorMode", "Dynamic"}, {"tubeColor", "1,0"},     {"tubeColor", "1,0,0,0"}, {"mainPassEnabled", "yes"},
        {"staticAlpha", ""},      {"lightDirection", "a,b,c"}, {"colorMode", "1x"},
    };
    for (const Case& bad : cases) {
        RenderSettings settings;
        std::string error;
        EXPECT_FALSE(applySetting(settings, bad.name, bad.value, error)) << bad.name << "=" << bad.value;
        EXPECT_NE(error.find(bad.name), std::string::npos) << error;
        EXPECT_EQ(settings.layerCount, 8);
        EXPECT_EQ(settings.colorMode, MappingMode::Static);
        EXPECT_FLOAT_EQ(settings.tubeColor[0], 65.0f / 255.0f);
        EXPECT_TRUE(settings.mainPassEnabled);
    }
}

TEST(RenderOptionsTest, RejectsBadCommandLines) {
    const std::vector<std::vector<const char*>> commandLines = {
        {},
        {"--frame"},
        {"--frame=1", "a.obj"},
        {"--size", "800", "a.obj"},
        {"--size", "0x600", "a.obj"},
        {"--position", "1,2", "a.obj"},
        {"--frames", "-1", "a.obj"},
        {"--set", "layerCount", "a.obj"},
        {"--bogus", "1", "a.obj"},
        {"a.obj", "--yaw"},
    };
    for (const auto& commandLine : commandLines) {
        RenderOptions options;
        RenderSettings settings;
        std::string error;
        EXPECT_FALSE(parse(commandLine, options, settings, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(RenderOptionsTest, HelpNeedsNoFile) {
    RenderOptions options;
    RenderSettings settings;
    EXPECT_TRUE(parse({"--help"}, options, settings).help);
}
