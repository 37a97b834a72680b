/*
 * Starts a child process with its output sent to two scratch files, waits for it, and hands back
 * both texts with one exit number. The small file helpers serve the runner and the tests alike.
 * Scratch names carry the process id, so test processes running side by side keep apart, but the
 * two capture names are the same for every run in one process, so runs must follow one another.
 */
#include "ProgramRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string scratchPath(const std::string& name) {
    return ::testing::TempDir() + "filumen-tools-" + std::to_string(getpid()) + "-" + name;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream) throw std::runtime_error("cannot write " + path);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // Files rather than pipes: nothing can block however much the program writes.
    const std::string outPath = scratchPath("stdout");
    const std::string errPath = scratchPath("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    // posix_spawn wants writable char pointers, so argv points into these copies. The list must be
    // complete before the pointers are taken, since growing it could move the strings.
    std::vector<std::string> argumentCopies{program};
    argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    int spawnError = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    // Done before the check, so the actions are released on the failure path too.
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) throw std::runtime_error("cannot start " + program);

    int status = 0;
    waitpid(child, &status, 0);
    ProgramResult result;
    // A child killed by signal 9 gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}
