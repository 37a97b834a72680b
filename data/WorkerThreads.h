#pragma once
// Helper threads for the loader and the preprocessing, which split their work between the calling
// thread and as many helpers as the machine has cores.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// The number of threads that run at once on this machine (at least 1).
unsigned hardwareThreadCount();

// Starts up to count threads, each running work(). Returns those that started: fewer, down to
// none, when the system refuses more threads (for example under a memory limit); the caller then
// does their share itself. The caller joins them (see joinThreads).
std::vector<std::thread> startThreads(unsigned count, const std::function<void()>& work);

void joinThreads(std::vector<std::thread>& threads);

// Runs task(0) .. task(count - 1), each once, on up to threadCount threads, the calling thread
// among them; returns when all are done. The tasks must not throw.
void forEachInParallel(size_t count, unsigned threadCount, const std::function<void(size_t)>& task);

// The blocks that a reader's threads hold at once take at most this many bytes together, however
// many cores there are, so that the reader's memory beside what it reads stays bounded.
constexpr uint64_t kMostBlockBytesAtOnce = uint64_t(32) << 20;

// Items per block when blocksAtOnce blocks of items of itemBytes each are held at once: preferred,
// or fewer so that they keep within kMostBlockBytesAtOnce; at least 1.
uint64_t itemsPerBlockWithin(uint64_t preferred, uint64_t itemBytes, size_t blocksAtOnce);
