// filumen-info: loads line-data files the way the viewer does and prints their figures, as text or
// as JSON for scripts.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "formats/LineDataFile.h"
#include "data/LineDataset.h"
#include "data/LineGeometry.h"
#include "platform/CommandLine.h"
#include "tools/JsonWriter.h"

namespace {

const char* const usage =
    "Usage: filumen-info [--json] [--vertices] [--indices] [--value NAME] FILE...\n"
    "\n"
    "Loads each FILE like the viewer and prints the figures of its statistics window. FILE is a\n"
    "line-data file (.obj), legacy VTK polydata (.vtk), MRtrix tracks (.tck, values from the\n"
    ".tsf file of the same name), TrackVis tracks (.trk) or a CSV table (.csv); all but .obj are\n"
    "fitted into the unit cube, and their original bounds and data range are printed too, with\n"
    "the value arrays the file offers and the one the data values came from.\n"
    "Messages about a file (numbers that do not convert, a file cut short, skipped cells) go to\n"
    "stderr. A file that cannot be loaded, or holds no polylines, prints the reason on stderr;\n"
    "the other files are still loaded and printed, in order, and the exit status is 1.\n"
    "Several files print one block each, in order; with --json one object\n"
    "{\"files\": [...], \"unionBoundsMin\": [x, y, z], \"unionBoundsMax\": [x, y, z]} whose files\n"
    "are the objects one FILE prints, for the files that loaded, and whose union is of their\n"
    "bounds in their own units: the original bounds of fitted files, the [0, 1] bounds of .obj.\n"
    "\n"
    "Options:\n"
    "  --json      print one JSON object: fileName, loadingTime, preprocessTime, boundsMin,\n"
    "              boundsMax, dataMin, dataMax, lineCount, vertexCount, polylineCount,\n"
    "              maxSegmentLength, maxNeighbourLengthSum (times in seconds), fitted (true or\n"
    "              false), for fitted files originalBoundsMin, originalBoundsMax,\n"
    "              originalDataMin, originalDataMax (as doubles), valueNames (the value arrays)\n"
    "              and valueName (the one chosen, \"\" for none), for files with per-polyline\n"
    "              values or groups (TRX) polylineValueNames and groups ([{\"name\": N,\n"
    "              \"polylineCount\": C}, ...]), and warnings (the messages\n"
    "              about the file besides number conversions). Floats read back to the same\n"
    "              32-bit value; non-finite ones are the strings \"nan\", \"inf\", \"-inf\".\n"
    "              Text that is not UTF-8 (file names) has U+FFFD for each ill-formed part\n"
    "  --vertices  add \"polylines\": [[[x, y, z, data, curvature], ...], ...], the preprocessed\n"
    "              vertices as the GPU receives them (implies --json)\n"
    "  --indices   add \"indices\": the line-strip-with-adjacency index list (implies --json)\n"
    "  --value NAME  take the data value from the value array NAME (a VTK SCALARS or FIELD\n"
    "              array, CSV column, TrackVis scalar or property, the .tsf file of a .tck\n"
    "              file, a TRX dpv array or a .vtp PointData array) instead of the first one\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

struct InfoOptions {
    bool json = false;
    bool vertices = false;
    bool indices = false;
    std::string valueName;
    std::vector<std::string> paths;
};

const std::vector<CommandLineOption> infoOptions = {{"--json", false}, {"--vertices", false}, {"--indices", false},
                                                   {"--value", true}};

// Reads the command line into options; a bad one leaves its reason in the returned command line.
CommandLine parseArguments(int argc, char** argv, InfoOptions& options) {
    CommandLine commandLine = readCommandLine(argc, argv, infoOptions);
    if (commandLineEnded(commandLine)) return commandLine;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        if (argument.option == "--json") options.json = true;
        if (argument.option == "--vertices") options.vertices = true;
        if (argument.option == "--indices") options.indices = true;
        if (argument.option == "--value") options.valueName = argument.value;
    }
    options.json = options.json || options.vertices || options.indices;
    for (std::string_view operand : commandLineOperands(commandLine)) options.paths.emplace_back(operand);
    if (options.paths.empty()) commandLine.error = "no FILE given";
    return commandLine;
}

