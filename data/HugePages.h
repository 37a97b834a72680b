#pragma once
// Memory in transparent huge pages. Fresh memory costs one page fault per 4 KiB page on first
// touch, and on some machines (virtual ones especially) that costs more than what is then done
// with the bytes; memory advised for huge pages faults in 2 MiB at a time where the system offers
// them, and is plain memory elsewhere. The vertex slabs (VertexMemory.h) and the file buffers
// (FileBuffer.h) both take their large allocations from here.

#include <cstddef>

constexpr size_t kHugePageSize = size_t(2) << 20;

// value rounded up to a multiple of multiple.
constexpr size_t roundUp(size_t value, size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Maps length bytes at an address that is a multiple of alignment (both multiples of
// kHugePageSize), cleared and advised for huge pages. Throws std::bad_alloc when the system
// refuses. Release with unmapHugePages and the same length.
char* mapHugePages(size_t length, size_t alignment);

void unmapHugePages(void* memory, size_t length) noexcept;

// Advises the whole huge pages inside [memory, memory + length) for huge pages: for memory from
// elsewhere (a large std::vector's, say) before its first touch. Only a hint: what the system
// does not take stays plain memory, and pages already touched stay as they are.
void adviseHugePages(void* memory, size_t length) noexcept;

// Grows or shrinks a mapping from mapHugePages (alignment kHugePageSize) to newLength, a multiple
// of kHugePageSize, keeping its contents. The pages move to a new aligned place when the mapping
// cannot grow where it is; they are never copied. Throws std::bad_alloc, leaving the mapping as it
// was, when the system refuses.
char* remapHugePages(char* memory, size_t oldLength, size_t newLength);
