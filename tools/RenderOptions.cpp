/*
 * Turns the command line of filumen-render into options and render settings, and builds the help
 * text. parseRenderOptions works in a fixed order: settings files first, then the options from
 * left to right, then the clipping planes, so each stage can override the one before. Rules that
 * span several options are checked last, when sizes and the output name are final. The first error
 * stops the work and travels back in the returned CommandLine. The two frame-name functions and
 * turntableFrameCount hold the rules for the frames of a movie.
 */
#include "tools/RenderOptions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/NumberText.h"
#include "render/SettingsSection.h"
#include "tools/ClippingOptions.h"
#include "tools/SelectionOptions.h"

namespace {

// Ends in "Names:" without a line end, because settingNameLines continues that line with the names
// from the table, so a new setting shows up in the help by itself.
const char* const usageBeforeSettingNames =
    "Usage: filumen-render [options] FILE...\n"
    "\n"
    "Renders line-data files offscreen with Filumen's renderer and shaders, together in one\n"
    "scene: files in real units keep their coordinates, and the union of their bounds is fitted\n"
    "into the unit cube; .obj files are drawn as they are in the unit cube.\n"
    "\n"
    "Options:\n"
    "  --size WxH            picture size in pixels (default 1024x768)\n"
    "  --position X,Y,Z      camera position (default 0.5,0.5,-1, which sees the unit cube)\n"
    "  --yaw RADIANS         turn about the y axis (default 0: looking along +z)\n"
    "  --pitch RADIANS       elevation (default 0)\n"
    "  --frame               moves the camera back along its view until the bounds of all files\n"
    "                        fit the picture, as the viewer's F does\n"
    "  --settings FILE       takes the render settings the viewer saved in FILE (its imgui.ini,\n"
    "                        section [Filumen][Render Settings]), before any --set; a line it\n"
    "                        cannot use is named on stderr and skipped\n"
    "  --set NAME=VALUE      sets a render setting, e.g. --set colorMode=Direction\n"
    "                        --set colorMap=viridis or --set tubeColor=0.2,0.4,0.9; repeatable.\n"
    "                        Modes take their number or Static, Data, Length, Curvature,\n"
    "                        Direction (colour only), PolylineLength, PolylineMean, Polyline;\n"
    "                        colorMap gradient, viridis, magma, inferno, plasma, cividis, turbo,\n"
    "                        coolwarm, gray. Names:";

// Starts at the left margin and relies on the line end that settingNameLines adds.
const char* const usageAfterSettingNames =
    "  --view +x|-x|+y|-y|+z|-z\n"
    "                        looks from that side along the axis (+x: from +x towards -x; +y:\n"
    "                        from above, half a degree off the vertical) and frames the files\n"
    "                        (implies --frame; not with --yaw or --pitch)\n"
    "  -o FILE.png           writes the picture as PNG\n"
    "  --tile-size WxH       draws the picture in tiles of this size (by default tiles are used\n"
    "                        only when the picture is larger than the GL can draw at once)\n"
    "  --supersample N       draws N times larger (N 1..4, default 1) and filters down\n"
    "  --filter box|lanczos  the filter of --supersample (default box)\n"
    "  --transparent         leaves the background out: an RGBA PNG whose alpha is the tubes'\n"
    "                        coverage, colour not premultiplied\n"
    "  --turntable SECONDS   a movie of one turn of the camera about the vertical axis through\n"
    "                        the centre of the files, at its elevation; -o spin.mp4 (H.264,\n"
    "                        even sizes) or -o frames/%04d.png (numbered PNG frames)\n"
    "  --fps N               frames per second of --turntable (default 30)\n"
    "  --frames N            renders N more frames and prints the median, minimum and maximum\n"
    "                        milliseconds of the clear, tube and resolve passes and the frame\n"
    "  --help                shows this text\n"
    "  --version             shows the version\n";

// The names of every setting, wrapped below the --set option's text.
std::string settingNameLines() {
    constexpr size_t optionColumn = 24;
    constexpr size_t lineWidth = 94;
    std::string lines;
    // The line already holds the 24 columns of indent and the six characters of "Names:", so
    // counting starts at 30. A change to that last usage line must be matched here.
    size_t lineLength = optionColumn + 6;
    for (const RenderSettingRow& row : renderSettingTable) {
        const size_t nameLength = std::strlen(row.name);
        // The extra 1 is the space before the name. At length 90 a name of 4 letters would reach
        // 95, so it moves to a new line, which is then 28 long.
        if (lineLength + 1 + nameLength > lineWidth) {
            lines += "\n" + std::string(optionColumn, ' ') + row.name;
            lineLength = optionColumn + nameLength;
        } else {
            lines += std::string(" ") + row.name;
            lineLength += 1 + nameLength;
        }
    }
    return lines + "\n";
}

// The selection options follow the others, in the same column as the other options' texts.
std::string selectionUsageLines() {
    return std::string("\nShown polylines (in each file's own units):\n") + selectionUsage +
           "\nClipping (in the files' own units, applied after every --set):\n" + clippingUsage;
}

}  // namespace

