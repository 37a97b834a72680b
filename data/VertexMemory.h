#pragma once
// Memory for polyline vertices. The 20 MB of vertices of a 1M-vertex file took about ten times as
// long to fault in 4 KiB pages as to parse, so vertices live in slabs of 8 MiB of huge pages (see
// HugePages.h: one fault per 2 MiB where the system offers them).
//
// Each thread carves its allocations from a slab of its own, one after another; freed space is not
// reused, and a slab is returned to the system once every allocation in it was freed and its
// thread has moved on to another slab or ended. Vertex lists are mostly allocated once at their
// final size (the loader reserves the previous polyline's size), so little space is lost; lists of
// more than 1 MiB get memory of their own, returned when they are freed. Under AddressSanitizer
// every allocation is a plain one, so that out-of-bounds accesses are still caught.

#include <cstddef>
#include <new>

// Returns bytes of memory aligned for any vertex type, or throws std::bad_alloc. Thread-safe.
void* allocateVertexMemory(size_t bytes);

// Frees memory from allocateVertexMemory; bytes as given there. Any thread may free it.
void releaseVertexMemory(void* memory, size_t bytes) noexcept;

// Memory of newBytes holding the first min(oldBytes, newBytes) bytes of memory (from
// allocateVertexMemory with oldBytes, or null with oldBytes 0), which it replaces. Large blocks
// keep their pages: they are moved, never copied, so growing a large array costs no second copy
// of it. Throws std::bad_alloc, leaving memory as it was, when the system refuses.
void* resizeVertexMemory(void* memory, size_t oldBytes, size_t newBytes);

// The allocator of Polyline: stateless, so lists of vertices move and swap freely.
template <typename T>
struct VertexAllocator {
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t), "vertex memory is max_align_t-aligned");

    VertexAllocator() = default;
    template <typename U>
    VertexAllocator(const VertexAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocateVertexMemory(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t count) noexcept {
        releaseVertexMemory(memory, count * sizeof(T));
    }
};

template <typename T, typename U>
bool operator==(const VertexAllocator<T>&, const VertexAllocator<U>&) {
    return true;
}

template <typename T, typename U>
bool operator!=(const VertexAllocator<T>&, const VertexAllocator<U>&) {
    return false;
}
