#pragma once
// A write that fails part-way, as on a full disk, in any folder and without privileges: while a
// FileSizeLimit lives, a regular file cannot grow past its limit (RLIMIT_FSIZE); the write that
// would take it further writes what fits, the next fails with EFBIG ("File too large"). SIGXFSZ,
// which would end the process, is ignored meanwhile. Programs started meanwhile inherit both.

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previousLimit;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previousLimit{};
    void (*previousHandler)(int) = SIG_DFL;
};
