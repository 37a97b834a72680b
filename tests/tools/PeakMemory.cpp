// peak_memory PROGRAM [ARGUMENT...]: runs PROGRAM and, once it has ended, writes the most memory it
// held at once (its maximum resident set) as the last line of stderr, "peak-resident-kib N", and
// exits with PROGRAM's status (128 + the signal's number when a signal ended it).
//
// Why a program of its own: the kernel counts into a process's maximum resident set the peak of
// the address space it replaced with exec. A test process that starts a program directly passes on
// its own peak (its fixtures included); this small process passes on only its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_memory PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        std::perror("peak_memory: exec");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::perror("peak_memory");
        return 2;
    }
    std::fprintf(stderr, "peak-resident-kib %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
