#include "data/WorkerThreads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

// A process held to some cores (taskset, a container's cpuset) splits its work into as many
// threads as it may run at once, not as many as the machine has.
TEST(WorkerThreads, ThreadCountFollowsTheCoresTheProcessMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int firstAllowed = 0;
    while (!CPU_ISSET(firstAllowed, &allowed)) {
        ++firstAllowed;
    }
    unsigned seen = 0;
    std::thread held([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(firstAllowed, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        seen = hardwareThreadCount();
    });
    held.join();
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(hardwareThreadCount(), static_cast<unsigned>(CPU_COUNT(&allowed)));
}
