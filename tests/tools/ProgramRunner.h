#pragma once
// Runs a program (no shell) and collects what it wrote and how it ended.

#include <string>
#include <vector>

struct ProgramResult {
    int exitStatus = -1;  // the exit status, or 128 + signal number when a signal ended it
    std::string out;      // everything written to stdout
    std::string err;      // everything written to stderr
};

// Starts program with the given arguments (argv[0] is the program path) and waits for it.
// Throws std::runtime_error when it cannot be started.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments);

// A path for a scratch file inside the test's temporary directory, unique to this process.
std::string scratchPath(const std::string& name);

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);
