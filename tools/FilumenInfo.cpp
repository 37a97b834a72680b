// filumen-info: loads line-data files the way the viewer does and prints their figures, as text or
// as JSON for scripts.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/LineDataFile.h"
#include "data/LineDataset.h"
#include "data/LineGeometry.h"
#include "data/PolylineSelection.h"
#include "formats/LineFileOutput.h"
#include "formats/WrittenLines.h"
#include "platform/CommandLine.h"
#include "tools/ClippingOptions.h"
#include "tools/JsonWriter.h"
#include "tools/SelectionOptions.h"

namespace {

// Turns the command line into InfoOptions, then takes the files one at a time: load, select,
// print, and add to two running totals, the union of the bounds and the polylines to save. Figures
// go to stdout and messages to stderr, so scripts can parse the first alone. The JSON for several
// files is written in pieces: printFile writes the opening or the comma before each object, and
// printUnionBounds the closing after the last. One count of printed files ties these pieces
// together, so it must grow exactly when an object has been written. The save comes last, since it
// needs the shown polylines of every file that loaded.
const char* const usage =
    "Usage: filumen-info [--json] [--vertices] [--indices] [--value NAME] FILE...\n"
    "       filumen-info [options] [selection options] [--save-shown OUT [--force]] FILE...\n"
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
    "\n"
    "Selection options (with any of them each file also prints Shown-Polylines and Shown-Vertices,\n"
    "in --json shownPolylineCount and shownVertexCount, and --indices lists the shown ones):\n"
    "%s"
    "  --save-shown OUT\n"
    "                writes the shown polylines of all FILEs, in their own coordinates and\n"
    "                values, to OUT in the type its extension names (.tck with OUT.tsf beside it\n"
    "                for the values, .trk, .trx, .vtk, .vtp or .obj, as filumen-convert writes)\n"
    "  --force       replace OUT (and its .tsf) when it exists; without it an existing OUT is\n"
    "                left untouched and the exit status is 1\n"
    "\n"
    "Clipping options, as filumen-render takes them; clipping is a view, so they are checked but\n"
    "change no count and no saved polyline:\n"
    "%s"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

// What the command line asks for. After parseArguments, json is true whenever vertices or indices
// is, so later code tests json alone to choose the output form. An empty savePath means that
// nothing is saved.
struct InfoOptions {
    bool json = false;
    PolylineCriteria selection;
    bool selectionGiven = false;  // any selection option, or --save-shown
    std::string savePath;
    bool force = false;
    bool vertices = false;
    bool indices = false;
    std::string valueName;
    std::vector<std::string> paths;
};

// The second member of each entry tells whether the option takes a value, as --value and
// --save-shown do. An option that parseArguments handles must be listed here or in one of the two
// shared lists.
std::vector<CommandLineOption> infoCommandLineOptions() {
    std::vector<CommandLineOption> options = {{"--json", false},      {"--vertices", false}, {"--indices", false},
                                              {"--value", true},      {"--save-shown", true}, {"--force", false}};
    options.insert(options.end(), selectionCommandLineOptions.begin(), selectionCommandLineOptions.end());
    options.insert(options.end(), clippingCommandLineOptions.begin(), clippingCommandLineOptions.end());
    return options;
}

// usage is a printf format with two %s places, so it has to pass through here before it is shown,
// and a literal percent sign in it would have to be doubled. The first call measures the length
// without writing.
std::string usageText() {
    std::string text(std::snprintf(nullptr, 0, usage, selectionUsage, clippingUsage), '\0');
    // The size passed includes the terminating null, which lands on the one std::string keeps
    // behind its last character. Passing text.size() alone would cut off the last character of the
    // text.
    std::snprintf(text.data(), text.size() + 1, usage, selectionUsage, clippingUsage);
    return text;
}

// The options that choose and save the shown polylines; false when argument is none of them.
bool applySelectionArgument(const CommandLineArgument& argument, InfoOptions& options, std::string& error) {
    if (argument.option == "--save-shown") {
        options.savePath = argument.value;
    } else if (argument.option == "--force") {
        options.force = true;
    } else if (!applySelectionOption(argument, options.selection, error)) {
        return false;
    }
    // --save-shown counts as a selection even with no criteria beside it, so that the shown list
    // exists when the polylines are saved. --force chooses nothing and leaves the flag as it was.
    // An argument refused above returns before this line, so it cannot switch the selection
    // figures on.
    options.selectionGiven = options.selectionGiven || argument.option != "--force";
    return true;
}

// Reads the command line into options; a bad one leaves its reason in the returned command line.
CommandLine parseArguments(int argc, char** argv, InfoOptions& options) {
    CommandLine commandLine = readCommandLine(argc, argv, infoCommandLineOptions());
    // When the command line has already come to its end, it is returned as it stands, so that the
    // missing FILE message below does not replace its outcome.
    if (commandLineEnded(commandLine)) return commandLine;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        if (applySelectionArgument(argument, options, commandLine.error)) continue;
        // An argument that is none of these four falls through without effect. The clipping
        // options do so, and are read from the whole command line after the loop.
        if (argument.option == "--json") options.json = true;
        if (argument.option == "--vertices") options.vertices = true;
        if (argument.option == "--indices") options.indices = true;
        if (argument.option == "--value") options.valueName = argument.value;
    }
    // The loop does not stop at a bad selection value; its reason waits in commandLine.error until
    // here. The check has to come before the clipping options, which report through the same
    // string.
    if (!commandLine.error.empty()) return commandLine;
    // These settings are dropped on return. They exist so that a malformed clipping option is
    // refused here too, although clipping changes no figure.
    RenderSettings checkedClipping;
    if (!applyClippingOptions(commandLine, checkedClipping, commandLine.error)) return commandLine;
    // Done after the loop, so the order of the options does not matter: --indices alone, before or
    // after other options, gives JSON.
    options.json = options.json || options.vertices || options.indices;
    for (std::string_view operand : commandLineOperands(commandLine)) options.paths.emplace_back(operand);
    if (options.paths.empty()) commandLine.error = "no FILE given";
    return commandLine;
}

