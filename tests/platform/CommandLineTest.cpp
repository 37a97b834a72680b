// The shared command-line reader: options with and without values, operands, "--", help,
// version and the two errors.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace {

// The flag tells whether the option takes the next argument as its value.
const std::vector<CommandLineOption> options = {{"--json", false}, {"--size", true}, {"-o", true}};

struct ReadCase {
    std::vector<const char*> arguments;
    std::vector<std::string> read;  // "option=value" per option, the operand itself per operand
    bool help;
    bool version;
    const char* error;
};

// Reading goes left to right and ends at the first help, version or error: --bogus after --help
// goes unreported, while --bogus before it is the error. An option with a value takes the next
// argument even if it starts with a dash, as -1x2 does. A lone dash is an operand, and --js is not
// accepted as short for --json.
const ReadCase readCases[] = {
    {{"--json", "a.obj"}, {"--json=", "a.obj"}, false, false, ""},
    {{"--size", "8x6", "a.obj", "-o", "b.png"}, {"--size=8x6", "a.obj", "-o=b.png"}, false, false, ""},
    {{"--size", "-1x2"}, {"--size=-1x2"}, false, false, ""},
    {{"--", "-a.obj", "--json"}, {"-a.obj", "--json"}, false, false, ""},
    {{"-", "a.obj"}, {"-", "a.obj"}, false, false, ""},
    {{"a.obj", "--help", "--bogus"}, {"a.obj"}, true, false, ""},
    {{"-h"}, {}, true, false, ""},
    {{"--version", "--bogus"}, {}, false, true, ""},
    {{"--bogus", "--help"}, {}, false, false, "unknown option --bogus"},
    {{"--js"}, {}, false, false, "unknown option --js"},
    {{"a.obj", "--size"}, {"a.obj"}, false, false, "missing value after --size"},
};

}  // namespace

TEST(CommandLineTest, ReadsOptionsOperandsHelpVersionAndErrors) {
    for (const ReadCase& readCase : readCases) {
        std::vector<const char*> argv = readCase.arguments;
        // The reader skips the first entry as the program's name; without it the first real
        // argument would be lost. Unlike main's argv, this array has no null pointer at its end,
        // so the count passed below is its only bound.
        argv.insert(argv.begin(), "program");
        SCOPED_TRACE(::testing::PrintToString(readCase.arguments));

        CommandLine commandLine = readCommandLine(static_cast<int>(argv.size()), argv.data(), options);

        std::vector<std::string> read;
        for (const CommandLineArgument& argument : commandLine.arguments) {
            // An option without a value still gets its equals sign, as in "--json=", which keeps
            // it apart from an operand of the same text, as after "--".
            read.push_back(argument.option.empty() ? std::string(argument.value)
                                                   : std::string(argument.option) + "=" + std::string(argument.value));
        }
        EXPECT_EQ(read, readCase.read);
        EXPECT_EQ(commandLine.help, readCase.help);
        EXPECT_EQ(commandLine.version, readCase.version);
        EXPECT_EQ(commandLine.error, readCase.error);
        EXPECT_EQ(commandLineEnded(commandLine), readCase.help || readCase.version || *readCase.error != '\0');
    }
}
