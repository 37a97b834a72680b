// filumen-generate: writes synthetic line-data files (samples, test fixtures, benchmark input).

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "tools/LineFileWriter.h"
#include "platform/NumberText.h"
#include "tools/RealUnitWriters.h"
#include "tools/SceneGenerator.h"

namespace {

// The numbers here are plain text, tied to the writers and scene defaults by nothing but care, so
// a change there has to be repeated here. With the stated mapping, x from 0 to 1 becomes -60 to
// 90, y 20 to 170, z -75 to 75, and data 0 to 1 becomes 0.3 to 2.8.
const char* const usage =
    "Usage: filumen-generate [--polylines N] [--vertices-per-polyline M] [--seed S] SCENE FILE\n"
    "\n"
    "Writes a line-data file of the type FILE's extension names, with y up. The same options\n"
    "always give the same file.\n"
    "  .obj   \"v x y z\", \"vt d\" per vertex, \"l\" with the consecutive 1-based vertex indices\n"
    "         per polyline, LF line ends; positions inside the unit cube\n"
    "  .vtk   legacy VTK polydata, binary, version 5.1 (OFFSETS and CONNECTIVITY), float POINTS,\n"
    "         LINES and POINT_DATA SCALARS \"data\"\n"
    "  .tck   MRtrix tracks, Float32LE, and the values in the .tsf file of the same name\n"
    "  .trk   TrackVis tracks, little-endian, one scalar \"data\"\n"
    "  .csv   columns line,x,y,z,data\n"
    "All but .obj hold real units: positions * 150 + (-60, 20, -75) (millimetres) and data\n"
    "* 2.5 + 0.3, from the six decimals the .obj file holds; the viewer fits them back into the\n"
    "unit cube.\n"
    "\n"
    "Scenes (default polylines x vertices per polyline):\n"
    "  helices     16 x 500    helices with varying radius, taper, turns and handedness\n"
    "  swirl       100 x 250   streamlines of a vortex with inflow and updraft; a streamline\n"
    "                          ends early where it leaves the cube, so M is a maximum; the\n"
    "                          streamlines fill the cube from its corner, as fitted files do\n"
    "  bundle      150 x 120   a twisting fibre bundle; data varies along and across the fibres\n"
    "  synthetic   10000 x 100 smooth random walks for benchmarks: as .obj, 10000 x 100 is\n"
    "                          about 48 MB, 100000 x 100 (10M vertices) about 500 MB\n"
    "  brain       10000 x 200 a whole-brain tractogram, roughly: streamlines of 48 crossing\n"
    "                          fibre bundles in a brain-shaped volume, of M/4 to M vertices\n"
    "                          (50 to 200 by default); as .tck, 800000 streamlines are about\n"
    "                          10^8 vertices and 1.2 GB, written track by track\n"
    "\n"
    "Options:\n"
    "  --polylines N               number of polylines (streamlines, fibres, helices)\n"
    "  --vertices-per-polyline M   vertices of every polyline, at least 1\n"
    "  --seed S                    seed of the random choices (default 1)\n"
    "  --help                      show this text\n"
    "  --version                   show the version\n";

// The flag tells whether the option takes a value. A new entry also needs its own branch in
// applyOption, whose last line takes whatever is left as the seed.
const std::vector<CommandLineOption> generateOptions = {
    {"--polylines", true}, {"--vertices-per-polyline", true}, {"--seed", true}};

// Reads an option's value into options; false for a malformed one.
bool applyOption(const CommandLineArgument& argument, SceneOptions& options) {
    if (argument.option == "--polylines")
        return parseNumber(argument.value, options.polylineCount);
    // A count of 0 parses but is refused. By then it is already stored in options, so options must
    // not be used after a false return.
    if (argument.option == "--vertices-per-polyline")
        return parseNumber(argument.value, options.verticesPerPolyline) && options.verticesPerPolyline > 0;
    // Reached for --seed only, because the caller skips operands and generateOptions lists no
    // fourth option.
    return parseNumber(argument.value, options.seed);
}

// Reads the command line into options and the output path; a bad one leaves its reason in the
// returned command line. The scene's defaults apply first, whatever the order of the arguments.
CommandLine parseArguments(int argc, char** argv, SceneOptions& options, std::string& path) {
    CommandLine commandLine = readCommandLine(argc, argv, generateOptions);
    // An ended command line goes back untouched; the operand check below would otherwise replace
    // its outcome with its own error.
    if (commandLineEnded(commandLine))
        return commandLine;
    std::vector<std::string_view> operands = commandLineOperands(commandLine);
    // Has no value until parseSceneKind succeeds, so it may be read only after that check.
    SceneKind kind;
    if (operands.size() != 2) {
        commandLine.error = "expected SCENE and FILE";
        return commandLine;
    }
    if (!parseSceneKind(operands[0], kind)) {
        commandLine.error = "unknown scene " + std::string(operands[0]);
        return commandLine;
    }
    // Replaces the whole struct, so it has to come before the loop that applies the options. For
    // "--polylines 50 helices a.obj" the defaults give 16 x 500, then the loop makes it 50 x 500.
    options = defaultSceneOptions(kind);
    path = operands[1];
    for (const CommandLineArgument& argument : commandLine.arguments) {
        // An argument with an empty option is an operand, SCENE or FILE. Without this test
        // applyOption would try to read "helices" as a seed and fail.
        if (!argument.option.empty() && !applyOption(argument, options)) {
            commandLine.error =
                "invalid value '" + std::string(argument.value) + "' for " + std::string(argument.option);
            return commandLine;
        }
    }
    return commandLine;
}

}  // namespace

int main(int argc, char** argv) {
    SceneOptions options;
    std::string path;
    // parseArguments fills options and path while the arguments of this call are evaluated, so
    // both are ready once a negative status lets the run go on.
    int status = finishCommandLine(parseArguments(argc, argv, options, path), "filumen-generate", usage);
    if (status >= 0) return status;

    try {
        // The file is written in this call; the summary it returns serves only the line printed
        // below.
        LineFileSummary summary = writeSceneFile(path, options);
        // %llu requires exactly unsigned long long, hence the casts, whatever integer types the
        // summary uses.
        std::printf("%s: %llu polylines, %llu vertices, %llu bytes\n", path.c_str(),
                    static_cast<unsigned long long>(summary.polylineCount),
                    static_cast<unsigned long long>(summary.vertexCount),
                    static_cast<unsigned long long>(summary.byteCount));
    } catch (const std::invalid_argument& error) {
        // A FILE of no type the generator writes is a bad command line.
        CommandLine wrongType;
        // An error set by hand sends this case through finishCommandLine like a parsing error, so
        // both are reported the same way. The handler has to stand before the one for
        // std::exception, the base class, which would otherwise catch it first. Any
        // invalid_argument that leaves writeSceneFile ends up here.
        wrongType.error = error.what();
        return finishCommandLine(wrongType, "filumen-generate", usage);
    } catch (const std::exception& error) {
        // Other failures, such as those while writing, are reported without going through the
        // command-line handling and give status 1.
        std::fprintf(stderr, "filumen-generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
