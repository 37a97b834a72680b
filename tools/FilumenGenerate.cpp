// filumen-generate: writes synthetic line-data files (samples, test fixtures, benchmark input).

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/LineFileWriter.h"
#include "tools/NumberText.h"
#include "tools/RealUnitWriters.h"
#include "tools/SceneGenerator.h"

namespace {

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
    "\n"
    "Options:\n"
    "  --polylines N               number of polylines (streamlines, fibres, helices)\n"
    "  --vertices-per-polyline M   vertices of every polyline, at least 1\n"
    "  --seed S                    seed of the random choices (default 1)\n"
    "  --help                      show this text\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "filumen-generate: %s\n\n%s", message.c_str(), usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> positional;
    uint32_t polylineCount = 0;
    uint32_t verticesPerPolyline = 0;
    uint64_t seed = 1;
    bool polylinesGiven = false;
    bool verticesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument.substr(0, 2) != "--") {
            positional.push_back(argument);
            continue;
        }
        if (i + 1 == argc) return usageError("missing value after " + std::string(argument));
        std::string_view value = argv[++i];
        bool valid = false;
        if (argument == "--polylines") {
            valid = parseNumber(value, polylineCount);
            polylinesGiven = true;
        } else if (argument == "--vertices-per-polyline") {
            valid = parseNumber(value, verticesPerPolyline) && verticesPerPolyline > 0;
            verticesGiven = true;
        } else if (argument == "--seed") {
            valid = parseNumber(value, seed);
        } else {
            return usageError("unknown option " + std::string(argument));
        }
        if (!valid) {
            return usageError("invalid value '" + std::string(value) + "' for " + std::string(argument));
        }
    }
    if (positional.size() != 2) return usageError("expected SCENE and FILE");

    SceneKind kind;
    if (!parseSceneKind(positional[0], kind)) {
        return usageError("unknown scene " + std::string(positional[0]));
    }
    SceneOptions options = defaultSceneOptions(kind);
    if (polylinesGiven) options.polylineCount = polylineCount;
    if (verticesGiven) options.verticesPerPolyline = verticesPerPolyline;
    options.seed = seed;

    std::string path(positional[1]);
    try {
        LineFileSummary summary = writeSceneFile(path, options);
        std::printf("%s: %llu polylines, %llu vertices, %llu bytes\n", path.c_str(),
                    static_cast<unsigned long long>(summary.polylineCount),
                    static_cast<unsigned long long>(summary.vertexCount),
                    static_cast<unsigned long long>(summary.byteCount));
    } catch (const std::invalid_argument& error) {
        return usageError(error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "filumen-generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
