/*
 * Counts the usable cores, starts and joins helper threads, and spreads indexed tasks over them.
 * Helpers and the calling thread claim indices from one shared atomic counter, so a helper that
 * failed to start costs speed but leaves no task undone. A separate calculation sizes blocks to
 * fit a memory limit.
 */
#include "data/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include <sched.h>

unsigned hardwareThreadCount() {
    // The cores this process may run on (taskset, a container's cpuset), when the system says.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    // This count may be 0 when unknown, hence the fallback to 1.
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

std::vector<std::thread> startThreads(unsigned count, const std::function<void()>& work) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    return threads;
}

void joinThreads(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
}

void forEachInParallel(size_t count, unsigned threadCount, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            task(i);
        }
    };
    // The calling thread is one of the threadCount.
    const size_t helpers = std::min<size_t>(std::max(threadCount, 1u), count) - (count > 0 ? 1 : 0);
    // With 8 threads and 3 tasks, 2 helpers start; with no tasks, none.
    std::vector<std::thread> threads = startThreads(static_cast<unsigned>(helpers), work);
    work();
    // The helpers' copies of work still refer to next and task, so they must end before this
    // returns.
    joinThreads(threads);
}

uint64_t itemsPerBlockWithin(uint64_t preferred, uint64_t itemBytes, size_t blocksAtOnce) {
    // Items of 1024 bytes in 16 blocks give 2048 per block; the outer max avoids dividing by zero
    // for itemBytes 0.
    const uint64_t fitting = kMostBlockBytesAtOnce / std::max<uint64_t>(itemBytes * std::max<size_t>(blocksAtOnce, 1), 1);
    return std::max<uint64_t>(std::min(preferred, fitting), 1);
}