// The shown polylines of one file; every polyline when no selection option was given.
struct FileSelection {
    std::vector<uint8_t> shown;
    ShownCounts counts;
};

FileSelection selectShown(const LineDataset& dataset, const InfoOptions& options) {
    FileSelection selection;
    // Without a selection the list stays empty, which here means "not computed" and not "nothing
    // shown". Code that reads shown or counts must therefore test selectionGiven first, or
    // savePath, which implies it.
    if (!options.selectionGiven) return selection;
    selection.shown = selectPolylines(dataset, options.selection);
    selection.counts = countShown(dataset, selection.shown);
    return selection;
}

// Prints shown against total, as in "12 of 40" for a file of 40 polylines of which 12 meet the
// criteria. To be called when a selection was made, since the counts are not worked out otherwise.
void printShownCounts(const LineDataset& dataset, const FileSelection& selection) {
    std::printf("Shown-Polylines:  %lld of %zu\n", static_cast<long long>(selection.counts.polylines),
                dataset.polylines.size());
    std::printf("Shown-Vertices:   %lld of %d\n", static_cast<long long>(selection.counts.vertices), dataset.vertexCount);
}

void printStatistics(const LineDataset& dataset) {
    std::printf("File:             %s\n", dataset.fileName.c_str());
    std::printf("Line-Count:       %d\n", dataset.lineCount);
    std::printf("Polyline-Count:   %zu\n", dataset.polylines.size());
    std::printf("Vertex-Count:     %d\n", dataset.vertexCount);
    std::printf("\n");
    // Extents of the data as loaded, maximum minus minimum on each axis. For a fitted file they
    // describe the box inside the unit cube, so the size in the file's own units has to be taken
    // from Original-Bounds below.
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
    // The limit is 1,048,576 bytes; below it the text stays in out for the next call. Text once
    // written is gone from out, so callers may append but not go back to change earlier text. The
    // last call for a document must pass true, or the remainder is lost. A failed write is not
    // reported here but shows up in the stream state that main tests at the end.
    if (out.size() < (1u << 20) && !evenIfSmall) return;
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
}

// Begins with the comma that ends the previous member, so it cannot write the first member of an
// object. The key goes out unescaped and must be plain text, as the literals passed here are.
void appendKey(std::string& out, const char* key) {
    out += ",\n  \"";
    out += key;
    out += "\": ";
}

// One name for both precisions, so the helpers below serve the float statistics and the double
// original figures alike.
void appendJsonNumber(std::string& out, float value) { appendJsonFloat(out, value); }
void appendJsonNumber(std::string& out, double value) { appendJsonDouble(out, value); }

// The element type picks the overload of appendJsonNumber, so original bounds keep their double
// precision while float statistics get the float form. A count of 0 gives "[]".
template <typename Real>
void appendNumberArray(std::string& out, const Real* values, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        appendJsonNumber(out, values[i]);
    }
    out += ']';
}

