#include "data/HugePages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

char* mapHugePages(size_t length, size_t alignment) {
    // mmap only promises page alignment: map enough to find an aligned start, then trim both ends.
    const size_t padded = length + alignment;
    void* mapped = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = roundUp(start, alignment);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    munmap(reinterpret_cast<void*>(aligned + length), start + padded - (aligned + length));
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

void unmapHugePages(void* memory, size_t length) noexcept {
    munmap(memory, length);
}

char* remapHugePages(char* memory, size_t oldLength, size_t newLength) {
    if (newLength <= oldLength) {
        munmap(memory + newLength, oldLength - newLength);
        return memory;
    }
    if (mremap(memory, oldLength, newLength, 0) != MAP_FAILED) {
        return memory;
    }
    // A fresh aligned place, into which the old pages move: the kernel moves page tables, and
    // whole huge pages stay whole at an aligned destination.
    char* moved = mapHugePages(newLength, kHugePageSize);
    if (mremap(memory, oldLength, oldLength, MREMAP_MAYMOVE | MREMAP_FIXED, moved) == MAP_FAILED) {
        unmapHugePages(moved, newLength);
        throw std::bad_alloc();
    }
    return moved;
}

void adviseHugePages(void* memory, size_t length) noexcept {
    const auto start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = roundUp(start, kHugePageSize);
    const uintptr_t end = (start + length) / kHugePageSize * kHugePageSize;
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}
