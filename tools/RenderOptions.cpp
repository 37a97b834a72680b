#include "tools/RenderOptions.h"

#include <cstring>
#include <vector>

#include "platform/NumberText.h"

namespace {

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
    "  --set NAME=VALUE      sets a render setting, e.g. --set colorMode=Direction\n"
    "                        --set colorMap=viridis or --set tubeColor=0.2,0.4,0.9; repeatable.\n"
    "                        Modes take their number or Static, Data, Length, Curvature,\n"
    "                        Direction (colour only), PolylineLength, PolylineMean, Polyline;\n"
    "                        colorMap gradient, viridis, magma, inferno, plasma, cividis, turbo,\n"
    "                        coolwarm, gray. Names:";

const char* const usageAfterSettingNames =
    "  -o FILE.png           writes the picture as PNG\n"
    "  --frames N            renders N more frames and prints the median, minimum and maximum\n"
    "                        milliseconds of the clear, tube and resolve passes and the frame\n"
    "  --help                shows this text\n"
    "  --version             shows the version\n";

// The names of every setting, wrapped below the --set option's text.
std::string settingNameLines() {
    constexpr size_t optionColumn = 24;
    constexpr size_t lineWidth = 94;
    std::string lines;
    size_t lineLength = optionColumn + 6;
    for (const RenderSettingRow& row : renderSettingTable) {
        const size_t nameLength = std::strlen(row.name);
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

}  // namespace

std::string renderUsage() {
    return usageBeforeSettingNames + settingNameLines() + usageAfterSettingNames;
}

namespace {

bool parseSize(std::string_view text, int32_t& width, int32_t& height) {
    size_t cross = text.find('x');
    if (cross == std::string_view::npos)
        return false;
    return parseNumber(text.substr(0, cross), width) && parseNumber(text.substr(cross + 1), height) &&
           width > 0 && height > 0;
}

}  // namespace

namespace {

const std::vector<CommandLineOption> renderCommandLineOptions = {
    {"--size", true}, {"--position", true}, {"--yaw", true}, {"--pitch", true},
    {"--frames", true}, {"-o", true},       {"--set", true}, {"--frame", false}};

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
    } else if (option == "-o") {
        options.outputPath = std::string(value);
        valid = !value.empty();
    } else {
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

CommandLine parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, RenderSettings& settings) {
    CommandLine commandLine = readCommandLine(argc, argv, renderCommandLineOptions);
    if (commandLineEnded(commandLine))
        return commandLine;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        if (!argument.option.empty() && !applyOption(argument, options, settings, commandLine.error))
            return commandLine;
    }
    std::vector<std::string_view> operands = commandLineOperands(commandLine);
    if (operands.empty()) {
        commandLine.error = "expected a line-data FILE";
        return commandLine;
    }
    options.inputPaths.assign(operands.begin(), operands.end());
    return commandLine;
}
