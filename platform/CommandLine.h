#pragma once
// The command-line style of the viewer and its companions. Options are words after "--"
// ("--json"; "--size 800x600", whose value is the next argument, even one that starts with a
// dash) and a few single letters ("-o", "-h"); "--" ends the options, so that an operand may start
// with a dash; every other argument is an operand. Every program takes "--help" ("-h"), which
// prints its usage on standard output, and "--version". A bad command line prints
// "PROGRAM: REASON", a blank line and the usage on standard error and ends with status 2.

#include <string>
#include <string_view>
#include <vector>

struct CommandLineOption {
    const char* name;  // as typed: "--size", "-o"
    bool takesValue;   // the next argument is its value
};

struct CommandLineArgument {
    std::string_view option;  // the option's name; empty for an operand
    std::string_view value;   // the option's value (empty when it takes none), or the operand
};

struct CommandLine {
    bool help = false;     // --help or -h came before any error; the arguments after it are unread
    bool version = false;  // --version came before any error; the arguments after it are unread
    std::vector<CommandLineArgument> arguments;  // options and operands in the order given
    std::string error;  // why the command line is bad ("unknown option --x"); empty when it is not
};

// Reads argv[1..argc-1] by the program's options (--help, -h and --version need not be listed).
// Stops at the first unknown option ("unknown option X") or option without its value ("missing
// value after X"). The views point into argv.
CommandLine readCommandLine(int argc, const char* const* argv, const std::vector<CommandLineOption>& options);

// The operands of commandLine.arguments, in order.
std::vector<std::string_view> commandLineOperands(const CommandLine& commandLine);

// True when help, version or an error ended the reading: the program skips its own look at the
// arguments and goes straight to finishCommandLine.
bool commandLineEnded(const CommandLine& commandLine);

// The common ending of the command-line step. Help: prints usage on standard output. Version:
// prints "PROGRAM VERSION" (the project's version, e.g. "filumen-info 0.1.0") on standard
// output. Otherwise an error (readCommandLine's, or one the program found in the arguments, e.g.
// an operand too many) prints "PROGRAM: ERROR", a blank line and usage on standard error.
// Returns the exit status for those (0, 0, 2), or -1 when the program goes on.
int finishCommandLine(const CommandLine& commandLine, const char* program, const char* usage);
