// filumen-convert: reads a line-data file as the viewer does and writes its polylines in another
// type, coordinates and values kept.

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/LineDataset.h"
#include "formats/LineDataFile.h"
#include "formats/LineFileOutput.h"
#include "formats/TrkReader.h"
#include "platform/CommandLine.h"
#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "Usage: filumen-convert [--force] [--value NAME] IN OUT\n"
    "\n"
    "Reads IN as the viewer does and writes its polylines to OUT, in the type OUT's extension\n"
    "names (any case): .tck (with the .tsf file of its values beside it), .trk, .trx, .vtk, .vtp\n"
    "or .obj. Positions keep their coordinates (RAS+ millimetres for tractography; .trk files are\n"
    "read as nibabel reads them), except in .obj, whose positions and values are fitted into\n"
    "[0, 1]. Each vertex keeps its data value, from the value array the viewer would take.\n"
    "A .trk OUT is written on the grid of a .trk IN, else on the identity 1 mm grid.\n"
    "An OUT that exists (or its .tsf) is left untouched and the exit status is 1, unless --force;\n"
    "so is an IN that cannot be read or holds no polylines.\n"
    "\n"
    "Options:\n"
    "  --force       replace OUT (and its .tsf) when it exists\n"
    "  --value NAME  take the data value from the value array NAME (see filumen-info --value)\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

// Filled by parseArguments and read by convert. The strings are copies, independent of the command
// line's views.
struct ConvertOptions {
    bool force = false;
    std::string valueName;
    std::string input;
    std::string output;
};

const std::vector<CommandLineOption> convertOptions = {{"--force", false}, {"--value", true}};

// Problems are not printed here: they go into the error of the returned command line, which main
// passes to finishCommandLine.
CommandLine parseArguments(int argc, char** argv, ConvertOptions& options) {
    CommandLine commandLine = readCommandLine(argc, argv, convertOptions);
    // Returned before the operands are counted, so the outcome already in the command line is not
    // overwritten by a complaint about IN and OUT.
    if (commandLineEnded(commandLine)) return commandLine;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        if (argument.option == "--force") options.force = true;
        // When --value is repeated, the last name wins.
        if (argument.option == "--value") options.valueName = argument.value;
    }
    const std::vector<std::string_view> operands = commandLineOperands(commandLine);
    if (operands.size() != 2) {
        commandLine.error = operands.size() < 2 ? "IN and OUT are needed" : "an operand too many";
        return commandLine;
    }
    options.input = operands[0];
    options.output = operands[1];
    return commandLine;
}

// The grid a .trk output is written on: the input's, when it is a .trk file.
TrkGrid trkReferenceOf(const std::string& input) {
    std::string extension = fs::path(input).extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".trk") {
        return TrkGrid{};
    }
    std::FILE* file = std::fopen(input.c_str(), "rb");
    // A TrackVis header is 1000 bytes long, so the tracks after it need not be read again for the
    // grid.
    std::string header(1000, '\0');
    const size_t got = file == nullptr ? 0 : std::fread(header.data(), 1, header.size(), file);
    if (file != nullptr) std::fclose(file);
    // Cuts the padding down to what was read: a 300-byte file hands on 300 bytes, one that cannot
    // be opened none. Judging a short header is left to readTrkGrid.
    header.resize(got);
    return readTrkGrid(header, fs::path(input).filename().string());
}

// Writes each file, none when one of them exists and force is off. Returns false after a message.
bool writeOutputs(const std::vector<OutputFile>& files, bool force) {
    if (!force) {
        // All paths are checked before the loop below writes any, so an existing .tsf also keeps
        // its .tck from being written.
        for (const OutputFile& file : files) {
            std::error_code error;
            // symlink_status does not follow links, so a dangling link counts as existing. So does
            // a path whose status cannot be determined, because its type is then not not_found.
            // The error_code overload reports such failures without throwing.
            if (fs::symlink_status(file.path, error).type() != fs::file_type::not_found) {
                std::fprintf(stderr, "filumen-convert: %s exists; --force replaces it\n", file.path.c_str());
                return false;
            }
        }
    }
    for (const OutputFile& file : files) {
        // The first failure ends the loop; files already replaced before it stay replaced.
        if (const std::error_code error = replaceFile(file.path, file.bytes)) {
            std::fprintf(stderr, "filumen-convert: cannot write %s: %s\n", file.path.c_str(), error.message().c_str());
            return false;
        }
    }
    return true;
}

// Returns the exit status. Exceptions from reading or from building the output pass through to
// main, which prints them.
int convert(const ConvertOptions& options) {
    LineDataset dataset;
    loadLineDataFile(dataset, options.input, options.valueName);
    const WrittenLines lines = writtenLinesOf(dataset);
    // Checked before any output is built, so an input without polylines never replaces an existing
    // OUT, even with --force.
    if (lines.polylines.empty()) {
        std::fprintf(stderr, "filumen-convert: %s holds no polylines\n", options.input.c_str());
        return 1;
    }
    // The bytes of every output file are complete in memory before writeOutputs touches the disk,
    // so an exception while building them leaves existing files as they were.
    const std::vector<OutputFile> files = lineFileOutputs(options.output, lines, trkReferenceOf(options.input));
    return writeOutputs(files, options.force) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ConvertOptions options;
    const int status = finishCommandLine(parseArguments(argc, argv, options), "filumen-convert", usage);
    // A negative status means there is work to do; zero or above is the exit status of a run that
    // ends here.
    if (status >= 0) return status;
    try {
        return convert(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "filumen-convert: %s\n", error.what());
        return 1;
    }
}
