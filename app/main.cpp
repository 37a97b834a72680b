// filumen [FILE]: the viewer.

#include <string>
#include <string_view>
#include <vector>

#include "app/Shell.h"
#include "platform/CommandLine.h"

namespace {

const char* const usage =
    "Usage: filumen [FILE]\n"
    "\n"
    "Views 3D line data (\".obj\" line files: polylines whose vertices carry one scalar each) as\n"
    "lit, transparent tubes with a fly camera, a tool box for every rendering parameter and a\n"
    "statistics window. FILE is opened at start as \"File\" -> \"Load Data-File\" opens it. The\n"
    "viewer needs an X display and OpenGL 4.5.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

CommandLine parseArguments(int argc, char** argv, std::string& startFile) {
    CommandLine commandLine = readCommandLine(argc, argv, {});
    if (commandLineEnded(commandLine))
        return commandLine;
    std::vector<std::string_view> operands = commandLineOperands(commandLine);
    if (operands.size() > 1)
        commandLine.error = "only one FILE, please";
    else if (operands.size() == 1)
        startFile = operands[0];
    return commandLine;
}

}  // namespace

int main(int argc, char** argv) {
    std::string startFile;
    int status = finishCommandLine(parseArguments(argc, argv, startFile), "filumen", usage);
    if (status >= 0)
        return status;
    // FILE goes through the dialog's load request, so a failure shows in the tool box.
    return runViewer(startFile);
}
