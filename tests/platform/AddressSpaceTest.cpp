// The address-space check, in a child process under a limit as `ulimit -v` sets it, and the cap
// on the heap arenas that threads reserve address space for.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Sixteen threads that allocate at once share the few heap arenas that limitHeapArenas allows,
// rather than reserving one each. In a child process, which starts with a single thread.
TEST(AddressSpace, ThreadsShareAFewHeapArenas) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's allocator has no arenas of the C library";
#else
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        limitHeapArenas();
        constexpr int threadCount = 16;
        std::atomic<int> allocated{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back([&] {
                void* block = std::malloc(1000);
                ++allocated;
                while (allocated < threadCount) {
                    std::this_thread::yield();
                }
                std::free(block);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // malloc_info lists each arena as a <heap nr="N"> element.
        char* report = nullptr;
        size_t length = 0;
        FILE* stream = open_memstream(&report, &length);
        malloc_info(0, stream);
        std::fclose(stream);
        int arenas = 0;
        for (const char* at = report; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) {
            ++arenas;
        }
        _exit(arenas);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_GE(WEXITSTATUS(status), 1);
    EXPECT_LE(WEXITSTATUS(status), 4);
#endif
}

}  // namespace