std::string renderUsage() {
    return usageBeforeSettingNames + settingNameLines() + usageAfterSettingNames + selectionUsageLines();
}

namespace {

// Splits at the first x, so 1024x768 gives 1024 and 768, and zero or negative sizes are refused.
// The range is tested after the numbers are stored, so width and height may have changed even when
// this returns false.
bool parseSize(std::string_view text, int32_t& width, int32_t& height) {
    size_t cross = text.find('x');
    if (cross == std::string_view::npos)
        return false;
    return parseNumber(text.substr(0, cross), width) && parseNumber(text.substr(cross + 1), height) &&
           width > 0 && height > 0;
}

}  // namespace

int32_t turntableFrameCount(const PictureOptions& picture) {
    const double frames = std::round(picture.turntableSeconds * picture.framesPerSecond);
    return frames >= 1.0 ? static_cast<int32_t>(frames) : 1;
}

// A loose test for a % followed by optional digits and a d. It also accepts forms that
// numberedFramePath refuses, such as %5d, so that checkPictureOptions can answer them with the
// message about frame names instead of the one about missing .mp4.
bool namesNumberedFrames(std::string_view path) {
    for (size_t percent = path.find('%'); percent != std::string_view::npos; percent = path.find('%', percent + 1)) {
        size_t end = percent + 1;
        while (end < path.size() && path[end] >= '0' && path[end] <= '9')
            ++end;
        if (end < path.size() && path[end] == 'd')
            return true;
    }
    return false;
}

// Expands the pattern for one frame: frames/%04d.png with frame 7 gives frames/0007.png, and %%
// gives a single %. It returns false for any other use of %, and path changes only on success.
bool numberedFramePath(std::string_view pattern, int32_t frame, std::string& path) {
    std::string result;
    int numbers = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%') {
            result += pattern[at];
            continue;
        }
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            result += '%';
            ++at;
            continue;
        }
        // %d or %0Nd: the digits after a leading 0 are the width.
        size_t end = at + 1;
        int32_t width = 0;
        if (end < pattern.size() && pattern[end] == '0') {
            // The increment comes first to step over the leading 0. For %04d the width becomes 4;
            // %0d leaves it at 0 and is refused, as is %012d with its width above 9.
            while (++end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9')
                width = width * 10 + (pattern[end] - '0');
            if (width == 0 || width > 9)
                return false;
        }
        if (end >= pattern.size() || pattern[end] != 'd')
            return false;
        std::string digits = std::to_string(frame);
        // Pads only when digits are missing, as the unsigned subtraction would wrap otherwise.
        // Longer numbers are kept whole: 12345 with %04d stays 12345.
        if (digits.size() < size_t(width))
            digits.insert(0, size_t(width) - digits.size(), '0');
        result += digits;
        ++numbers;
        // Stops on the d, which the loop's own increment then passes.
        at = end;
    }
    // Without a number every frame would get the same name and overwrite the one before.
    if (numbers != 1)
        return false;
    path = result;
    return true;
}