// Nests three levels: the polylines, their vertices, and five numbers for each vertex. All
// polylines are written even when a selection was given, unlike the index list.
void appendPolylines(std::string& out, const LineDataset& dataset) {
    appendKey(out, "polylines");
    out += '[';
    for (size_t p = 0; p < dataset.polylines.size(); ++p) {
        out += p > 0 ? ",\n    [" : "\n    [";
        const ConstPolylineView polyline = dataset.polylines[p];
        for (size_t v = 0; v < polyline.size(); ++v) {
            if (v > 0) out += ',';
            const LineVertex& vertex = polyline[v];
            const float fields[5] = {vertex.position[0], vertex.position[1], vertex.position[2], vertex.data,
                                     vertex.curvature};
            appendNumberArray(out, fields, 5);
        }
        out += ']';
        // Flushing between polylines keeps out to about a megabyte plus the text of one polyline,
        // however large the file is.
        writeOut(out, false);
    }
    out += dataset.polylines.empty() ? "]" : "\n  ]";
}

// The index list the renderer draws: that of the shown polylines when a selection was given.
void appendIndices(std::string& out, const LineDataset& dataset, const InfoOptions& options,
                   const FileSelection& selection) {
    // Needed because flattenPolylines fills a vertex list along with the indices; this function
    // prints just the indices.
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    if (options.selectionGiven)
        shownPolylineIndices(dataset, selection.shown, indices);
    else
        flattenPolylines(dataset, vertices, indices);
    appendKey(out, "indices");
    out += '[';
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonInteger(out, indices[i]);
        // The indices form one flat list with no inner grouping, so the size is tested after each
        // of them.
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

// Taking a reference to an array of three makes the compiler reject a pointer or an array of
// another length, so the fixed count below cannot read past the end.
template <typename Real>
void appendArrayField(std::string& out, const char* key, const Real (&values)[3]) {
    appendKey(out, key);
    appendNumberArray(out, values, 3);
}

// Whether the file was fitted into the unit cube and, if so, its own bounds and data range.
void appendFitting(std::string& out, const LineDataset& dataset) {
    // The "fitted" key is written for each file, but those below it only when it is true. A script
    // has to test it before it looks for the original bounds or the value names.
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
    // The two keys appear together or not at all. A file with groups but no per-polyline values
    // gets "polylineValueNames": [] followed by its groups, so a reader that finds one key can
    // count on the other.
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
    // Written even when there are no messages, as an empty array, so scripts need not test for the
    // key.
    appendKey(out, "warnings");
    out += '[';
    for (size_t i = 0; i < dataset.loadWarnings.size(); ++i) {
        if (i > 0) out += ", ";
        appendJsonString(out, dataset.loadWarnings[i]);
    }
    out += ']';
}

// Writes the object of one file; out may hold text to write before it.
void printJson(const LineDataset& dataset, const InfoOptions& options, const FileSelection& selection,
               std::string out = {}) {
    // The first member is written by hand because appendKey would put a comma straight after the
    // brace. Everything after it goes through appendKey and can be moved or extended without care
    // for commas.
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
    if (options.selectionGiven) {
        appendIntegerField(out, "shownPolylineCount", selection.counts.polylines);
        appendIntegerField(out, "shownVertexCount", selection.counts.vertices);
    }
    // The long lists may send the text gathered so far to stdout while they are built, so nothing
    // after this point can alter the members above.
    if (options.vertices) appendPolylines(out, dataset);
    if (options.indices) appendIndices(out, dataset, options, selection);
    out += "\n}";
    // A lone object ends its own line. With several files the line is left open, since what
    // follows is either the comma before the next object or the bracket that closes the array.
    if (options.paths.size() == 1) out += '\n';
    writeOut(out, true);
}

// The bounds of the loaded files in their own units, for several files.
struct UnionBounds {
    // True until the first file is added. It keeps the zeros below from counting as data: a first
    // file spanning 5 to 9 on an axis gives 5 to 9, not 0 to 9.
    bool empty = true;
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {0.0, 0.0, 0.0};

    void add(const LineDataset& dataset) {
        for (int axis = 0; axis < 3; ++axis) {
            // Each file enters in its own units. A fitted file that originally spanned 10 to 20,
            // joined with an unfitted one spanning 0 to 1, gives 0 to 20 on that axis.
            const double low = dataset.fitted ? dataset.originalBoundsMin[axis] : dataset.boundsMin[axis];
            const double high = dataset.fitted ? dataset.originalBoundsMax[axis] : dataset.boundsMax[axis];
            min[axis] = empty ? low : std::min(min[axis], low);
            max[axis] = empty ? high : std::max(max[axis], high);
        }
        // Cleared after the loop, because each of the three axes of the first file has to replace
        // its zeros.
        empty = false;
    }
};

void addShownLines(WrittenLines& saved, const LineDataset& dataset, const FileSelection& selection) {
    WrittenLines lines = writtenLinesOf(dataset, selection.shown);
    // One output has one value name, and it comes from the first file that brings a name or
    // polylines. If the first file brings "FA" and the second "MD", the output says "FA" and the
    // polylines of both are joined under it.
    if (saved.polylines.empty() && saved.valueName.empty()) saved.valueName = lines.valueName;
    // lines is a local that ends with this call, so its polylines are moved and their vertices not
    // copied.
    for (WrittenPolyline& polyline : lines.polylines) saved.polylines.push_back(std::move(polyline));
}

// Loads the file at path and prints its figures; on failure prints why on stderr and returns
// false. printed counts the files printed before. With --save-shown, its shown polylines join
// saved.
bool printFile(const std::string& path, const InfoOptions& options, size_t printed, UnionBounds& bounds,
               WrittenLines& saved) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    try {
        // Local to the call, so one file's data are released before the next file loads; across
        // files just the union and the polylines to save remain.
        LineDataset dataset;
        loadLineDataFile(dataset, path, options.valueName);
        // Leaves before anything reaches stdout. Neither the opening of the JSON array nor a comma
        // has been written yet, so a skipped file leaves no gap in the document.
        if (dataset.vertexCount == 0) {
            std::fprintf(stderr, "file %s holds no polylines\n", fileName.c_str());
            return false;
        }
        const bool several = options.paths.size() > 1;
        const FileSelection selection = selectShown(dataset, options);
        if (options.json) {
            // The prefix depends on how many files were printed, not on the position in the list.
            // With three files of which the first fails, the second finds printed at 0 and opens
            // the array, and the third finds 1 and writes the comma.
            printJson(dataset, options, selection, !several ? "" : printed == 0 ? "{\"files\": [\n" : ",\n");
        } else {
            if (printed > 0) std::printf("\n");
            printStatistics(dataset);
            if (options.selectionGiven) printShownCounts(dataset, selection);
        }
        if (!options.savePath.empty()) addShownLines(saved, dataset, selection);
        bounds.add(dataset);
        return true;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must stand first. It names
        // the file, which the exception's own text would not.
        std::fprintf(stderr, "not enough memory to load file %s\n", fileName.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return false;
}

// Writes the shown polylines to options.savePath; false after a message on stderr.
bool saveShown(const WrittenLines& saved, const InfoOptions& options) {
    try {
        // One save can make several files, such as a .tck with its .tsf, so the outputs are
        // gathered as a list before any is written.
        const std::vector<OutputFile> files = lineFileOutputs(options.savePath, saved, TrkGrid{});
        // All outputs are checked before the first write, so an existing .tsf also stops the .tck
        // from being written. With --force the name stays empty and the check is passed over.
        const std::string existing = options.force ? std::string() : firstExistingOutput(files);
        if (!existing.empty()) {
            std::fprintf(stderr, "filumen-info: %s exists; --force replaces it\n", existing.c_str());
            return false;
        }
        const std::string failure = writeOutputFiles(files);
        if (failure.empty()) return true;
        std::fprintf(stderr, "filumen-info: %s\n", failure.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "filumen-info: %s\n", error.what());
    }
    return false;
}

void printUnionBounds(const UnionBounds& bounds) {
    // The first bracket closes the "files" array that printFile opened, and the last brace closes
    // the outer object. Calling this when no file was printed would close what was never opened.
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
    // A negative result means the program should go on; any other is the exit status to leave with
    // at once.
    int status = finishCommandLine(parseArguments(argc, argv, options), "filumen-info", usageText().c_str());
    if (status >= 0) return status;

    // status is negative here and has to be reset before it can serve as the exit status.
    status = 0;
    size_t printed = 0;
    UnionBounds bounds;
    WrittenLines saved;
    for (const std::string& path : options.paths) {
        if (printFile(path, options, printed, bounds, saved)) {
            ++printed;
        } else {
            status = 1;
        }
        // Sends a file's figures out before the next one loads, so they appear without waiting for
        // it and keep their order with the messages on stderr.
        std::fflush(stdout);
    }
    // The test is on the files named, not on those loaded: two names of which one loads still give
    // the wrapped form. When none loads, stdout stays empty in JSON mode.
    if (options.json && options.paths.size() > 1 && printed > 0) printUnionBounds(bounds);
    // Runs even after some files failed, and then saves the polylines of those that loaded. The
    // exit status stays 1 in that case, whether or not the save succeeds.
    if (!options.savePath.empty() && !saveShown(saved, options)) status = 1;
    // The print calls above ignore their results. A full disk or another write error is caught
    // here, by the last flush or by the error mark that an earlier write left on the stream.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "filumen-info: could not write the output\n");
        return 1;
    }
    return status;
}