void printStatistics(const LineDataset& dataset) {
    std::printf("File:             %s\n", dataset.fileName.c_str());
    std::printf("Line-Count:       %d\n", dataset.lineCount);
    std::printf("Polyline-Count:   %zu\n", dataset.polylines.size());
    std::printf("Vertex-Count:     %d\n", dataset.vertexCount);
    std::printf("\n");
    std::printf("Dimensions:       %.1f x %.1f x %.1f\n", dataset.boundsMax[0] - dataset.boundsMin[0],
                dataset.boundsMax[1] - dataset.boundsMin[1], dataset.boundsMax[2] - dataset.boundsMin[2]);
    std::printf("Data-Bounds:  %.5f - %.5f\n", dataset.dataMin, dataset.dataMax);
    if (dataset.fitted) {
        const double* low = dataset.originalBoundsMin;
        const double* high = dataset.originalBoundsMax;
        std::printf("Original-Bounds:  (%g, %g, %g) - (%g, %g, %g)\n", low[0], low[1], low[2], high[0],
                    high[1], high[2]);
        std::printf("Original-Data:    %g - %g\n", dataset.originalDataMin, dataset.originalDataMax);
        std::printf("Data-Value:       %s\n", dataset.valueName.empty() ? "(none: all 0)" : dataset.valueName.c_str());
        std::string names;
        for (const std::string& name : dataset.valueNames) names += (names.empty() ? "" : ", ") + name;
        std::printf("Value-Names:      %s\n", names.empty() ? "(none)" : names.c_str());
    }
    for (const PolylineGroup& group : dataset.groups) {
        std::printf("Group:            %s (%zu polylines)\n", group.name.c_str(), group.polylines.size());
    }
    std::printf("\n");
    std::printf("Loading-Time:     %.3f s\n", dataset.loadingTime);
    std::printf("Preprocess-Time:  %.3f s\n", dataset.preprocessTime);
}

// Writes the text gathered so far once it is large, so that huge vertex lists are streamed.
void writeOut(std::string& out, bool evenIfSmall) {
    if (out.size() < (1u << 20) && !evenIfSmall) return;
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
}

void appendKey(std::string& out, const char* key) {
    out += ",\n  \"";
    out += key;
    out += "\": ";
}

// One name for both precisions, so the helpers below serve the float statistics and the double
// original figures alike.
void appendJsonNumber(std::string& out, float value) { appendJsonFloat(out, value); }
void appendJsonNumber(std::string& out, double value) { appendJsonDouble(out, value); }

template <typename Real>
void appendNumberArray(std::string& out, const Real* values, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        appendJsonNumber(out, values[i]);
    }
    out += ']';
}

void appendPolylines(std::string& out, const LineDataset& dataset) {
    appendKey(out, "polylines");
    out += '[';
    for (size_t p = 0; p < dataset.polylines.size(); ++p) {
        out += p > 0 ? ",\n    [" : "\n    [";
        const Polyline& polyline = dataset.polylines[p];
        for (size_t v = 0; v < polyline.size(); ++v) {
            if (v > 0) out += ',';
            const LineVertex& vertex = polyline[v];
            const float fields[5] = {vertex.position[0], vertex.position[1], vertex.position[2], vertex.data,
                                     vertex.curvature};
            appendNumberArray(out, fields, 5);
        }
        out += ']';
        writeOut(out, false);
    }
    out += dataset.polylines.empty() ? "]" : "\n  ]";
}

void appendIndices(std::string& out, const LineDataset& dataset) {
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    appendKey(out, "indices");
    out += '[';
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonInteger(out, indices[i]);
        writeOut(out, false);
    }
    out += ']';
}

template <typename Real>
void appendNumberField(std::string& out, const char* key, Real value) {
    appendKey(out, key);
    appendJsonNumber(out, value);
}

void appendIntegerField(std::string& out, const char* key, int64_t value) {
    appendKey(out, key);
    appendJsonInteger(out, value);
}

template <typename Real>
void appendArrayField(std::string& out, const char* key, const Real (&values)[3]) {
    appendKey(out, key);
    appendNumberArray(out, values, 3);
}

// Whether the file was fitted into the unit cube and, if so, its own bounds and data range.
void appendFitting(std::string& out, const LineDataset& dataset) {
    appendKey(out, "fitted");
    out += dataset.fitted ? "true" : "false";
    if (dataset.fitted) {
        appendArrayField(out, "originalBoundsMin", dataset.originalBoundsMin);
        appendArrayField(out, "originalBoundsMax", dataset.originalBoundsMax);
        appendNumberField(out, "originalDataMin", dataset.originalDataMin);
        appendNumberField(out, "originalDataMax", dataset.originalDataMax);
        appendKey(out, "valueNames");
        out += '[';
        for (size_t i = 0; i < dataset.valueNames.size(); ++i) {
            if (i > 0) out += ", ";
            appendJsonString(out, dataset.valueNames[i]);
        }
        out += ']';
        appendKey(out, "valueName");
        appendJsonString(out, dataset.valueName);
    }
}

