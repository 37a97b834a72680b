// filumen [FILE]: the viewer.

#include <string>
#include <string_view>
#include <vector>

#include "app/Shell.h"
#include "platform/AddressSpace.h"
#include "platform/CommandLine.h"

namespace {

// Turns the command line into a list of files and hands it to runViewer, unless parsing already
// settled the exit code, in which case no window is opened.
const char* const usage =
    "Usage: filumen [FILE...]\n"
    "\n"
    "Views 3D line data (\".obj\" line files: polylines whose vertices carry one scalar each) as\n"
    "lit, transparent tubes with a fly camera, a tool box for every rendering parameter and a\n"
    "statistics window. The FILEs are opened at start, together in one scene, as \"File\" ->\n"
    "\"Add Data-File\" adds them. The viewer needs an X display and OpenGL 4.5.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

CommandLine parseArguments(int argc, char** argv, std::vector<std::string>& startFiles) {
    CommandLine commandLine = readCommandLine(argc, argv, {});
    // When parsing has already ended the run, startFiles stays empty and main gets the outcome
    // through the returned commandLine.
    if (commandLineEnded(commandLine))
        return commandLine;
    std::vector<std::string_view> operands = commandLineOperands(commandLine);
    // Copies the string views into strings of their own, in command-line order, which is the order
    // runViewer requests them in.
    startFiles.assign(operands.begin(), operands.end());
    return commandLine;
}

}  // namespace

int main(int argc, char** argv) {
    limitHeapArenas();
    std::vector<std::string> startFiles;
    int status = finishCommandLine(parseArguments(argc, argv, startFiles), "filumen", usage);
    // A negative status means carry on; zero or above is the exit code, so 0 also stops here.
    if (status >= 0)
        return status;
    // The FILEs go through the tool box's add request, so a failure shows in the tool box.
    return runViewer(startFiles);
}
