// filumen-render's command line: sizes, camera pose, output, frame count and every render
// setting by name.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/RenderOptions.h"

namespace {

// Puts the program name in front as argv[0], so the tests list just what a user types after it.
// The vector is taken by value because of that insertion. Options and settings are filled in
// place, while help and error come back in the CommandLine.
CommandLine parse(std::vector<const char*> arguments, RenderOptions& options, RenderSettings& settings) {
    arguments.insert(arguments.begin(), "filumen-render");
    return parseRenderOptions(static_cast<int>(arguments.size()), arguments.data(), options, settings);
}

// Reduces the result to success or failure: an empty error means success. The error string is
// overwritten on every call, so a test can reuse one string for several command lines. The inner
// call picks the overload above by its three arguments.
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
    // The components all differ, so a swapped or repeated one would show. Values such as -0.5
    // begin with a dash and must still be read as the value of the option before them.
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
    // The --frame switch stands before, between and after the files, and once beside --frames,
    // whose count of 3 must survive. The last row names one file twice: both entries are kept, not
    // merged.
    const Case cases[] = {
        {{"a.vtk", "b.obj", "c.tck"}, {"a.vtk", "b.obj", "c.tck"}, false, 0},
        {{"--frame", "a.vtk", "b.vtk"}, {"a.vtk", "b.vtk"}, true, 0},
        {{"a.vtk", "--frame", "b.vtk"}, {"a.vtk", "b.vtk"}, true, 0},
        {{"--frames", "3", "a.vtk", "--frame"}, {"a.vtk"}, true, 3},
        {{"--frames", "3", "a.vtk", "a.vtk"}, {"a.vtk", "a.vtk"}, false, 3},
    };
    for (const Case& c : cases) {
        // Fresh objects for each row, so that no file, switch or count carries over from the row
        // before.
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
    // Modes are accepted by number or by name: 1 gives DataDependent, and CurvatureDependent is
    // spelled out. Switches take words or digits, here false and 1. Arrays take one number per
    // element, separated by commas: three for tubeColor, two for alphaBounds, four for lightColor.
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
    // The same settings go through the command line now, where --set splits name=value at the
    // equals sign and may be repeated.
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
    // Besides unknown names and words, the rows cover numbers that are read in part (8.5 for a
    // whole number, 1x with a trailing letter), an empty value, mode and map numbers out of range,
    // and lists with one element too few or too many.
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
        // The message has to name the setting, also when the name itself is the mistake.
        EXPECT_NE(error.find(bad.name), std::string::npos) << error;
        // These are the defaults, so a rejected value must not be stored even in part. For
        // example, 1,0 for tubeColor has a readable first number, yet tubeColor[0] must stay
        // 65/255, about 0.25, and not become 1.
        EXPECT_EQ(settings.layerCount, 8);
        EXPECT_EQ(settings.colorMode, MappingMode::Static);
        EXPECT_FLOAT_EQ(settings.tubeColor[0], 65.0f / 255.0f);
        EXPECT_TRUE(settings.mainPassEnabled);
    }
}

TEST(RenderOptionsTest, RejectsBadCommandLines) {
    // The empty line and the lone --frame fail because no file is named. The others do name one
    // and fail on an option: a value given to a switch, a size without height or with width 0, two
    // coordinates instead of three, a negative count, a --set without an equals sign, an unknown
    // option, and --yaw as the last word with no value after it.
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
    // Uses the overload that returns the CommandLine, because help is a flag there and the bool
    // overload would drop it.
    EXPECT_TRUE(parse({"--help"}, options, settings).help);
}

