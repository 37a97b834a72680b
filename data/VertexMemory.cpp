#include "data/VertexMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/AddressSanitizer.h"
#include "data/HugePages.h"

#if defined(FILUMEN_ADDRESS_SANITIZER)

// Under AddressSanitizer: plain allocations, whose bounds it checks.
void* allocateVertexMemory(size_t bytes) {
    void* memory = std::malloc(bytes > 0 ? bytes : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void releaseVertexMemory(void* memory, size_t) noexcept {
    std::free(memory);
}

void* resizeVertexMemory(void* memory, size_t, size_t newBytes) {
    void* resized = std::realloc(memory, newBytes > 0 ? newBytes : 1);
    if (resized == nullptr) {
        throw std::bad_alloc();
    }
    return resized;
}

#else

namespace {

constexpr size_t kSlabSize = size_t(8) << 20;
constexpr size_t kLargestSlabAllocation = size_t(1) << 20;
constexpr size_t kAlignment = alignof(std::max_align_t);

// At the start of each slab. One reference per allocation still in use, plus one while a thread
// carves from the slab; whoever drops the last one unmaps the slab.
struct SlabHeader {
    std::atomic<size_t> references{1};
};
// Keeps the allocations aligned and the counter on a cache line of its own.
constexpr size_t kHeaderSize = 64;
static_assert(sizeof(SlabHeader) <= kHeaderSize && kHeaderSize % kAlignment == 0, "slab header");

void dropReference(SlabHeader* slab) {
    if (slab->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        unmapHugePages(slab, kSlabSize);
    }
}

// The slab the thread carves from; its reference is dropped when the thread ends.
struct SlabCursor {
    SlabHeader* slab = nullptr;
    size_t used = 0;

    ~SlabCursor() {
        if (slab != nullptr) {
            dropReference(slab);
        }
    }
};

thread_local SlabCursor cursor;

void* allocateFromSlab(size_t bytes) {
    const size_t size = roundUp(bytes > 0 ? bytes : 1, kAlignment);
    if (cursor.slab == nullptr || cursor.used + size > kSlabSize) {
        SlabHeader* fresh = new (mapHugePages(kSlabSize, kSlabSize)) SlabHeader;
        if (cursor.slab != nullptr) {
            dropReference(cursor.slab);
        }
        cursor.slab = fresh;
        cursor.used = kHeaderSize;
    }
    cursor.slab->references.fetch_add(1, std::memory_order_relaxed);
    char* memory = reinterpret_cast<char*>(cursor.slab) + cursor.used;
    cursor.used += size;
    return memory;
}

}  // namespace

void* allocateVertexMemory(size_t bytes) {
    if (bytes > kLargestSlabAllocation) {
        return mapHugePages(roundUp(bytes, kHugePageSize), kHugePageSize);
    }
    return allocateFromSlab(bytes);
}

void releaseVertexMemory(void* memory, size_t bytes) noexcept {
    if (bytes > kLargestSlabAllocation) {
        unmapHugePages(memory, roundUp(bytes, kHugePageSize));
        return;
    }
    const uintptr_t slabStart = reinterpret_cast<uintptr_t>(memory) / kSlabSize * kSlabSize;
    dropReference(reinterpret_cast<SlabHeader*>(slabStart));
}

void* resizeVertexMemory(void* memory, size_t oldBytes, size_t newBytes) {
    if (memory != nullptr && oldBytes > kLargestSlabAllocation && newBytes > kLargestSlabAllocation) {
        return remapHugePages(static_cast<char*>(memory), roundUp(oldBytes, kHugePageSize),
                              roundUp(newBytes, kHugePageSize));
    }
    void* resized = allocateVertexMemory(newBytes);
    if (memory != nullptr) {
        std::memcpy(resized, memory, oldBytes < newBytes ? oldBytes : newBytes);
        releaseVertexMemory(memory, oldBytes);
    }
    return resized;
}

#endif
