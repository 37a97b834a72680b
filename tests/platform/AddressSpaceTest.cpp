// The address-space check, in a child process under a limit as `ulimit -v` sets it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "data/AddressSanitizer.h"
#include "platform/AddressSpace.h"

namespace {

// The process's mapped address space in bytes (VmSize of /proc/self/status).
size_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return size_t(std::stoull(line.substr(7))) * 1024;
        }
    }
    return 0;
}

constexpr size_t mebibyte = size_t(1) << 20;

TEST(AddressSpace, WithoutALimitThereIsRoom) {
    EXPECT_TRUE(addressSpaceHasRoom(256 * mebibyte));
}

// The child's exit code tells which check went wrong: 0 none, 1 the small room refused, 2 the
// large one granted, 3 the limit not set.
TEST(AddressSpace, UnderALimitTheRoomLeftIsWhatCounts) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's allocator needs address space beyond any such limit";
#else
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 64 MiB beyond what is mapped now: 16 MiB fit, 256 MiB do not.
        const rlim_t limit = mappedBytes() + 64 * mebibyte;
        const rlimit addressSpace = {limit, limit};
        if (setrlimit(RLIMIT_AS, &addressSpace) != 0) {
            _exit(3);
        }
        if (!addressSpaceHasRoom(16 * mebibyte)) {
            _exit(1);
        }
        _exit(addressSpaceHasRoom(256 * mebibyte) ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