namespace {

// The flag tells whether a value follows the option. An option added here also needs a branch in
// applyOption, whose last branch treats whatever remains as --set.
const std::vector<CommandLineOption> renderCommandLineOptions = {
    {"--size", true}, {"--position", true}, {"--yaw", true}, {"--pitch", true},
    {"--frames", true}, {"-o", true},       {"--set", true}, {"--frame", false}, {"--settings", true},
    // Pictures and movies: applyPictureOption.
    {"--tile-size", true}, {"--supersample", true}, {"--filter", true}, {"--transparent", false},
    {"--turntable", true}, {"--fps", true}, {"--view", true},
};

// Routes these options to applyPictureOption. A picture option listed only in the table above
// would end up in the --set branch.
const char* const pictureOptionNames[] = {"--tile-size", "--supersample", "--filter", "--transparent",
                                          "--turntable", "--fps",         "--view"};

bool isPictureOption(std::string_view option) {
    for (const char* name : pictureOptionNames) {
        if (option == name)
            return true;
    }
    return false;
}

// Needs an exact match, sign included; for other text view keeps its value.
bool parseAxisView(std::string_view text, AxisView& view) {
    const struct {
        const char* name;
        AxisView view;
    } views[] = {{"+x", AxisView::PlusX}, {"-x", AxisView::MinusX}, {"+y", AxisView::PlusY},
                 {"-y", AxisView::MinusY}, {"+z", AxisView::PlusZ}, {"-z", AxisView::MinusZ}};
    for (const auto& candidate : views) {
        if (text == candidate.name) {
            view = candidate.view;
            return true;
        }
    }
    return false;
}

bool parseFilter(std::string_view text, DownsampleFilter& filter) {
    if (text == "box")
        filter = DownsampleFilter::Box;
    else if (text == "lanczos")
        filter = DownsampleFilter::Lanczos;
    else
        return false;
    return true;
}

// One picture or movie option's value into picture; false for a malformed one.
bool applyPictureOption(std::string_view option, std::string_view value, PictureOptions& picture) {
    if (option == "--tile-size")
        return parseSize(value, picture.tileWidth, picture.tileHeight);
    if (option == "--supersample")
        return parseNumber(value, picture.supersample) && picture.supersample >= 1 && picture.supersample <= 4;
    if (option == "--filter")
        return parseFilter(value, picture.filter);
    if (option == "--transparent") {
        picture.transparent = true;
        return true;
    }
    // Zero is refused because checkPictureOptions reads a duration of zero or less as no movie.
    if (option == "--turntable")
        return parseNumber(value, picture.turntableSeconds) && picture.turntableSeconds > 0.0 &&
               picture.turntableSeconds <= 3600.0;
    if (option == "--fps")
        return parseNumber(value, picture.framesPerSecond) && picture.framesPerSecond >= 1 &&
               picture.framesPerSecond <= 240;
    // Reached for --view, the one name in pictureOptionNames not handled above. axisViewGiven
    // records that a view was chosen, since axisView alone cannot show it.
    picture.axisViewGiven = parseAxisView(value, picture.axisView);
    return picture.axisViewGiven;
}

bool endsWith(std::string_view text, std::string_view ending) {
    // The length test guards the subtraction, which would wrap for a text shorter than the ending.
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// Looks at the arguments themselves, because a yaw given as 0 looks the same in the options as the
// default.
bool givenOption(const CommandLine& commandLine, std::string_view name) {
    for (const CommandLineArgument& argument : commandLine.arguments) {
        if (argument.option == name)
            return true;
    }
    return false;
}

// The picture options that depend on others; the reason in error for a combination that cannot be
// made.
bool checkPictureOptions(const CommandLine& commandLine, RenderOptions& options, std::string& error) {
    const PictureOptions& picture = options.picture;
    if (picture.axisViewGiven) {
        if (givenOption(commandLine, "--yaw") || givenOption(commandLine, "--pitch")) {
            error = "--view sets the yaw and pitch; give either --view or --yaw and --pitch";
            return false;
        }
        // The view fixes only the direction, so framing has to find the distance.
        options.frame = true;
    }
    // Without a movie only a stray --fps is an error; the rules below concern --turntable alone.
    if (picture.turntableSeconds <= 0.0) {
        if (givenOption(commandLine, "--fps")) {
            error = "--fps is the frame rate of a --turntable movie";
            return false;
        }
        return true;
    }
    if (namesNumberedFrames(options.outputPath)) {
        std::string firstFrame;
        // A trial run with frame 0 to check the pattern before anything is rendered; the resulting
        // name is not used.
        if (!numberedFramePath(options.outputPath, 0, firstFrame)) {
            error = "invalid frame names '" + options.outputPath + "': one %d or %0Nd, and %% for %";
            return false;
        }
        // Numbered frames are done here, so the MP4 rules on alpha and even sizes do not apply to
        // them: --transparent and a size such as 1023x767 are fine.
        return true;
    }
    if (picture.transparent && endsWith(options.outputPath, ".mp4")) {
        error = "an MP4 movie has no alpha channel; --transparent needs PNG frames, -o frames/%04d.png";
        return false;
    }
    if (!endsWith(options.outputPath, ".mp4")) {
        error = "--turntable writes -o NAME.mp4 or numbered PNG frames, -o frames/%04d.png";
        return false;
    }
    if (options.width % 2 != 0 || options.height % 2 != 0) {
        error = "an MP4 movie needs an even width and height, not " + std::to_string(options.width) + "x" +
                std::to_string(options.height);
        return false;
    }
    return true;
}

// Reads one option's value into options or settings; false with error set for a malformed one.
bool applyOption(const CommandLineArgument& argument, RenderOptions& options, RenderSettings& settings,
                 std::string& error) {
    std::string_view option = argument.option;
    std::string_view value = argument.value;
    bool valid = false;
    if (option == "--size") {
        valid = parseSize(value, options.width, options.height);
    } else if (option == "--position") {
        valid = parseNumberList(value, ',', 3, options.position);
    } else if (option == "--yaw") {
        valid = parseNumber(value, options.yaw);
    } else if (option == "--pitch") {
        valid = parseNumber(value, options.pitch);
    } else if (option == "--frames") {
        valid = parseNumber(value, options.frames) && options.frames >= 0;
    } else if (option == "--frame") {
        options.frame = true;
        valid = true;
    } else if (option == "--settings") {
        valid = true;  // read before every other option (applySettingsFiles)
    } else if (option == "--clip" || option == "--slab") {
        valid = true;  // read after every other option (applyClippingOptions)
    } else if (option == "-o") {
        options.outputPath = std::string(value);
        // An empty name counts as malformed, although the option was given.
        valid = !value.empty();
    } else if (isPictureOption(option)) {
        valid = applyPictureOption(option, value, options.picture);
    } else {
        // What remains is --set. The split is at the first equals sign, so any later one belongs
        // to the value. This branch returns directly because its own messages say more than the
        // general one below.
        size_t equals = value.find('=');
        if (equals == std::string_view::npos) {
            error = "expected NAME=VALUE after --set, got '" + std::string(value) + "'";
            return false;
        }
        return applySetting(settings, value.substr(0, equals), value.substr(equals + 1), error);
    }
    if (!valid)
        error = "invalid value '" + std::string(value) + "' for " + std::string(option);
    return valid;
}

}  // namespace

namespace {

// The viewer skips saved settings it cannot use value by value, and so does the batch: each is
// named on stderr and the picture is still made. A file that cannot be read is a bad command line.
bool applySettingsFile(const std::string& path, RenderSettings& settings, std::string& error) {
    SettingsSectionReading reading;
    if (!applyRenderSettingsFile(settings, path, reading, error))
        return false;
    for (const IgnoredSetting& ignored : reading.ignored)
        std::fprintf(stderr, "filumen-render: %s: ignored %s (%s)\n", path.c_str(), ignored.line.c_str(),
                     ignored.reason.c_str());
    // A missing section is only reported; the run goes on with the settings as they were.
    if (!reading.found)
        std::fprintf(stderr, "filumen-render: %s holds no [%s][%s] section; no settings taken from it\n",
                     path.c_str(), settingsSectionType, renderSettingsEntry);
    return true;
}

// Every --settings FILE, in order, so that the --set options apply on top of them.
bool applySettingsFiles(const CommandLine& commandLine, RenderSettings& settings, std::string& error) {
    for (const CommandLineArgument& argument : commandLine.arguments) {
        // Files are applied one after another, so where two set the same value the later one wins.
        // The first unreadable file ends the loop.
        if (argument.option == "--settings" && !applySettingsFile(std::string(argument.value), settings, error))
            return false;
    }
    return true;
}

// Takes the list by value and extends that copy, so the constant table stays as it is. Without
// these entries readCommandLine would not be told of the selection and clipping options.
std::vector<CommandLineOption> withSelectionOptions(std::vector<CommandLineOption> options) {
    options.insert(options.end(), selectionCommandLineOptions.begin(), selectionCommandLineOptions.end());
    options.insert(options.end(), clippingCommandLineOptions.begin(), clippingCommandLineOptions.end());
    return options;
}

}  // namespace

// Callers must look at the returned command line before they use the results: after an error,
// options and settings may be partly changed, while inputPaths is filled only when everything was
// accepted.
CommandLine parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, RenderSettings& settings) {
    CommandLine commandLine = readCommandLine(argc, argv, withSelectionOptions(renderCommandLineOptions));
    if (commandLineEnded(commandLine) || !applySettingsFiles(commandLine, settings, commandLine.error))
        return commandLine;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        // A true result means that the option was a selection option, not that its value was good;
        // a bad value shows in the error text. Other arguments go on to applyOption.
        if (applySelectionOption(argument, options.selection, commandLine.error)) {
            if (!commandLine.error.empty())
                return commandLine;
            continue;
        }
        // An argument with an empty option is an operand and is passed over here;
        // commandLineOperands collects those below.
        if (!argument.option.empty() && !applyOption(argument, options, settings, commandLine.error))
            return commandLine;
    }
    // After the --set options, so that the planes win over the settings they set.
    if (!applyClippingOptions(commandLine, settings, commandLine.error))
        return commandLine;
    std::vector<std::string_view> operands = commandLineOperands(commandLine);
    if (operands.empty()) {
        commandLine.error = "expected a line-data FILE";
        return commandLine;
    }
    // Runs after the loop because options may come in any order: -o or --size can follow
    // --turntable.
    if (!checkPictureOptions(commandLine, options, commandLine.error))
        return commandLine;
    options.inputPaths.assign(operands.begin(), operands.end());
    return commandLine;
}