// The picture and movie options, each alone or with what it needs; the combinations that cannot
// be made fail with their reason.
TEST(RenderOptionsTest, ReadsPictureAndMovieOptions) {
    struct Case {
        std::vector<const char*> arguments;
        bool valid;
        const char* errorPart;  // for an invalid case
    };
    // A .mp4 file cannot carry transparency and needs even sizes, so --transparent and a width of
    // 641 are refused with it, while numbered PNG frames may be transparent. A turntable needs one
    // of these two outputs, and a plain spin.png or no -o is neither. --fps has no meaning without
    // --turntable, and --view already fixes the direction that --yaw would set.
    const Case cases[] = {
        {{"--tile-size", "512x256"}, true, ""},
        {{"--tile-size", "0x256"}, false, "--tile-size"},
        {{"--supersample", "4", "--filter", "lanczos"}, true, ""},
        {{"--supersample", "5"}, false, "--supersample"},
        {{"--supersample", "0"}, false, "--supersample"},
        {{"--filter", "bicubic"}, false, "--filter"},
        {{"--transparent", "-o", "clear.png"}, true, ""},
        {{"--turntable", "4", "--fps", "25", "-o", "spin.mp4"}, true, ""},
        {{"--turntable", "2", "-o", "frames/%04d.png", "--transparent"}, true, ""},
        {{"--turntable", "2", "-o", "spin.mp4", "--transparent"}, false, "no alpha"},
        {{"--turntable", "2", "-o", "spin.png"}, false, ".mp4"},
        {{"--turntable", "2"}, false, ".mp4"},
        {{"--turntable", "2", "-o", "spin.mp4", "--size", "641x480"}, false, "even"},
        {{"--turntable", "2", "-o", "frames/%04d-%d.png"}, false, "frame names"},
        {{"--turntable", "-1", "-o", "spin.mp4"}, false, "--turntable"},
        {{"--fps", "30", "-o", "still.png"}, false, "--turntable"},
        {{"--view", "+y"}, true, ""},
        {{"--view", "+w"}, false, "--view"},
        {{"--view", "-x", "--yaw", "1"}, false, "--view"},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        RenderSettings settings;
        std::vector<const char*> arguments = c.arguments;
        // Every row gets a file, so an invalid one fails for its options and not for lack of
        // input.
        arguments.push_back("lines.obj");
        std::string error;
        const bool valid = parse(arguments, options, settings, error);
        // Printing the first two words relies on each row having at least two.
        EXPECT_EQ(valid, c.valid) << c.arguments[0] << " " << c.arguments[1] << ": " << error;
        if (!c.valid) {
            // A part of the message is enough to tell that the row failed for the intended reason,
            // and leaves the rest of the wording free.
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(RenderOptionsTest, PictureOptionsKeepTheirValuesAndViewFrames) {
    RenderOptions options;
    RenderSettings settings;
    std::string error;
    // The -y after --view begins with a dash like an option, but is its value.
    ASSERT_TRUE(parse({"--size", "640x480", "--tile-size", "300x200", "--supersample", "3", "--filter", "lanczos",
                       "--turntable", "2.5", "--fps", "24", "--view", "-y", "-o", "spin.mp4", "lines.obj"},
                      options, settings, error))
        << error;
    const PictureOptions& picture = options.picture;
    EXPECT_EQ(picture.tileWidth, 300);
    EXPECT_EQ(picture.tileHeight, 200);
    EXPECT_EQ(picture.supersample, 3);
    EXPECT_EQ(picture.filter, DownsampleFilter::Lanczos);
    EXPECT_FALSE(picture.transparent);
    // 2.5 seconds at 24 frames per second make 60 frames.
    EXPECT_EQ(turntableFrameCount(picture), 60);
    EXPECT_TRUE(picture.axisViewGiven);
    EXPECT_EQ(picture.axisView, AxisView::MinusY);
    EXPECT_TRUE(options.frame) << "a view along an axis frames the files";

    // New options, since the first ones already hold picture values. A tile width of 0 stands for
    // no tile size given: --tile-size itself refuses 0, so the two cannot be confused.
    RenderOptions defaults;
    ASSERT_TRUE(parse({"lines.obj"}, defaults, settings, error)) << error;
    EXPECT_EQ(defaults.picture.supersample, 1);
    EXPECT_EQ(defaults.picture.tileWidth, 0);
    EXPECT_FALSE(defaults.picture.transparent);
    EXPECT_EQ(defaults.picture.turntableSeconds, 0.0);
}

// Frame names are formatted here, never by printf from the user's text.
TEST(RenderOptionsTest, NumbersFrameNames) {
    struct Case {
        const char* pattern;
        int32_t frame;
        const char* path;  // nullptr: not a valid pattern
    };
    // The width is a minimum: %04d pads 7 to 0007, but %02d leaves 123 whole. A doubled percent
    // sign gives one percent sign. A pattern needs exactly one number, so none, two, another
    // conversion such as %s or %n, a zero flag without a width, and a conversion cut off at the
    // end are all refused.
    const Case cases[] = {
        {"frames/%04d.png", 7, "frames/0007.png"},  {"f%d.png", 123, "f123.png"},
        {"f%02d.png", 123, "f123.png"},             {"100%%-%03d.png", 5, "100%-005.png"},
        {"f%s.png", 1, nullptr},                    {"f%d-%d.png", 1, nullptr},
        {"f.png", 1, nullptr},                      {"f%n.png", 1, nullptr},
        {"f%0d.png", 1, nullptr},                   {"f%04", 1, nullptr},
    };
    for (const Case& c : cases) {
        // The marker text shows that a refused pattern leaves the caller's path as it was.
        std::string path = "unchanged";
        EXPECT_EQ(numberedFramePath(c.pattern, c.frame, path), c.path != nullptr) << c.pattern;
        EXPECT_EQ(path, c.path != nullptr ? c.path : "unchanged") << c.pattern;
    }
    EXPECT_TRUE(namesNumberedFrames("frames/%04d.png"));
    EXPECT_FALSE(namesNumberedFrames("spin.mp4"));
    // A percent sign alone does not make a name a frame pattern.
    EXPECT_FALSE(namesNumberedFrames("100%.png"));
}

// --settings takes the viewer's saved section from any imgui.ini before every --set, wherever they
// stand; a line it cannot use is named on stderr and the rest still applies; a file that cannot be
// read is a bad command line.
TEST(RenderOptionsTest, SettingsFileIsReadBeforeEverySet) {
    const std::string path = ::testing::TempDir() + "filumen_render_options_settings.ini";
    // The temporary stream closes at the end of the statement, so the text is on disk before parse
    // reads it. The first section belongs to something else and must be passed over without a
    // message; the last line of the second has a value that is no number.
    std::ofstream(path) << "[Filumen][Session]\nRecentFile=/a.obj\n\n[Filumen][Render Settings]\n"
                           "staticRadius=0.004\nshininess=8\nlayerCount=x\n";
    RenderOptions options;
    RenderSettings settings;
    std::string error;
    testing::internal::CaptureStderr();
    // The result is kept and asserted later, after the capture has ended. A failing ASSERT returns
    // from the test at once and would otherwise leave stderr captured.
    const bool parsed = parse({"--set", "shininess=2", "--settings", path.c_str(), "a.obj"}, options, settings, error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "filumen-render: " + path + ": ignored layerCount=x (invalid value 'x' for setting layerCount)\n");
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(settings.staticRadius, 0.004f);
    // The file says 8 and the command line says 2. The --set stands before --settings and still
    // wins, so the order of the words does not decide.
    EXPECT_EQ(settings.shininess, 2.0f) << "--set wins";
    EXPECT_EQ(settings.layerCount, RenderSettings{}.layerCount);
    EXPECT_EQ(options.inputPaths, std::vector<std::string>{"a.obj"});

    // Opening the file again empties it, leaving a valid ini file without the wanted section. That
    // is reported on stderr, but the command line still succeeds.
    std::ofstream(path) << "[Window][Debug##Default]\nPos=60,60\n";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(parse({"--settings", path.c_str(), "a.obj"}, options, settings, error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "filumen-render: " + path + " holds no [Filumen][Render Settings] section; no settings taken from it\n");
    // Removing the file both cleans up and sets up the next check, which needs a path that does
    // not exist.
    std::remove(path.c_str());

    EXPECT_FALSE(parse({"--settings", path.c_str(), "a.obj"}, options, settings, error));
    EXPECT_EQ(error, "cannot read settings file " + path + ": No such file or directory");
}

// --clip fills the clipping planes in order, after every --set; --slab the slab. Positions are
// in the files' units, so any finite number is taken.
TEST(RenderOptionsTest, ClipAndSlabSetThePlanesInOrder) {
    RenderOptions options;
    RenderSettings settings;
    std::string error;
    // The --set for clip0Position comes after the first --clip and names the same plane, yet -12.5
    // must remain rather than 3. The axes are given as x, z, y to show that planes fill by order
    // of appearance and not by axis.
    ASSERT_TRUE(parse({"--clip", "x,-12.5", "--set", "clip0Position=3", "--clip", "z,250,flip", "--clip", "y,0",
                       "--slab", "y,40,0", "a.trk"},
                      options, settings, error))
        << error;
    const struct {
        bool enabled;
        ClipAxis axis;
        float position;
        bool flip;
    } expected[] = {{true, ClipAxis::X, -12.5f, false}, {true, ClipAxis::Z, 250.0f, true}, {true, ClipAxis::Y, 0.0f, false}};
    // Each plane has its own named fields in the settings, so they are copied into an array to be
    // compared in a loop. The copy is taken after parse and does not follow later changes.
    const struct {
        bool enabled;
        ClipAxis axis;
        float position;
        bool flip;
    } actual[] = {{settings.clip0Enabled, settings.clip0Axis, settings.clip0Position, settings.clip0Flip},
                  {settings.clip1Enabled, settings.clip1Axis, settings.clip1Position, settings.clip1Flip},
                  {settings.clip2Enabled, settings.clip2Axis, settings.clip2Position, settings.clip2Flip}};
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(actual[plane].enabled, expected[plane].enabled) << "plane " << plane;
        EXPECT_EQ(actual[plane].axis, expected[plane].axis) << "plane " << plane;
        // Exact comparison works because -12.5, 250 and 0 have exact float values.
        EXPECT_EQ(actual[plane].position, expected[plane].position) << "plane " << plane;
        EXPECT_EQ(actual[plane].flip, expected[plane].flip) << "plane " << plane;
    }
    EXPECT_TRUE(settings.slabEnabled);
    EXPECT_EQ(settings.slabAxis, ClipAxis::Y);
    EXPECT_EQ(settings.slabPosition, 40.0f);
    // Zero is an accepted thickness; a negative one is refused, as the next test shows.
    EXPECT_EQ(settings.slabThickness, 0.0f);

    RenderSettings untouched;
    ASSERT_TRUE(parse({"a.obj"}, options, untouched, error)) << error;
    EXPECT_FALSE(untouched.clip0Enabled || untouched.clip1Enabled || untouched.clip2Enabled || untouched.slabEnabled)
        << "clipping is off unless asked for";
}

TEST(RenderOptionsTest, RejectsMalformedClipAndSlab) {
    // Axes are lower case x, y or z, so X and camera fail here. A clip takes a position and at
    // most the word flip; a slab needs both position and thickness, and the thickness may not be
    // negative. Numbers must be present and finite.
    const std::vector<std::vector<const char*>> bad = {
        {"--clip", "x"},          {"--clip", "w,1"},           {"--clip", "X,1"},        {"--clip", "camera,1"},
        {"--clip", "x,1,flop"},   {"--clip", "x,1,flip,2"},    {"--clip", "x,nan"},      {"--clip", "x,inf"},
        {"--clip", "x,"},         {"--slab", "x,1"},           {"--slab", "x,1,-2"},     {"--slab", "z,1,2,3"},
        {"--slab", "x,1,inf"},    {"--slab", ",1,2"},
    };
    // Copied from the table, because the file name is appended to each.
    for (std::vector<const char*> arguments : bad) {
        arguments.push_back("a.obj");
        RenderOptions options;
        RenderSettings settings;
        std::string error;
        EXPECT_FALSE(parse(arguments, options, settings, error)) << arguments[0] << " " << arguments[1];
        // The message quotes the whole value and not the faulty part, which relies on each row
        // being an option followed by its value.
        EXPECT_EQ(error, std::string("invalid value '") + arguments[1] + "' for " + arguments[0]);
    }
    RenderOptions options;
    RenderSettings settings;
    std::string error;
    // Each of the four planes is well formed, so the count alone causes the failure. The fourth is
    // refused rather than replacing an earlier plane.
    EXPECT_FALSE(parse({"--clip", "x,1", "--clip", "y,1", "--clip", "z,1", "--clip", "x,2", "a.obj"}, options,
                       settings, error));
    EXPECT_EQ(error, "at most three --clip planes");
}
