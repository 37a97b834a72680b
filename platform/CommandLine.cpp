/*
 * Splits the arguments into options and operands in a single pass, then lets the program pick the
 * operands and end on help, version or an error. Reading prints nothing: the outcome is kept in
 * CommandLine until finishCommandLine turns it into output and an exit status.
 */
#include "platform/CommandLine.h"

#include <cstdio>

CommandLine readCommandLine(int argc, const char* const* argv, const std::vector<CommandLineOption>& options) {
    CommandLine commandLine;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // A lone "-" is an operand, by custom standard input or output.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // The empty option marks an operand; commandLineOperands relies on it.
            commandLine.arguments.push_back({{}, argument});
            continue;
        }
        if (argument == "--") {
            // Only the first "--" is dropped; a later one is an operand, since the test above then
            // takes everything.
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            commandLine.help = true;
            return commandLine;
        }
        if (argument == "--version") {
            commandLine.version = true;
            return commandLine;
        }
        const CommandLineOption* known = nullptr;
        for (const CommandLineOption& option : options) {
            // The whole word must match, so "--size=800x600" does not match an option named
            // "--size".
            if (argument == option.name)
                known = &option;
        }
        if (known == nullptr) {
            commandLine.error = "unknown option " + std::string(argument);
            return commandLine;
        }
        if (!known->takesValue) {
            commandLine.arguments.push_back({argument, {}});
            continue;
        }
        // Checked before the read below, which would otherwise hand out argv[argc] as a value.
        if (i + 1 == argc) {
            commandLine.error = "missing value after " + std::string(argument);
            return commandLine;
        }
        // Stepping i past the value keeps the loop from reading it as an option: in "--size
        // --help", "--help" becomes the value of "--size" and no help is shown.
        commandLine.arguments.push_back({argument, argv[++i]});
    }
    return commandLine;
}

std::vector<std::string_view> commandLineOperands(const CommandLine& commandLine) {
    std::vector<std::string_view> operands;
    for (const CommandLineArgument& argument : commandLine.arguments) {
        if (argument.option.empty())
            operands.push_back(argument.value);
    }
    return operands;
}

bool commandLineEnded(const CommandLine& commandLine) {
    return commandLine.help || commandLine.version || !commandLine.error.empty();
}

int finishCommandLine(const CommandLine& commandLine, const char* program, const char* usage) {
    if (commandLine.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (commandLine.version) {
        std::printf("%s %s\n", program, FILUMEN_VERSION);
        return 0;
    }
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", program, commandLine.error.c_str(), usage);
        return 2;
    }
    // Negative, so that it cannot be mistaken for one of the exit statuses above.
    return -1;
}
