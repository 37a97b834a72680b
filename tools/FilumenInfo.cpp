// filumen-info: loads a line-data file the way the viewer does and prints its figures, as text or
// as one JSON object for scripts.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "data/LineDataFile.h"
#include "data/LineDataset.h"
#include "data/LineGeometry.h"
#include "platform/CommandLine.h"
#include "tools/JsonWriter.h"

namespace {

const char* const usage =
    "Usage: filumen-info [--json] [--vertices] [--indices] [--value NAME] FILE\n"
    "\n"
    "Loads FILE like the viewer and prints the figures of its statistics window. FILE is a\n"
    "line-data file (.obj), legacy VTK polydata (.vtk), MRtrix tracks (.tck, values from the\n"
    ".tsf file of the same name), TrackVis tracks (.trk) or a CSV table (.csv); all but .obj are\n"
    "fitted into the unit cube, and their original bounds and data range are printed too.\n"
    "Messages about the file (numbers that do not convert, a file cut short, skipped cells) go\n"
    "to stderr; a file that cannot be loaded prints the reason on stderr and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --json      print one JSON object: fileName, loadingTime, preprocessTime, boundsMin,\n"
    "              boundsMax, dataMin, dataMax, lineCount, vertexCount, polylineCount,\n"
    "              maxSegmentLength, maxNeighbourLengthSum (times in seconds), fitted (true or\n"
    "              false), for fitted files originalBoundsMin, originalBoundsMax,\n"
    "              originalDataMin, originalDataMax (as doubles), and warnings (the messages\n"
    "              about the file besides number conversions). Floats read back to the same\n"
    "              32-bit value; non-finite ones are the strings \"nan\", \"inf\", \"-inf\"\n"
    "  --vertices  add \"polylines\": [[[x, y, z, data, curvature], ...], ...], the preprocessed\n"
    "              vertices as the GPU receives them (implies --json)\n"
    "  --indices   add \"indices\": the line-strip-with-adjacency index list (implies --json)\n"
    "  --value NAME  take the data value from the VTK SCALARS or FIELD array, CSV column or\n"
    "              TrackVis scalar named NAME instead of the first one\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

struct InfoOptions {
    bool json = false;
    bool vertices = false;
    bool indices = false;
    std::string valueName;
    std::string path;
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
    std::vector<std::string_view> operands = commandLineOperands(commandLine);
    if (operands.empty()) commandLine.error = "no FILE given";
    if (operands.size() > 1) commandLine.error = "only one FILE, please";
    if (operands.size() == 1) options.path = operands[0];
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
    }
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

void printJson(const LineDataset& dataset, const InfoOptions& options) {
    std::string out = "{\n  \"fileName\": ";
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
    appendWarnings(out, dataset);
    if (options.vertices) appendPolylines(out, dataset);
    if (options.indices) appendIndices(out, dataset);
    out += "\n}\n";
    writeOut(out, true);
}

}  // namespace

int main(int argc, char** argv) {
    InfoOptions options;
    int status = finishCommandLine(parseArguments(argc, argv, options), "filumen-info", usage);
    if (status >= 0) return status;

    LineDataset dataset;
    try {
        loadLineDataFile(dataset, options.path, options.valueName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    if (options.json) {
        printJson(dataset, options);
    } else {
        printStatistics(dataset);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "filumen-info: could not write the output\n");
        return 1;
    }
    return 0;
}