// The per-polyline value arrays and the groups with their sizes, for the files that have them.
void appendPolylineArrays(std::string& out, const LineDataset& dataset) {
    if (dataset.polylineValues.empty() && dataset.groups.empty()) return;
    appendKey(out, "polylineValueNames");
    out += '[';
    for (size_t i = 0; i < dataset.polylineValues.size(); ++i) {
        if (i > 0) out += ", ";
        appendJsonString(out, dataset.polylineValues[i].name);
    }
    out += ']';
    appendKey(out, "groups");
    out += '[';
    for (size_t i = 0; i < dataset.groups.size(); ++i) {
        out += i > 0 ? ", {" : "{";
        out += "\"name\": ";
        appendJsonString(out, dataset.groups[i].name);
        out += ", \"polylineCount\": " + std::to_string(dataset.groups[i].polylines.size()) + "}";
    }
    out += ']';
}

void appendWarnings(std::string& out, const LineDataset& dataset) {
    appendKey(out, "warnings");
    out += '[';
    for (size_t i = 0; i < dataset.loadWarnings.size(); ++i) {
        if (i > 0) out += ", ";
        appendJsonString(out, dataset.loadWarnings[i]);
    }
    out += ']';
}

// Writes the object of one file; out may hold text to write before it.
void printJson(const LineDataset& dataset, const InfoOptions& options, std::string out = {}) {
    out += "{\n  \"fileName\": ";
    appendJsonString(out, dataset.fileName);
    appendNumberField(out, "loadingTime", dataset.loadingTime);
    appendNumberField(out, "preprocessTime", dataset.preprocessTime);
    appendArrayField(out, "boundsMin", dataset.boundsMin);
    appendArrayField(out, "boundsMax", dataset.boundsMax);
    appendNumberField(out, "dataMin", dataset.dataMin);
    appendNumberField(out, "dataMax", dataset.dataMax);
    appendIntegerField(out, "lineCount", dataset.lineCount);
    appendIntegerField(out, "vertexCount", dataset.vertexCount);
    appendIntegerField(out, "polylineCount", static_cast<int64_t>(dataset.polylines.size()));
    appendNumberField(out, "maxSegmentLength", dataset.maxSegmentLength);
    appendNumberField(out, "maxNeighbourLengthSum", dataset.maxNeighbourLengthSum);
    appendFitting(out, dataset);
    appendPolylineArrays(out, dataset);
    appendWarnings(out, dataset);
    if (options.vertices) appendPolylines(out, dataset);
    if (options.indices) appendIndices(out, dataset);
    out += "\n}";
    if (options.paths.size() == 1) out += '\n';
    writeOut(out, true);
}

// The bounds of the loaded files in their own units, for several files.
struct UnionBounds {
    bool empty = true;
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {0.0, 0.0, 0.0};

    void add(const LineDataset& dataset) {
        for (int axis = 0; axis < 3; ++axis) {
            const double low = dataset.fitted ? dataset.originalBoundsMin[axis] : dataset.boundsMin[axis];
            const double high = dataset.fitted ? dataset.originalBoundsMax[axis] : dataset.boundsMax[axis];
            min[axis] = empty ? low : std::min(min[axis], low);
            max[axis] = empty ? high : std::max(max[axis], high);
        }
        empty = false;
    }
};

// Loads the file at path and prints its figures; on failure prints why on stderr and returns
// false. printed counts the files printed before.
bool printFile(const std::string& path, const InfoOptions& options, size_t printed, UnionBounds& bounds) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    try {
        LineDataset dataset;
        loadLineDataFile(dataset, path, options.valueName);
        if (dataset.vertexCount == 0) {
            std::fprintf(stderr, "file %s holds no polylines\n", fileName.c_str());
            return false;
        }
        const bool several = options.paths.size() > 1;
        if (options.json) {
            printJson(dataset, options, !several ? "" : printed == 0 ? "{\"files\": [\n" : ",\n");
        } else {
            if (printed > 0) std::printf("\n");
            printStatistics(dataset);
        }
        bounds.add(dataset);
        return true;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "not enough memory to load file %s\n", fileName.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return false;
}

void printUnionBounds(const UnionBounds& bounds) {
    std::string out = "],\n\"unionBoundsMin\": ";
    appendNumberArray(out, bounds.min, 3);
    out += ",\n\"unionBoundsMax\": ";
    appendNumberArray(out, bounds.max, 3);
    out += "}\n";
    writeOut(out, true);
}

}  // namespace

int main(int argc, char** argv) {
    InfoOptions options;
    int status = finishCommandLine(parseArguments(argc, argv, options), "filumen-info", usage);
    if (status >= 0) return status;

    status = 0;
    size_t printed = 0;
    UnionBounds bounds;
    for (const std::string& path : options.paths) {
        if (printFile(path, options, printed, bounds)) {
            ++printed;
        } else {
            status = 1;
        }
        std::fflush(stdout);
    }
    if (options.json && options.paths.size() > 1 && printed > 0) printUnionBounds(bounds);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "filumen-info: could not write the output\n");
        return 1;
    }
    return status;
}
